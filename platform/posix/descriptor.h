/*
 * Closes a POSIX descriptor when its owner goes; ownership can be moved but not copied.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace ravo::platform
{

// Owns a file descriptor; a negative one is none.
class Descriptor
{
public:
    explicit Descriptor(int value = -1) noexcept : m_value(value) {}
    Descriptor(Descriptor&& other) noexcept : m_value(std::exchange(other.m_value, -1)) {}
    // Taken by value: the swap leaves the old descriptor in the parameter, whose destructor closes
    // it.
    Descriptor& operator=(Descriptor other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~Descriptor()
    {
        if (m_value >= 0)
            close(m_value);
    }

    explicit operator bool() const noexcept { return m_value >= 0; }
    int Get() const noexcept { return m_value; }

private:
    int m_value;
};

} // namespace ravo::platform
