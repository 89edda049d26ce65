/*
 * Answers path questions and does the file steps that need Windows calls, all through the ANSI
 * functions. A file can be replaced in two steps: CreateNewFile makes a new one, and once it is
 * written and closed, RenameOver flushes it and moves it over the target.
 */
#include "platform/paths.h"

#include <array>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace ravo::platform
{
namespace
{

using PathBuffer = std::array<char, MAX_PATH>;

// The system answers a buffer that is too small with the size that it needs.
std::string Filled(const PathBuffer& buffer, DWORD length)
{
    // On success the length leaves out the closing zero, so 259 characters still fit into
    // MAX_PATH, which is 260. A failure reports 0 and also gives an empty string.
    return {buffer.data(), length < buffer.size() ? length : 0};
}

bool Synchronise(const std::string& path)
{
    // Flushing needs write access. Only reading is shared, so this fails while the file is still
    // open for writing elsewhere.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

} // namespace

std::string_view PathSeparators() noexcept
{
    return "\\";
}

size_t RootLength(std::string_view) noexcept
{
    return 0;
}

std::string ConfigDirectory()
{
    PathBuffer buffer{};
    return Filled(buffer, GetWindowsDirectoryA(buffer.data(), MAX_PATH));
}

std::string CurrentDirectory()
{
    PathBuffer buffer{};
    return Filled(buffer, GetCurrentDirectoryA(MAX_PATH, buffer.data()));
}

std::string ToNativePath(std::string_view path)
{
    return std::string(path);
}

// True for directories as well as for files.
bool PathExists(std::string_view path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(ToNativePath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool MakeDirectory(std::string_view path)
{
    return CreateDirectoryA(ToNativePath(path).c_str(), nullptr) != 0;
}

std::FILE* CreateNewFile(std::string_view path)
{
    const std::string native = ToNativePath(path);
    // _O_EXCL makes this fail when the name exists, so no existing file is emptied.
    const int created = _open(native.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
    if (created < 0)
        return nullptr;
    std::FILE* file = _fdopen(created, "wb");
    if (file == nullptr)
    {
        // Without a stream nobody else would close the descriptor, and the empty file would stay
        // behind.
        _close(created);
        _unlink(native.c_str());
    }
    return file;
}

bool RenameOver(std::string_view from, std::string_view to)
{
    // The contents must be on the disk before the name is.
    const std::string source = ToNativePath(from);
    // If the flush fails, the target keeps its old contents.
    return Synchronise(source) && MoveFileExA(source.c_str(), ToNativePath(to).c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace ravo::platform
