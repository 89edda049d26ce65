/*
 * Reads and edits INI-style files as lists of raw lines, so that comments and blank lines outside
 * an edit survive it. Each function at the end builds a Profile, which opens, locks and loads the
 * file, then looks up its section or key in memory. The writing ones change the lines and finish
 * with Save under the same lock, so no other user of the class comes between reading and writing.
 * A file that cannot be read looks empty: readers give the fallback or nothing, and Save returns
 * false.
 */
#include "platform/private_profile.h"

#include "platform/paths.h"
#include "platform/posix/descriptor.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

namespace ravo::platform
{
namespace
{

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kNowhere = std::string_view::npos;

// Text of nothing but space gives an empty view: min caps npos at the size, and npos + 1 wraps to
// 0.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

std::string_view Unquoted(std::string_view value)
{
    const bool quoted =
        value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// Text behind the bracket is ignored: "[ Main ] x" gives "Main".
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trimmed(line);
    const size_t end = line.find(']');
    if (!line.starts_with('[') || end == kNowhere)
        return std::nullopt;
    return Trimmed(line.substr(1, end - 1));
}

// Both views point into the line they came from, so they end when it is changed or erased.
struct Entry
{
    std::string_view key;
    std::optional<std::string_view> value; // none in a line without "="
};

// None for an empty line and for a comment.
std::optional<Entry> EntryOf(std::string_view line)
{
    line = Trimmed(line);
    if (line.empty() || line.starts_with(';'))
        return std::nullopt;
    // Only the first sign splits: "a = b=c" gives the key "a" and the value "b=c".
    const size_t sign = line.find('=');
    if (sign == kNowhere)
        return Entry{line, std::nullopt};
    return Entry{Trimmed(line.substr(0, sign)), Trimmed(line.substr(sign + 1))};
}

// The lines of one file, each with its own line end. The file is locked against other users of this class
// for as long as the object lives. One that cannot be read has no lines and cannot be saved.
class Profile
{
public:
    using Lines = std::vector<std::string>;
    using Position = Lines::iterator;

    Profile(std::string_view path, int access)
    {
        const bool bare = path.find_first_of("/\\:") == kNowhere;
        // A bare name such as "my.ini" lies in the configuration directory, not the current one.
        const std::string native = bare ? ConfigDirectory() + '/' + std::string(path) : ToNativePath(path);
        // Without O_NONBLOCK a FIFO of this name would hold up the caller for ever.
        m_file = Descriptor(open(native.c_str(), access | O_CLOEXEC | O_NONBLOCK, DEFFILEMODE));
        // Readers share the lock, writers hold it alone. Dropping the descriptor after a failed
        // load makes Save refuse, so a file that was read only in part is not overwritten.
        if (!Load(access == O_RDONLY ? LOCK_SH : LOCK_EX))
            m_file = Descriptor();
    }

    Lines& All() { return m_lines; }

    // The line with the section's name, or the end of the file.
    Position FindSection(std::string_view section)
    {
        return std::find_if(m_lines.begin(), m_lines.end(),
                            [&](const std::string& line)
                            {
                                const auto name = SectionName(line);
                                return name && IsSameProfileName(*name, Trimmed(section));
                            });
    }

    Position FindOrAddSection(std::string_view section)
    {
        const auto header = FindSection(section);
        return header != m_lines.end() ? header : Insert(header, '[' + std::string(Trimmed(section)) + ']');
    }

    // Behind the section's last entry. Comments after that are taken to introduce the next section.
    Position EndOf(Position header)
    {
        // With "[A]", "x=1", "; note", "[B]" this gives the position of "; note"; without entries,
        // the one right behind the header.
        auto end = header + 1;
        for (auto line = end; line != m_lines.end() && !SectionName(*line); ++line)
            if (EntryOf(*line))
                end = line + 1;
        return end;
    }

    // The key's line, or the end of the file.
    Position FindKey(std::string_view section, std::string_view key)
    {
        const auto header = FindSection(section);
        if (header == m_lines.end())
            return header;
        // The first match wins. A line without "=" never matches, so callers may dereference the
        // value.
        for (auto line = header + 1, end = EndOf(header); line != end; ++line)
            if (const auto entry = EntryOf(*line);
                entry && entry->value && IsSameProfileName(entry->key, Trimmed(key)))
                return line;
        return m_lines.end();
    }

    Position Insert(Position where, const std::string& text)
    {
        // The file's first line decides the line end. A line before the new one that lacks its end
        // gets it now, or the two would run together. Earlier positions may be invalid afterwards,
        // so go on from the returned one.
        const char* lineEnd = !m_lines.empty() && m_lines.front().ends_with("\r\n") ? "\r\n" : "\n";
        if (where != m_lines.begin() && !where[-1].ends_with('\n'))
            where[-1] += lineEnd;
        return m_lines.insert(where, text + lineEnd);
    }

    // In place, so that the file keeps its owner, its permissions and its links.
    bool Save()
    {
        std::string text(m_marked ? kByteOrderMark : "");
        for (const std::string& line : m_lines)
            text += line;
        // Room first: a full disk must not leave the new beginning with the old end.
        const auto size = static_cast<off_t>(text.size());
        // An empty text skips the reservation, since posix_fallocate refuses a length of 0. The
        // truncation comes last and cuts off the rest of a longer old text.
        return m_file && (size == 0 || posix_fallocate(m_file.Get(), 0, size) == 0) &&
               pwrite(m_file.Get(), text.data(), text.size(), 0) == size &&
               ftruncate(m_file.Get(), size) == 0;
    }

private:
    bool Load(int lock)
    {
        // Also catches a failed open, as fstat then fails.
        if (struct stat status{}; fstat(m_file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        while (flock(m_file.Get(), lock) != 0 && errno == EINTR)
            continue;

        std::string text;
        std::array<char, 4096> block{};
        while (const ssize_t count = read(m_file.Get(), block.data(), block.size()))
        {
            if (count < 0)
                return false;
            text.append(block.data(), count);
        }

        m_marked = text.starts_with(kByteOrderMark);
        // Each step moves on by the line just stored. "a\nb" gives "a\n" and "b": the last length
        // comes out one too long, and substr cuts it to the text.
        for (size_t at = m_marked ? kByteOrderMark.size() : 0; at < text.size(); at += m_lines.back().size())
            m_lines.push_back(text.substr(at, std::min(text.find('\n', at), text.size()) - at + 1));
        return true;
    }

    Descriptor m_file;
    Lines m_lines;
    bool m_marked = false;
};

constexpr int kForWriting = O_RDWR | O_CREAT;

} // namespace

std::string ProfileValue(const char* path, const char* section, const char* key, const char* fallback)
{
    Profile profile(path, O_RDONLY);
    if (const auto line = profile.FindKey(section, key); line != profile.All().end())
        return std::string(Unquoted(*EntryOf(*line)->value));
    const std::string text = fallback;
    // The fallback loses its trailing spaces, and must not be null.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> ProfileLines(const char* path, const char* section)
{
    Profile profile(path, O_RDONLY);
    const auto header = profile.FindSection(section);
    if (header == profile.All().end())
        return {};
    std::vector<std::string> lines;
    // Rebuilt without the space around the sign: "a = 1" gives "a=1". Quotes stay, unlike in
    // ProfileValue.
    for (auto line = header + 1, end = profile.EndOf(header); line != end; ++line)
        if (const auto entry = EntryOf(*line))
            lines.push_back(std::string(entry->key) + (entry->value ? '=' + std::string(*entry->value) : ""));
    return lines;
}

std::vector<std::string> ProfileSections(const char* path)
{
    Profile profile(path, O_RDONLY);
    std::vector<std::string> names;
    for (const std::string& line : profile.All())
        if (const auto name = SectionName(line); name && !name->empty())
            names.emplace_back(*name);
    return names;
}

bool SetProfileValue(const char* path, const char* section, const char* key, const char* value)
{
    Profile profile(path, kForWriting);
    const std::string assignment = '=' + std::string(value);
    if (const auto line = profile.FindKey(section, key); line != profile.All().end())
    {
        // Copied before the erase, since the entry only points into the line. The key keeps the
        // file's spelling.
        const std::string text = std::string(EntryOf(*line)->key) + assignment;
        profile.Insert(profile.All().erase(line), text);
    }
    else
        profile.Insert(profile.EndOf(profile.FindOrAddSection(section)),
                       std::string(Trimmed(key)) + assignment);
    return profile.Save();
}

bool SetProfileLines(const char* path, const char* section, const std::vector<std::string>& lines)
{
    Profile profile(path, kForWriting);
    const auto header = profile.FindOrAddSection(section);
    // Comments between the entries go too; those behind the last entry stay.
    auto next = profile.All().erase(header + 1, profile.EndOf(header));
    for (const std::string& line : lines)
        next = profile.Insert(next, line) + 1;
    return profile.Save();
}

bool RemoveProfileKey(const char* path, const char* section, const char* key)
{
    Profile profile(path, kForWriting);
    // A missing key is no failure: the result tells only whether the file was saved.
    if (const auto line = profile.FindKey(section, key); line != profile.All().end())
        profile.All().erase(line);
    return profile.Save();
}

bool RemoveProfileSection(const char* path, const char* section)
{
    Profile profile(path, kForWriting);
    // Comments behind the last entry stay, as EndOf counts them to the next section.
    if (const auto header = profile.FindSection(section); header != profile.All().end())
        profile.All().erase(header, profile.EndOf(header));
    return profile.Save();
}

} // namespace ravo::platform
