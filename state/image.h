// The library's only way into memory that is shared without a lock. Applications hold raw pointers into the
// process images, so no lock could guard them; these helpers are therefore all that ThreadSanitizer is told
// to overlook.
//
// A value of up to four bytes moves in one access, so that it is not seen half written. No access leaves
// the span that it is given: what does not fit is not written, and reads as 0.
#pragma once

#include "common/bytes.h"

#include <atomic>

namespace ravo::image
{
namespace detail
{

template <class T>
struct [[gnu::packed, gnu::may_alias]] Unaligned
{
    T value;
};

template <class T>
[[gnu::no_sanitize_thread]] T Peek(const uint8_t* address) noexcept
{
    return reinterpret_cast<const volatile Unaligned<T>*>(address)->value;
}

template <class T>
[[gnu::no_sanitize_thread]] void Poke(uint8_t* address, T value) noexcept
{
    reinterpret_cast<volatile Unaligned<T>*>(address)->value = value;
}

template <std::memory_order Kind>
void Order() noexcept
{
#ifndef __SANITIZE_THREAD__ // which has no fences
    std::atomic_thread_fence(Kind);
#endif
}

} // namespace detail

// Loads and stores keep their order: whoever sees a store also sees the stores made before it.
template <Scalar T>
T Load(ConstBytes image, size_t offset) noexcept
{
    const T value = Fits(image.size(), offset, sizeof(T)) ? detail::Peek<T>(image.data() + offset) : T{};
    detail::Order<std::memory_order_acquire>();
    return value;
}

template <Scalar T>
void Store(Bytes image, size_t offset, std::type_identity_t<T> value) noexcept
{
    detail::Order<std::memory_order_release>();
    if (Fits(image.size(), offset, sizeof(T)))
        detail::Poke<T>(image.data() + offset, value);
}

// Copies as much of `from` as `to` holds and returns how much that was. Either side may be shared.
size_t Copy(Bytes to, ConstBytes from) noexcept;

// Copy into private memory, made again when a value changed under it, so that none is taken half old and
// half new.
void Snapshot(Bytes to, ConstBytes from) noexcept;

void Clear(Bytes bytes) noexcept;

// A field of 1 to 32 bits, counted from bit 0 of byte 0. A write changes no bit outside the field, also when
// another thread writes other bits of the same byte at that moment.
uint32_t LoadBits(ConstBytes image, size_t firstBit, unsigned count) noexcept;
void StoreBits(Bytes image, size_t firstBit, unsigned count, uint32_t value) noexcept;

} // namespace ravo::image
