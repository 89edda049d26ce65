// Appends one module's channels to the four channel maps of a network block.
#pragma once

#include "io/module_table.h"
#include "state/net_block.h"

namespace ravo
{

// Where a slave's own data of one direction lies in the process image.
struct ImagePlace
{
    uint32_t byte = 0;
    uint8_t startBit = 0;
    uint32_t bits = 0;
};

enum class ChannelMapping
{
    Done,
    MapFull,
    TooLittleData // its channels would reach into a neighbour's data
};

// All of the module's channels, or none.
ChannelMapping AppendChannels(NetBlock& block, uint16_t slave, const ModuleLayout& layout, ImagePlace outputs,
                              ImagePlace inputs) noexcept;

} // namespace ravo
