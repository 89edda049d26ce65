#include "platform/posix/shared_object.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ravo::platform
{
namespace
{

constexpr off_t kDoorByte = 0;
constexpr off_t kHoldByte = 1;

// These locks belong to the descriptor, not to the process, so two holders in one process count as two.
bool SetLock(int file, off_t byte, short type, int command = F_OFD_SETLK)
{
    const struct flock range = {
        .l_type = type, .l_whence = SEEK_SET, .l_start = byte, .l_len = 1, .l_pid = 0};
    while (fcntl(file, command, &range) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool NobodyHolds(int file)
{
    return SetLock(file, kHoldByte, F_WRLCK);
}

// Opens the user's own object of this name and locks its door; -1 when it cannot. Like every descriptor
// from shm_open it is closed by exec, so a program that the application starts inherits no hold.
int Enter(const char* path, int flags)
{
    for (;;)
    {
        const int file = shm_open(path, O_RDWR | flags, S_IRUSR | S_IWUSR);
        if (file < 0)
            return -1;

        // The owner first: a stranger could keep the door locked for ever.
        struct stat status = {};
        const bool entered = fstat(file, &status) == 0 && status.st_uid == geteuid() &&
                             SetLock(file, kDoorByte, F_WRLCK, F_OFD_SETLKW) && fstat(file, &status) == 0;
        if (entered && status.st_nlink != 0)
            return file;
        close(file);
        if (!entered)
            return -1;
    }
}

// Frees the memory, and the name for other users.
void RemoveUnlessHeld(const char* path)
{
    const int file = Enter(path, 0);
    if (file < 0)
        return;
    if (NobodyHolds(file))
        shm_unlink(path);
    SetLock(file, kDoorByte, F_UNLCK); // closing would not do if the process has just forked
    close(file);
}

} // namespace

SharedObject::~SharedObject()
{
    if (m_file < 0)
        return;
    if (!m_view.empty())
        munmap(m_view.data(), m_view.size());
    close(m_file);

    // Asked through a new descriptor: the old one may be shared with a forked child that still uses it.
    RemoveUnlessHeld(m_path.data());
}

bool SharedObject::Open(const char* name, size_t size, Prepare prepare) noexcept
{
    if (std::cmp_greater_equal(std::snprintf(m_path.data(), m_path.size(), "/%s", name), m_path.size()))
        return false;
    m_file = Enter(m_path.data(), O_CREAT);
    if (m_file < 0)
        return false;

    const bool joined = Join(size, prepare);
    const bool held = SetLock(m_file, kHoldByte, joined ? F_RDLCK : F_UNLCK);
    SetLock(m_file, kDoorByte, F_UNLCK);
    return joined && held;
}

bool SharedObject::Join(size_t size, Prepare prepare) noexcept
{
    // Truncating zeroes what dead holders left behind without touching a page.
    const bool isNew = NobodyHolds(m_file);
    if (isNew && (ftruncate(m_file, 0) != 0 || ftruncate(m_file, static_cast<off_t>(size)) != 0))
        return false;

    struct stat status = {};
    if (fstat(m_file, &status) != 0 || std::cmp_less(status.st_size, size))
        return false;
    void* contents = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file, 0);
    if (contents == MAP_FAILED)
        return false;
    m_view = {static_cast<uint8_t*>(contents), size};
    return !isNew || prepare == nullptr || prepare(contents);
}

} // namespace ravo::platform
