// Little-endian values in byte buffers. No access leaves its buffer, whatever offset a slave or a file gave.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace ravo
{

static_assert(std::endian::native == std::endian::little, "the shared-memory layout is little-endian");

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Whether `count` bytes from `offset` lie within `size` bytes. Cannot be fooled by a sum that wraps.
constexpr bool Fits(size_t size, size_t offset, size_t count) noexcept
{
    return offset <= size && count <= size - offset;
}

// Up to `count` bytes from `offset`: fewer, or none, where the buffer ends first.
template <class Byte, size_t Extent>
constexpr std::span<Byte> Slice(std::span<Byte, Extent> bytes, size_t offset,
                                size_t count = std::dynamic_extent) noexcept
{
    if (offset >= bytes.size())
        return {};
    const size_t left = bytes.size() - offset;
    return {bytes.data() + offset, count < left ? count : left};
}

// 0 when the value does not lie wholly within the buffer.
template <Scalar T>
T LoadLe(ConstBytes bytes, size_t offset = 0) noexcept
{
    T value{};
    if (Fits(bytes.size(), offset, sizeof value))
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The width is always spelled out, StoreLe<uint16_t>(...). Stores nothing when the value does not fit.
template <Scalar T>
void StoreLe(Bytes bytes, size_t offset, std::type_identity_t<T> value) noexcept
{
    if (Fits(bytes.size(), offset, sizeof value))
        std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Copies as much of `from` as `to` holds and returns how much that was.
inline size_t CopyBytes(Bytes to, ConstBytes from) noexcept
{
    const size_t count = to.size() < from.size() ? to.size() : from.size();
    if (count != 0)
        std::memcpy(to.data(), from.data(), count);
    return count;
}

// The bytes of a number, or of a record whose layout is a format.
template <class T>
Bytes BytesOf(T& value) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<uint8_t*>(&value), sizeof value};
}

template <class T>
ConstBytes BytesOf(const T& value) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

} // namespace ravo
