// Byte strings, little-endian numbers and bit fields.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace sim
{

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

// The number at an offset. Bytes beyond the end read as 0.
template <class T>
T Get(View bytes, size_t at = 0)
{
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T) && at + i < bytes.size(); ++i)
        value |= uint64_t{bytes[at + i]} << (8 * i);
    return static_cast<T>(value);
}

// Stores a number at an offset. Bytes beyond the end are dropped.
template <class T>
void Put(std::span<uint8_t> bytes, size_t at, T value)
{
    for (size_t i = 0; i < sizeof(T) && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// A number as bytes: Le<uint16_t>(0x1234) is {0x34, 0x12}.
template <class T>
Bytes Le(std::type_identity_t<T> value)
{
    Bytes bytes(sizeof(T));
    Put(bytes, 0, value);
    return bytes;
}

Bytes Text(std::string_view text);
Bytes Copy(View bytes);
Bytes Join(std::initializer_list<Bytes> pieces);
void Append(Bytes& bytes, View more);

// As much of the range as there is.
inline View Part(View bytes, size_t at, size_t size = SIZE_MAX)
{
    at = std::min(at, bytes.size());
    return bytes.subspan(at, std::min(size, bytes.size() - at));
}

// Bit 0 is the lowest bit of the first byte. Bits that lie outside either side are passed over.
void CopyBits(std::span<uint8_t> to, size_t toBit, View from, size_t fromBit, size_t count);

} // namespace sim
