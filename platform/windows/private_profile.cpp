/*
 * Reads and writes INI files through the Windows profile functions. Reads go through ReadWhole,
 * which enlarges its buffer until the answer surely fits; lists are then split by ReadEntries.
 * Writes and removals share the same system calls, where a null argument means removal.
 */
#include "platform/private_profile.h"

#include <windows.h>

namespace ravo::platform
{
namespace
{

constexpr DWORD kBufferStep = 512;

// The system tells of a buffer that is too small only by filling it up to its closing zeros: one for a text
// and two for a list.
template <class Read>
std::string ReadWhole(DWORD closingZeros, Read read)
{
    // Each round reads everything again from the start, into 512, 1024, 1536 bytes and so on.
    for (DWORD size = kBufferStep;; size += kBufferStep)
    {
        std::string buffer(size, '\0');
        const DWORD length = read(buffer.data(), size);
        // A text cut off at 512 bytes reports 511, and 511 + 1 is not below 512, so the loop goes
        // on. A cut list reports 510, and 510 + 2 fails likewise. An answer that just fits looks
        // the same and costs one more round.
        if (length + closingZeros < size)
            return buffer.substr(0, length);
    }
}

template <class Read>
std::vector<std::string> ReadEntries(Read read)
{
    const std::string list = ReadWhole(2, read);
    std::vector<std::string> entries;
    // Entries lie end to end, each closed by a zero: in "a\0bc\0" they start at 0 and 2, and the
    // next position, 5, is the end.
    for (size_t at = 0; at < list.size() && list[at] != '\0'; at += entries.back().size() + 1)
        entries.emplace_back(&list[at]);
    return entries;
}

} // namespace

std::string ProfileValue(const char* path, const char* section, const char* key, const char* fallback)
{
    return ReadWhole(1, [&](char* buffer, DWORD size)
                     { return GetPrivateProfileStringA(section, key, fallback, buffer, size, path); });
}

std::vector<std::string> ProfileLines(const char* path, const char* section)
{
    return ReadEntries([&](char* buffer, DWORD size)
                       { return GetPrivateProfileSectionA(section, buffer, size, path); });
}

std::vector<std::string> ProfileSections(const char* path)
{
    return ReadEntries([&](char* buffer, DWORD size)
                       { return GetPrivateProfileSectionNamesA(buffer, size, path); });
}

bool SetProfileValue(const char* path, const char* section, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, path) != 0;
}

bool SetProfileLines(const char* path, const char* section, const std::vector<std::string>& lines)
{
    std::string list;
    for (const std::string& line : lines)
        list += line + '\0';
    // The extra zero closes the list. With no lines it is joined by the zero of c_str(), so the
    // list still ends in two.
    list += '\0';
    return WritePrivateProfileSectionA(section, list.c_str(), path) != 0;
}

bool RemoveProfileKey(const char* path, const char* section, const char* key)
{
    // A null value deletes the key.
    return WritePrivateProfileStringA(section, key, nullptr, path) != 0;
}

bool RemoveProfileSection(const char* path, const char* section)
{
    // A null key deletes the section with all its keys.
    return WritePrivateProfileStringA(section, nullptr, nullptr, path) != 0;
}

} // namespace ravo::platform
