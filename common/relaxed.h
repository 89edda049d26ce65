// A field that one thread changes while others read it, inside a record that must stay plain bytes: it has
// the size and place of a T, and a reader always gets a whole value. It orders no other memory.
#pragma once

#include <atomic>

namespace ravo
{

template <class T>
class Relaxed
{
public:
    // Copying the record that holds the field is not atomic; copy a field alone through Get().
    T Get() const noexcept { return Ref().load(std::memory_order_relaxed); }
    operator T() const noexcept { return Get(); }

    Relaxed& operator=(T value) noexcept
    {
        Ref().store(value, std::memory_order_relaxed);
        return *this;
    }

    // Replaces the value only if no other thread has changed it from `expected` meanwhile.
    bool Replace(T expected, T value) noexcept
    {
        return Ref().compare_exchange_strong(expected, value, std::memory_order_relaxed);
    }

private:
    std::atomic_ref<T> Ref() const noexcept { return std::atomic_ref<T>(m_value); }

    alignas(sizeof(T)) mutable T m_value;
};

} // namespace ravo
