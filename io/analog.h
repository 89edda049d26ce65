// Analog channels: bit fields of a process image, and their conversion to and from engineering values. The
// records are made by the bring-up (io_maps.h); nothing here touches the wire.
//
// Every function takes the number of a valid network. A stored record count beyond the table is corrected.
#pragma once

#include "common/result.h"
#include "io/direction.h"

#include <optional>

namespace ravo
{

// The engineering values of a channel's lowest and highest raw value. With scaling by factor, `min` is the
// factor.
struct AnalogRange
{
    double min;
    double max;
};

// These fail with RAVO_ERR_CHANNEL. The local index is the channel's number within its slave.
Result<AioChanRec> AnalogChannel(Direction direction, int32_t netId, uint32_t chan) noexcept;
Result<uint16_t> AnalogChannelSlave(Direction direction, int32_t netId, uint32_t chan) noexcept;
Result<uint32_t> AnalogChannelLocalIndex(Direction direction, int32_t netId, uint32_t chan) noexcept;

// The field's bits, not sign-extended. Also RAVO_ERR_IMAGE_OFFSET for a field that leaves the image and
// RAVO_ERR_CHANNEL_RANGE for one that cannot exist. The write keeps the low bits and gives the code, or 0.
Result<uint32_t> ReadAnalogField(Direction direction, int32_t netId, uint32_t chan) noexcept;
int32_t WriteAnalogField(int32_t netId, uint32_t chan, uint32_t raw) noexcept;

// The number that a field's bits stand for. Bits above the field are ignored.
int64_t RawValue(const AioChanRec& record, uint32_t field) noexcept;

// None for a data type or scaling mode that is not known.
std::optional<double> ToEngineering(const AioChanRec& record, uint32_t field, AnalogRange range) noexcept;

// A value beyond the range gives the field's limit. Fails with RAVO_ERR_ARGUMENT for a number that is not
// finite, and with RAVO_ERR_CHANNEL_RANGE for an empty range or a record that cannot be scaled.
Result<uint32_t> ToField(const AioChanRec& record, double value, AnalogRange range) noexcept;

} // namespace ravo
