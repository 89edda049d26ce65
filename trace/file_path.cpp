#include "trace/file_path.h"

#include "platform/paths.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr size_t kNowhere = std::string_view::npos;

PathPiece Piece(std::string_view text, size_t maxLength)
{
    return text.empty() || text.size() > maxLength ? PathPiece() : text;
}

std::string_view NameOf(std::string_view path)
{
    return path.substr(path.find_last_of(platform::PathSeparators()) + 1);
}

} // namespace

bool FileExists(std::string_view path)
{
    return platform::PathExists(path);
}

PathPiece GetFileNamePart(std::string_view path, size_t maxLength) noexcept
{
    return Piece(NameOf(path), maxLength);
}

PathPiece GetFileExtPart(std::string_view path, size_t maxLength) noexcept
{
    const std::string_view name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == kNowhere ? PathPiece() : Piece(name.substr(dot + 1), maxLength);
}

PathPiece GetFileTitlePart(std::string_view path, size_t maxLength) noexcept
{
    const std::string_view name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == kNowhere ? PathPiece() : Piece(name.substr(0, dot), maxLength);
}

PathPiece GetDirPart(std::string_view path, size_t maxLength) noexcept
{
    const size_t separator = path.find_last_of(platform::PathSeparators());
    if (separator == kNowhere)
        return std::nullopt;
    return Piece(path.substr(0, std::max(separator, platform::RootLength(path))), maxLength);
}

void MakeDirPath(std::string_view directory)
{
    const std::string_view separators = platform::PathSeparators();
    size_t at = directory.find_first_not_of(separators);
    std::string made(directory.substr(0, at)); // leading separators mean the root, or a server
    while (at != kNowhere)
    {
        const size_t end = directory.find_first_of(separators, at);
        const std::string_view component = directory.substr(at, end - at);
        const bool isDrive = made.empty() && component.ends_with(':');
        made += component;
        if (!isDrive && !FileExists(made))
            platform::MakeDirectory(made);
        made += separators.front();
        at = directory.find_first_not_of(separators, end);
    }
}

} // namespace ravo
