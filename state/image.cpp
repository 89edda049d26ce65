#include "state/image.h"

#include <algorithm>

namespace ravo::image
{
namespace
{

using detail::Peek;
using detail::Poke;

// Visits `size` bytes in the widest pieces that fit; `visit` gets a zero of the piece's type and its offset.
template <class Visit>
void ForEachPiece(size_t size, Visit visit)
{
    size_t offset = 0;
    const auto take = [&](auto piece)
    {
        for (; size - offset >= sizeof piece; offset += sizeof piece)
            visit(piece, offset);
    };
    take(uintptr_t{});
    take(uint32_t{});
    take(uint16_t{});
    take(uint8_t{});
}

bool Equal(ConstBytes left, ConstBytes right)
{
    bool equal = true;
    ForEachPiece(left.size(), [&]<class T>(T, size_t offset)
                 { equal &= Peek<T>(left.data() + offset) == Peek<T>(right.data() + offset); });
    return equal;
}

[[gnu::no_sanitize_thread]] void ChangeBits(uint8_t& byte, uint8_t mask, uint8_t bits)
{
    uint8_t seen = Peek<uint8_t>(&byte);
    while (!__atomic_compare_exchange_n(&byte, &seen, static_cast<uint8_t>((seen & ~mask) | (bits & mask)),
                                        true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        continue;
}

constexpr size_t BytesSpanned(size_t firstBit, unsigned count)
{
    return (firstBit % 8 + count + 7) / 8;
}

constexpr uint64_t LowBits(unsigned count)
{
    return (uint64_t{1} << count) - 1;
}

} // namespace

size_t Copy(Bytes to, ConstBytes from) noexcept
{
    const size_t size = std::min(to.size(), from.size());
    ForEachPiece(size, [to = to.data(), from = from.data()]<class T>(T, size_t offset)
                 { Poke<T>(to + offset, Peek<T>(from + offset)); });
    return size;
}

void Snapshot(Bytes to, ConstBytes from) noexcept
{
    // Bounded, since the cycle must not be held up by an application that writes without pause.
    constexpr int kTries = 4;
    for (int tries = 1; !Equal(to.first(Copy(to, from)), from) && tries < kTries;)
        ++tries;
}

void Clear(Bytes bytes) noexcept
{
    ForEachPiece(bytes.size(),
                 [to = bytes.data()]<class T>(T zero, size_t offset) { Poke<T>(to + offset, zero); });
}

uint32_t LoadBits(ConstBytes image, size_t firstBit, unsigned count) noexcept
{
    uint64_t window = 0;
    Copy(BytesOf(window), Slice(image, firstBit / 8, BytesSpanned(firstBit, count)));
    return static_cast<uint32_t>(window >> firstBit % 8 & LowBits(count));
}

void StoreBits(Bytes image, size_t firstBit, unsigned count, uint32_t value) noexcept
{
    const Bytes field = Slice(image, firstBit / 8, BytesSpanned(firstBit, count));
    if (firstBit % 8 == 0 && count % 8 == 0)
    {
        Copy(field, BytesOf(value));
        return;
    }

    uint64_t mask = LowBits(count) << firstBit % 8;
    uint64_t bits = uint64_t{value} << firstBit % 8;
    for (uint8_t& byte : field)
    {
        ChangeBits(byte, static_cast<uint8_t>(mask), static_cast<uint8_t>(bits));
        mask >>= 8;
        bits >>= 8;
    }
}

} // namespace ravo::image
