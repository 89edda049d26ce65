// The pieces of a caller's path, and its directories. What separates them is told in platform/paths.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ravo
{

// A file or a directory.
bool FileExists(std::string_view path);

// Of d:\logs\trace.txt these are trace.txt, txt, trace and d:\logs. There is no piece where it would be empty
// or longer than `maxLength`; a name without a dot has neither extension nor title.
using PathPiece = std::optional<std::string_view>;
PathPiece GetFileNamePart(std::string_view path, size_t maxLength = std::string_view::npos) noexcept;
PathPiece GetFileExtPart(std::string_view path, size_t maxLength = std::string_view::npos) noexcept;
PathPiece GetFileTitlePart(std::string_view path, size_t maxLength = std::string_view::npos) noexcept;
PathPiece GetDirPart(std::string_view path, size_t maxLength = std::string_view::npos) noexcept;

// Makes every missing directory of the path, outermost first. Failures are not reported.
void MakeDirPath(std::string_view directory);

} // namespace ravo
