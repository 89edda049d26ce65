// CIni: the path, texts, lists, sections and keys. Numbers and bytes are in ini_values.cpp.
#include "common/ini.h"

#include "platform/private_profile.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr const char* kDefaultDelimiter = ",";

// A fallback that no file holds, to tell a missing key from an empty one.
constexpr const char* kMissingMarker = "{6F1D0B52-93A7-4C8E-B4D1-27E5A90C3F68}";

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

bool IsSameName(const char* a, const char* b)
{
    std::string_view first = a;
    std::string_view second = b;
    CIni::TrimWhitespace(first);
    CIni::TrimWhitespace(second);
    return platform::IsSameProfileName(first, second);
}

size_t StoreText(std::string_view text, std::span<char> buffer)
{
    if (buffer.empty())
        return text.size();
    const size_t length = text.copy(buffer.data(), buffer.size() - 1);
    buffer[length] = '\0';
    return length;
}

size_t StoreList(const CIni::Strings& entries, std::span<char> list)
{
    size_t used = 0;
    for (const std::string& entry : entries)
    {
        if (list.empty())
            used += entry.size() + 1;
        else if (Fits(list.size(), used, entry.size() + 2)) // its own zero and the list's
            used += StoreText(entry, list.subspan(used)) + 1;
    }
    if (!list.empty())
        list[used] = '\0';
    return used;
}

CIni::Strings Split(std::string_view text, const char* delimiter, bool trim)
{
    const std::string_view separator = delimiter != nullptr ? delimiter : kDefaultDelimiter;
    CIni::Strings entries;
    while (!text.empty())
    {
        std::string_view piece = separator.empty() ? text : text.substr(0, text.find(separator));
        text.remove_prefix(std::min(piece.size() + separator.size(), text.size()));
        if (trim && !separator.empty())
            CIni::TrimWhitespace(piece);
        if (!piece.empty())
            entries.emplace_back(piece);
    }
    return entries;
}

} // namespace

void CIni::SetPathName(const char* path)
{
    m_path = OrEmpty(path);
}

size_t CIni::GetPathName(std::span<char> buffer) const noexcept
{
    return StoreText(m_path, buffer);
}

std::string CIni::ReadStringAlloc(const char* section, const char* key, const char* fallback) const
{
    if (section == nullptr || key == nullptr)
        return OrEmpty(fallback);
    return platform::ProfileValue(m_path.c_str(), section, key, OrEmpty(fallback));
}

std::string CIni::ReadString(const char* section, const char* key, const char* fallback) const
{
    return ReadStringAlloc(section, key, fallback);
}

size_t CIni::ReadString(const char* section, const char* key, std::span<char> buffer,
                        const char* fallback) const
{
    return StoreText(ReadStringAlloc(section, key, fallback), buffer);
}

bool CIni::WriteString(const char* section, const char* key, const char* value) const
{
    return section != nullptr && key != nullptr &&
           platform::SetProfileValue(m_path.c_str(), section, key, OrEmpty(value));
}

bool CIni::AppendString(const char* section, const char* key, const char* text) const
{
    return WriteString(section, key, (ReadString(section, key) + OrEmpty(text)).c_str());
}

size_t CIni::ReadList(const char* section, const char* key, std::span<char> list, const char* delimiter,
                      bool trim) const
{
    const std::string value = ReadString(section, key);
    std::vector<char> scratch(list.empty() ? value.size() + 2 : 0);
    return SplitToList(value, list.empty() ? scratch : list, delimiter, trim);
}

CIni::Strings CIni::ReadList(const char* section, const char* key, const char* delimiter, bool trim) const
{
    return Split(ReadString(section, key), delimiter, trim);
}

bool CIni::WriteList(const char* section, const char* key, const Strings& entries, int count,
                     const char* delimiter) const
{
    const char* separator = *OrEmpty(delimiter) != '\0' ? delimiter : kDefaultDelimiter;
    const size_t end = count < 0 ? entries.size() : std::min<size_t>(count, entries.size());
    std::string value;
    for (size_t i = 0; i < end; ++i)
        value.append(i == 0 ? "" : separator).append(entries[i]);
    return WriteString(section, key, value.c_str());
}

CIni::Strings CIni::ReadSectionLines(const char* section) const
{
    return section != nullptr ? platform::ProfileLines(m_path.c_str(), section) : Strings();
}

size_t CIni::ReadSectionLines(const char* section, std::span<char> list) const
{
    return StoreList(ReadSectionLines(section), list);
}

CIni::Strings CIni::ReadKeyNames(const char* section) const
{
    Strings names;
    for (const std::string_view line : ReadSectionLines(section))
    {
        const size_t sign = line.find('=');
        std::string_view name = line.substr(0, sign);
        TrimWhitespace(name);
        if (sign != std::string_view::npos && !name.empty())
            names.emplace_back(name);
    }
    return names;
}

size_t CIni::ReadKeyNames(const char* section, std::span<char> list) const
{
    return StoreList(ReadKeyNames(section), list);
}

CIni::Strings CIni::ReadSectionNames() const
{
    return platform::ProfileSections(m_path.c_str());
}

size_t CIni::ReadSectionNames(std::span<char> list) const
{
    return StoreList(ReadSectionNames(), list);
}

bool CIni::SectionExists(const char* section) const
{
    const Strings names = ReadSectionNames();
    return section != nullptr &&
           std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return IsSameName(name.c_str(), section); });
}

bool CIni::KeyExists(const char* section, const char* key) const
{
    return ReadString(section, key, kMissingMarker) != kMissingMarker;
}

bool CIni::DeleteSection(const char* section) const
{
    return section != nullptr && platform::RemoveProfileSection(m_path.c_str(), section);
}

bool CIni::DeleteKey(const char* section, const char* key) const
{
    return section != nullptr && key != nullptr && platform::RemoveProfileKey(m_path.c_str(), section, key);
}

bool CIni::CopySection(const char* from, const char* to, bool failIfExists) const
{
    if (to == nullptr || !SectionExists(from) || IsSameName(from, to))
        return false;
    if (SectionExists(to) && (failIfExists || !DeleteSection(to)))
        return false;
    return platform::SetProfileLines(m_path.c_str(), to, ReadSectionLines(from));
}

bool CIni::MoveSection(const char* from, const char* to, bool failIfExists) const
{
    return CopySection(from, to, failIfExists) && DeleteSection(from);
}

bool CIni::CopyKey(const char* fromSection, const char* fromKey, const char* toSection, const char* toKey,
                   bool failIfExists) const
{
    if (toSection == nullptr || toKey == nullptr || !KeyExists(fromSection, fromKey))
        return false;
    if (IsSameName(fromSection, toSection) && IsSameName(fromKey, toKey))
        return false;
    if (failIfExists && KeyExists(toSection, toKey))
        return false;
    return WriteString(toSection, toKey, ReadString(fromSection, fromKey).c_str());
}

bool CIni::MoveKey(const char* fromSection, const char* fromKey, const char* toSection, const char* toKey,
                   bool failIfExists) const
{
    return CopyKey(fromSection, fromKey, toSection, toKey, failIfExists) && DeleteKey(fromSection, fromKey);
}

size_t CIni::SplitToList(std::string_view text, std::span<char> list, const char* delimiter, bool trim)
{
    if (list.empty())
        return 0;
    const size_t used = StoreList(Split(text, delimiter, trim), list);
    const bool unsplit = delimiter != nullptr && *delimiter == '\0';
    return unsplit && used != 0 ? used - 1 : used;
}

bool CIni::ForEachListItem(std::span<const char> list, const std::function<bool(std::string_view)>& visit)
{
    while (!list.empty() && list.front() != '\0')
    {
        const std::string_view entry(list.begin(), std::find(list.begin(), list.end(), '\0'));
        if (!visit(entry))
            return false;
        list = Slice(list, entry.size() + 1);
    }
    return true;
}

bool CIni::TrimWhitespace(std::string_view& text) noexcept
{
    constexpr std::string_view kWhitespace = " \t\r\n";
    const size_t before = text.size();
    text = text.substr(0, text.find_last_not_of(kWhitespace) + 1);
    text.remove_prefix(std::min(text.find_first_not_of(kWhitespace), text.size()));
    return text.size() != before;
}

} // namespace ravo
