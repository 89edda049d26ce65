/*
 * Turns callers' paths into Linux ones and does the file work on the result. The functions that
 * touch a caller's file go through ToNativePath first, which puts a drive path below
 * ConfigDirectory(), and that makes the directory on the way. To replace a file in one step, write
 * to the one from CreateNewFile, close it, then pass it to RenameOver.
 */
#include "platform/paths.h"

#include "platform/posix/descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo::platform
{
namespace
{

constexpr size_t kDriveLength = 2; // "c:"

bool HasDrive(std::string_view path)
{
    return path.size() >= kDriveLength && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// A service may have been started without $HOME.
std::string HomeDirectory()
{
    // secure_getenv gives null in a program that runs with raised privileges, so the user database
    // decides there too.
    if (const char* home = secure_getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    passwd user{};
    passwd* found = nullptr;
    std::array<char, 4096> texts{};
    getpwuid_r(geteuid(), &user, texts.data(), texts.size(), &found);
    return found != nullptr ? found->pw_dir : "";
}

bool AnythingMatches(const std::string& wildcards)
{
    std::string pattern;
    // glob also knows sets in brackets, which callers' wildcards do not have, so "a[1]*" becomes
    // "a\[1]*".
    for (const char c : wildcards)
        pattern += c == '[' ? std::string("\\[") : std::string(1, c);
    glob_t matches{};
    const bool found = glob(pattern.c_str(), GLOB_NOSORT | GLOB_PERIOD, nullptr, &matches) == 0;
    globfree(&matches);
    return found;
}

bool Synchronise(const std::string& path)
{
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return file && (fsync(file.Get()) == 0 || errno == EINVAL); // not every file system can
}

} // namespace

std::string_view PathSeparators() noexcept
{
    return "/\\";
}

size_t RootLength(std::string_view path) noexcept
{
    return path.find_first_of(PathSeparators()) == 0 ? 1 : 0;
}

std::string ConfigDirectory()
{
    // A relative path in XDG_CONFIG_HOME is passed over, as an empty one is.
    const char* chosen = secure_getenv("XDG_CONFIG_HOME");
    std::string directory =
        (chosen != nullptr && *chosen == '/' ? chosen : HomeDirectory() + "/.config") + "/ravoecat";
    // Makes each level in turn: "/home", "/home/u" and so on, and the whole path last, when find
    // gives npos. Failures are ignored, since a level that exists fails as well.
    for (size_t end = 0; end != std::string::npos;)
    {
        end = directory.find('/', end + 1);
        mkdir(directory.substr(0, end).c_str(), S_IRWXU);
    }
    return directory;
}

std::string CurrentDirectory()
{
    std::array<char, PATH_MAX> directory{};
    return getcwd(directory.data(), directory.size()) != nullptr ? directory.data() : "";
}

std::string ToNativePath(std::string_view path)
{
    const bool onDrive = HasDrive(path);
    std::string native(path.substr(onDrive ? kDriveLength : 0));
    std::replace(native.begin(), native.end(), '\\', '/');
    if (!onDrive)
        return native;
    // "c:\logs\a.txt" becomes "/logs/a.txt" below the directory, and "c:a.txt" becomes "/a.txt"
    // there.
    return ConfigDirectory() + (native.starts_with('/') ? "" : "/") + native;
}

bool PathExists(std::string_view path)
{
    const std::string native = ToNativePath(path);
    return access(native.c_str(), F_OK) == 0 ||
           (path.find_first_of("*?") != std::string_view::npos && AnythingMatches(native));
}

bool MakeDirectory(std::string_view path)
{
    return mkdir(ToNativePath(path).c_str(), ACCESSPERMS) == 0;
}

std::FILE* CreateNewFile(std::string_view path)
{
    const std::string native = ToNativePath(path);
    // O_EXCL checks and creates in one step, so of two callers only one gets the file.
    const int created = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0)
        return nullptr;
    std::FILE* file = fdopen(created, "wb");
    if (file == nullptr)
    {
        // Left behind, the empty file would make the next attempt fail.
        close(created);
        unlink(native.c_str());
    }
    return file;
}

bool RenameOver(std::string_view from, std::string_view to)
{
    const std::string source = ToNativePath(from);
    const std::string target = ToNativePath(to);

    // A rename asks only the directory; a file that is write-protected, or private, should stay so.
    if (struct stat old{}; stat(target.c_str(), &old) == 0)
    {
        if (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0)
            return false;
        chmod(source.c_str(), old.st_mode & ACCESSPERMS);
    }

    // The contents must be on the disk before the name is.
    if (!Synchronise(source) || std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    // "dir/a" gives "dir/." and "a" gives ".". Flushing the directory puts the new name on the
    // disk; a failure here is not reported, as the rename is already done.
    Synchronise(target.substr(0, target.rfind('/') + 1) + ".");
    return true;
}

} // namespace ravo::platform
