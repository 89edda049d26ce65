#include "io/channel_maps.h"

#include "io/direction.h"
#include "state/image.h"

#include <algorithm>

namespace ravo
{
namespace
{

// One direction of one module, and the maps that it goes to.
struct ModuleSide
{
    BlockSide maps;
    const DigitalRuns& digital;
    const AnalogRuns& analog;
    ImagePlace place;
};

ChannelMapping Check(const ModuleSide& side)
{
    size_t blocks = side.maps.dioBlockCount;
    size_t records = side.maps.aioChanCount;
    uint32_t bits = 0;
    for (const DigitalRun& run : side.digital)
    {
        blocks += run.count != 0 ? 1 : 0;
        bits = std::max(bits, 8U * run.offset + run.count);
    }
    for (const AnalogRun& run : side.analog)
    {
        records += run.count;
        if (run.count != 0)
            bits = std::max(bits, 8U * (run.offset + run.stride * (run.count - 1U)) + run.bits);
    }

    if (bits > side.place.bits)
        return ChannelMapping::TooLittleData;
    return blocks <= kMaxDioBlocks && records <= kMaxAioChannels ? ChannelMapping::Done
                                                                 : ChannelMapping::MapFull;
}

// Callers may be reading the map, so the entry is in place before it counts.
template <class Entry, size_t Size>
void Append(std::array<Entry, Size>& map, Relaxed<uint32_t>& count, const Entry& entry)
{
    image::Copy(BytesOf(map[count]), BytesOf(entry));
    image::Store<uint32_t>(BytesOf(count), 0, count + 1);
}

void AppendSide(const ModuleSide& side, uint16_t slave)
{
    const BlockSide& maps = side.maps;
    for (const DigitalRun& run : side.digital)
    {
        if (run.count == 0)
            break;
        Append(maps.dioMap, maps.dioBlockCount,
               {slave, static_cast<uint16_t>(maps.dioChanTotal),
                static_cast<uint16_t>(side.place.byte + run.offset), side.place.startBit, run.count});
        maps.dioChanTotal = maps.dioChanTotal + run.count;
    }
    for (const AnalogRun& run : side.analog)
    {
        for (uint32_t k = 0; k < run.count; ++k)
        {
            Append(maps.aioMap, maps.aioChanCount,
                   {slave, static_cast<uint16_t>(side.place.byte + run.offset + run.stride * k),
                    AioChanRec::Layout(side.place.startBit, run.bits), run.range.min, run.range.max});
        }
    }
}

} // namespace

ChannelMapping AppendChannels(NetBlock& block, uint16_t slave, const ModuleLayout& layout, ImagePlace outputs,
                              ImagePlace inputs) noexcept
{
    const std::array sides{
        ModuleSide{SideOf(Direction::Output, block), layout.digitalOut, layout.analogOut, outputs},
        ModuleSide{SideOf(Direction::Input, block), layout.digitalIn, layout.analogIn, inputs},
    };
    for (const ModuleSide& side : sides)
    {
        if (const ChannelMapping outcome = Check(side); outcome != ChannelMapping::Done)
            return outcome;
    }
    for (const ModuleSide& side : sides)
        AppendSide(side, slave);
    return ChannelMapping::Done;
}

} // namespace ravo
