#include "io/digital.h"

#include "state/image.h"
#include "state/output_mutex.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr unsigned kMaxChannelsPerCall = 32;

std::span<const DioChanBlock> BlocksInUse(const BlockSide& side)
{
    return std::span(side.dioMap).first(ClampCount(side.dioBlockCount, kMaxDioBlocks));
}

bool Covers(const DioChanBlock& block, uint32_t chan)
{
    return chan - block.firstChan < block.chanCount;
}

uint32_t ImageBit(const DioChanBlock& block, uint32_t chan)
{
    return 8U * block.byteOffset + block.startBit + (chan - block.firstChan);
}

// Inline, since reading one input is the call that applications make most.
inline Result<AddrEx> FindAddress(const BlockSide& side, uint32_t chan)
{
    const auto blocks = BlocksInUse(side);
    for (size_t i = blocks.size(); i-- > 0;)
    {
        if (const DioChanBlock block = blocks[i]; Covers(block, chan))
            return AddrEx::OfBit(ImageBit(block, chan));
    }
    return Failure{RAVO_ERR_CHANNEL};
}

inline Result<AddrEx> LocateChannel(const BlockSide& side, uint32_t chan)
{
    const Result<AddrEx> address = FindAddress(side, chan);
    if (!address)
        return Failure{address.error()};
    if (address->Byte() >= kImageSize)
        return Failure{RAVO_ERR_IMAGE_OFFSET};
    return *address; // a copy of the whole Result would go through memory, at twice the cost of the call
}

// Calls visit(image bit, length, position in the request) for the part of a request that each block holds.
template <class Visit>
void ForEachRun(const BlockSide& side, uint32_t first, unsigned count, Visit visit)
{
    count = std::min(count, kMaxChannelsPerCall);
    unsigned done = 0;
    for (const DioChanBlock block : BlocksInUse(side))
    {
        const uint32_t chan = first + done;
        if (done == count || !Covers(block, chan))
            continue;
        const unsigned length = std::min(count - done, block.chanCount - (chan - block.firstChan));
        visit(ImageBit(block, chan), length, done);
        done += length;
    }
}

} // namespace

uint32_t CountDigitalChannels(Direction direction, int32_t netId) noexcept
{
    uint32_t total = 0;
    for (const DioChanBlock& block : BlocksInUse(SideOf(direction, netId)))
        total += block.chanCount;
    return total;
}

Result<uint16_t> DigitalChannelSlave(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    if (chan >= CountDigitalChannels(direction, netId))
        return Failure{RAVO_ERR_CHANNEL};
    for (const DioChanBlock block : BlocksInUse(SideOf(direction, netId)))
    {
        if (Covers(block, chan))
            return block.slave;
    }
    return uint16_t{0};
}

Result<AddrEx> DigitalChannelAddress(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    return FindAddress(SideOf(direction, netId), chan);
}

Result<uint8_t> ReadDigitalChannel(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    const BlockSide side = SideOf(direction, netId);
    const Result<AddrEx> address = LocateChannel(side, chan);
    if (!address)
        return Failure{address.error()};
    return static_cast<uint8_t>(image::Load<uint8_t>(side.image, address->Byte()) >> address->Bit() & 1);
}

int32_t WriteDigitalChannel(int32_t netId, uint32_t chan, bool state) noexcept
{
    const BlockSide side = SideOf(Direction::Output, netId);
    const Result<AddrEx> address = LocateChannel(side, chan);
    if (address)
    {
        const GatedLock lock = LockOutputs(netId);
        image::StoreBits(side.image, 8 * address->Byte() + address->Bit(), 1, state);
    }
    return address.error();
}

uint32_t ReadDigitalChannels(Direction direction, int32_t netId, uint32_t first, unsigned count) noexcept
{
    const BlockSide side = SideOf(direction, netId);
    uint32_t bits = 0;
    ForEachRun(side, first, count,
               [&](uint32_t imageBit, unsigned length, unsigned position)
               { bits |= image::LoadBits(side.image, imageBit, length) << position; });
    return bits;
}

void WriteDigitalChannels(int32_t netId, uint32_t first, unsigned count, uint32_t bits) noexcept
{
    const BlockSide side = SideOf(Direction::Output, netId);
    ForEachRun(side, first, count,
               [&](uint32_t imageBit, unsigned length, unsigned position)
               {
                   const GatedLock lock = LockOutputs(netId);
                   image::StoreBits(side.image, imageBit, length, bits >> position);
               });
}

} // namespace ravo
