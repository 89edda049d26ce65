// An INI file that can also be scanned line by line, in the order in which it was written:
//
//     CIniExt ini(path);
//     if (ini.OpenFile() && ini.FindSection("AXES"))
//         while (const auto line = ini.ReadNextKeyLine())
//             ...
//
// Unlike CIni, the scanner minds the case of names. It finds nothing while no file is open.
#pragma once

#include "common/ini.h"
#include "common/string_ext.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace ravo
{

class CIniExt : public CIni
{
public:
    static constexpr size_t kMaxLineLength = 2047; // the rest of a longer line is passed over

    using CIni::CIni;

    // Entry `index` of a list, counted from 0.
    static std::optional<std::string_view> GetListItem(std::span<const char> list, size_t index);

    bool OpenFile();
    void CloseFile() noexcept { m_file.reset(); }
    bool IsFileOpen() const noexcept { return m_file != nullptr; }

    // None at the end of the file, and for a name that lacks its "]" or is longer than `maxLength`.
    std::optional<std::string> ReadNextSectionName(size_t maxLength = kMaxLineLength);

    // Searches from the start of the file, and stops behind the section's name.
    bool FindSection(std::string_view name);

    // The next line of this section, trimmed and without its comment. The next section is left unread.
    std::optional<std::string> ReadNextKeyLine();

    static bool IsSectionHeader(std::string_view line) noexcept;
    static std::string_view CutAtSemicolon(std::string_view line) noexcept;

private:
    struct Closer
    {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };

    std::optional<CStringExt> ReadLine();

    std::unique_ptr<std::FILE, Closer> m_file;
};

} // namespace ravo
