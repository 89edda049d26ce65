/*
 * Builds and joins byte strings, and copies runs of bits between buffers at any bit offset.
 */
#include "tests/sim/bytes.h"

namespace sim
{

Bytes Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

Bytes Copy(View bytes)
{
    return {bytes.begin(), bytes.end()};
}

Bytes Join(std::initializer_list<Bytes> pieces)
{
    Bytes whole;
    for (const Bytes& piece : pieces)
        Append(whole, piece);
    return whole;
}

void Append(Bytes& bytes, View more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void CopyBits(std::span<uint8_t> to, size_t toBit, View from, size_t fromBit, size_t count)
{
    // Also keeps the subtractions below from wrapping.
    if (toBit >= to.size() * 8 || fromBit >= from.size() * 8)
        return;
    count = std::min({count, to.size() * 8 - toBit, from.size() * 8 - fromBit});

    size_t done = 0;
    if (toBit % 8 == 0 && fromBit % 8 == 0)
    {
        // With both sides aligned, whole bytes go at once: of 12 bits, 8 go here and 4 in the
        // loop.
        std::copy_n(&from[fromBit / 8], count / 8, &to[toBit / 8]);
        done = count / 8 * 8;
    }
    for (; done < count; ++done)
    {
        // Bit 0 is a byte's lowest.
        const unsigned bit = from[(fromBit + done) / 8] >> (fromBit + done) % 8 & 1U;
        const size_t place = (toBit + done) % 8;
        uint8_t& byte = to[(toBit + done) / 8];
        // Replaces one bit and keeps its neighbours.
        byte = static_cast<uint8_t>((byte & ~(1U << place)) | bit << place);
    }
}

} // namespace sim
