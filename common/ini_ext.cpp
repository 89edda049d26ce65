#include "common/ini_ext.h"

#include "platform/paths.h"

namespace ravo
{

std::optional<std::string_view> CIniExt::GetListItem(std::span<const char> list, size_t index)
{
    std::optional<std::string_view> found;
    ForEachListItem(list,
                    [&](std::string_view entry)
                    {
                        if (index-- == 0)
                            found = entry;
                        return !found;
                    });
    return found;
}

bool CIniExt::OpenFile()
{
    // Trimming takes care of CR. In text mode, Windows misreports positions in a file that has none.
    m_file.reset(std::fopen(platform::ToNativePath(GetPathName()).c_str(), "rb"));
    return IsFileOpen();
}

std::optional<CStringExt> CIniExt::ReadLine()
{
    int c = IsFileOpen() ? std::fgetc(m_file.get()) : EOF;
    if (c == EOF)
        return std::nullopt;
    CStringExt line;
    for (; c != EOF && c != '\n'; c = std::fgetc(m_file.get()))
        if (line.size() < kMaxLineLength)
            line += static_cast<char>(c);
    line.TrimBoth();
    return line;
}

std::optional<std::string> CIniExt::ReadNextSectionName(size_t maxLength)
{
    while (const auto line = ReadLine())
    {
        if (!line->starts_with('['))
            continue;
        const int end = line->FindChar(']');
        if (end < 0 || static_cast<size_t>(end - 1) > maxLength)
            break;
        return line->SubstrFrom(1, end - 1);
    }
    return std::nullopt;
}

bool CIniExt::FindSection(std::string_view name)
{
    if (!IsFileOpen())
        return false;
    std::rewind(m_file.get());
    TrimWhitespace(name);
    while (std::feof(m_file.get()) == 0 && std::ferror(m_file.get()) == 0)
    {
        const auto next = ReadNextSectionName();
        if (!next)
            continue;
        std::string_view candidate = *next;
        TrimWhitespace(candidate);
        if (candidate == name)
            return true;
    }
    return false;
}

std::optional<std::string> CIniExt::ReadNextKeyLine()
{
    while (IsFileOpen())
    {
        const long start = std::ftell(m_file.get());
        const auto line = ReadLine();
        if (!line)
            break;
        std::string_view text = CutAtSemicolon(*line);
        TrimWhitespace(text);
        if (IsSectionHeader(text))
        {
            std::fseek(m_file.get(), start, SEEK_SET);
            break;
        }
        if (!text.empty())
            return std::string(text);
    }
    return std::nullopt;
}

bool CIniExt::IsSectionHeader(std::string_view line) noexcept
{
    return line.starts_with('[') && line.ends_with(']');
}

std::string_view CIniExt::CutAtSemicolon(std::string_view line) noexcept
{
    return line.substr(0, line.find(';'));
}

} // namespace ravo
