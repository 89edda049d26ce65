// Digital channels: which slave has a channel, and which bits of a process image are its state. The maps
// are made by the bring-up (io_maps.h); nothing here touches the wire.
//
// Every function takes the number of a valid network. A stored block count beyond the table is corrected.
#pragma once

#include "common/result.h"
#include "io/direction.h"

namespace ravo
{

// The place of a channel as applications get it: the byte of the image in the low half, the bit in the high.
struct AddrEx
{
    uint32_t packed;

    static constexpr AddrEx OfBit(uint32_t bit) noexcept { return {(bit % 8) << 16 | (bit / 8 & 0xFFFF)}; }
    constexpr uint32_t Byte() const noexcept { return packed & 0xFFFF; }
    constexpr uint32_t Bit() const noexcept { return packed >> 16; }
};

uint32_t CountDigitalChannels(Direction direction, int32_t netId) noexcept;

// Both fail with RAVO_ERR_CHANNEL.
Result<uint16_t> DigitalChannelSlave(Direction direction, int32_t netId, uint32_t chan) noexcept;
Result<AddrEx> DigitalChannelAddress(Direction direction, int32_t netId, uint32_t chan) noexcept;

// One channel. Both fail with RAVO_ERR_CHANNEL or RAVO_ERR_IMAGE_OFFSET; the write gives that code, or 0.
Result<uint8_t> ReadDigitalChannel(Direction direction, int32_t netId, uint32_t chan) noexcept;
int32_t WriteDigitalChannel(int32_t netId, uint32_t chan, bool state) noexcept;

// Up to 32 channels from `first` on, the first in bit 0. One that is not mapped, or lies beyond the image,
// reads 0 and is not written.
uint32_t ReadDigitalChannels(Direction direction, int32_t netId, uint32_t first, unsigned count) noexcept;
void WriteDigitalChannels(int32_t netId, uint32_t first, unsigned count, uint32_t bits) noexcept;

} // namespace ravo
