// Paths as callers write them, and the few file operations that the C library lacks.
//
// Callers may write Windows paths on every system. On Linux "/" separates wherever "\" does, and a drive
// prefix such as "c:" stands for ConfigDirectory(). Every function here takes a caller's path; one that goes
// to fopen or a stream must pass through ToNativePath first.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ravo::platform
{

// The characters that separate the components of a path. The first is the system's own.
std::string_view PathSeparators() noexcept;

// The length of the leading "/" of an absolute Linux path, which is a directory by itself. Otherwise 0.
size_t RootLength(std::string_view path) noexcept;

// The Windows directory. On Linux "ravoecat" in $XDG_CONFIG_HOME or ~/.config, made when it is missing.
std::string ConfigDirectory();

// Empty when the system cannot tell.
std::string CurrentDirectory();

std::string ToNativePath(std::string_view path);

// Whether a file or a directory has this name, or one that matches its wildcards "*" and "?".
bool PathExists(std::string_view path);

// Makes the last component only. False also when it exists.
bool MakeDirectory(std::string_view path);

// Opens a file for writing in binary mode, which it makes: null when a file of that name exists already, or
// none can be made. The caller closes it with std::fclose.
std::FILE* CreateNewFile(std::string_view path);

// Gives the finished, closed file `from` the name `to`, in one step: after a failure or a power cut `to` is
// the old file or the new one, never a part. Both must lie in the same directory.
bool RenameOver(std::string_view from, std::string_view to);

} // namespace ravo::platform
