// INI files as Windows reads and writes them. Names match without regard to case, blanks around names and
// values do not count, a line that begins with ";" is a comment, and of two equal names the first holds.
// A write keeps all other lines and makes the file when it is missing. A path without a directory lies in
// ConfigDirectory(). No argument may be null.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::platform
{

// The whole value, without a pair of quotes around it. `fallback` when file, section or key is missing.
std::string ProfileValue(const char* path, const char* section, const char* key, const char* fallback);

// The lines of a section as "key=value", without its comments.
std::vector<std::string> ProfileLines(const char* path, const char* section);
std::vector<std::string> ProfileSections(const char* path);

bool SetProfileValue(const char* path, const char* section, const char* key, const char* value);
// Replaces all lines of the section.
bool SetProfileLines(const char* path, const char* section, const std::vector<std::string>& lines);

// True also when there was nothing to remove.
bool RemoveProfileKey(const char* path, const char* section, const char* key);
bool RemoveProfileSection(const char* path, const char* section);

// Whether two names of sections or keys mean the same.
constexpr bool IsSameProfileName(std::string_view a, std::string_view b) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace ravo::platform
