// Storage for process-wide state that has a destructor. The engine's threads run on while a process exits
// without unloading the devices, so nothing that they use may be destroyed at exit.
#pragma once

#include <utility>

namespace ravo
{

template <class T>
class Immortal
{
public:
    template <class... Args>
    explicit Immortal(Args&&... args) : m_value(std::forward<Args>(args)...)
    {
    }
    ~Immortal() {} // not "= default": a union member is destroyed only when asked for
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& operator*() noexcept { return m_value; }
    T* operator->() noexcept { return &m_value; }

private:
    union
    {
        T m_value;
    };
};

} // namespace ravo
