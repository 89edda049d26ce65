// A POSIX shared-memory object that lives as a named object does on Windows: while some process holds it.
//
// Two record locks (fcntl, lockf) on the object's first two bytes keep count, and the kernel drops them when
// a process dies. They are advisory and leave the bytes free for data. To join, a program does as Open does:
//
//  1. shm_open "/<name>" with O_RDWR | O_CREAT and mode 0600. Refuse an object of another user.
//  2. Wait for a write lock on byte 0, the door. If the object has been unlinked meanwhile, start again.
//  3. Try for a write lock on byte 1. Success means that nobody holds the object: truncate it to 0 and then
//     to its size, and prepare its contents. A program that only joins a running engine gives up instead.
//  4. Take a read lock on byte 1, the hold, and unlock the door. Keep the descriptor open while mapped.
//
// To leave, unmap and close. The last holder may also unlink the object, but only from behind the door.
//
// A named mapping is such an object, with nothing added. A named mutex is one that contains a single
// pthread_mutex_t: process-shared, robust, recursive and priority-inheriting. Whoever gets EOWNERDEAD from it
// calls pthread_mutex_consistent before unlocking.
#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ravo::platform
{

class SharedObject
{
public:
    // Fills in a new, zeroed object before any other process sees it. False when it cannot.
    using Prepare = bool (*)(void* contents);

    SharedObject() = default;
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Once for each SharedObject.
    bool Open(const char* name, size_t size, Prepare prepare = nullptr) noexcept;

    std::span<uint8_t> View() const noexcept { return m_view; }

private:
    bool Join(size_t size, Prepare prepare) noexcept;

    std::array<char, NAME_MAX + 1> m_path{};
    int m_file = -1;
    std::span<uint8_t> m_view;
};

} // namespace ravo::platform
