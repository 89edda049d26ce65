#include "io/analog.h"

#include "state/image.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{

using DataType = AioChanRec::DataType;
using Scaling = AioChanRec::Scaling;

constexpr unsigned kMaxFieldBits = 32;
constexpr double kNextToNothing = 1e-10;

bool HasValidLength(const AioChanRec& record)
{
    return record.BitLength() >= 1 && record.BitLength() <= kMaxFieldBits;
}

bool IsScalable(const AioChanRec& record)
{
    return HasValidLength(record) && record.Type() <= DataType::Unsigned && record.Mode() <= Scaling::Factor;
}

struct RawLimits
{
    double lowest;
    double highest;
    double span; // the raw distance that an engineering range stands for
};

// An unsigned range reaches one count beyond the highest value that the field can hold.
RawLimits LimitsOf(const AioChanRec& record)
{
    const auto values = static_cast<double>(int64_t{1} << record.BitLength());
    if (record.Type() == DataType::Signed)
        return {-values / 2, values / 2 - 1, values - 1};
    return {0, values - 1, values};
}

struct Field
{
    size_t firstBit;
    unsigned length;
};

Result<Field> LocateField(Direction direction, int32_t netId, uint32_t chan)
{
    const Result<AioChanRec> record = AnalogChannel(direction, netId, chan);
    if (!record)
        return Failure{record.error()};
    if (record->byteOffset >= kImageSize)
        return Failure{RAVO_ERR_IMAGE_OFFSET};
    if (record->StartBit() >= 8 || !HasValidLength(*record))
        return Failure{RAVO_ERR_CHANNEL_RANGE};

    const Field field{8U * record->byteOffset + record->StartBit(), record->BitLength()};
    if (!Fits(8 * kImageSize, field.firstBit, field.length))
        return Failure{RAVO_ERR_IMAGE_OFFSET};
    return field;
}

// Half the width of the range. The whole overflows for bounds as far apart as -1e308 and 1e308, where the
// half cannot; and for any bounds but subnormal ones, working on halves rounds exactly as on the whole.
double HalfWidth(AnalogRange range)
{
    return range.max / 2 - range.min / 2;
}

} // namespace

Result<AioChanRec> AnalogChannel(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    const BlockSide side = SideOf(direction, netId);
    if (chan >= ClampCount(side.aioChanCount, kMaxAioChannels))
        return Failure{RAVO_ERR_CHANNEL};
    return side.aioMap[chan];
}

Result<uint16_t> AnalogChannelSlave(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    const Result<AioChanRec> record = AnalogChannel(direction, netId, chan);
    if (!record)
        return Failure{record.error()};
    return record->slave;
}

Result<uint32_t> AnalogChannelLocalIndex(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    const Result<uint16_t> slave = AnalogChannelSlave(direction, netId, chan);
    if (!slave)
        return Failure{slave.error()};

    const auto& map = SideOf(direction, netId).aioMap;
    uint32_t first = chan;
    while (first > 0 && map[first - 1].slave == *slave)
        --first;
    return chan - first;
}

Result<uint32_t> ReadAnalogField(Direction direction, int32_t netId, uint32_t chan) noexcept
{
    const Result<Field> field = LocateField(direction, netId, chan);
    if (!field)
        return Failure{field.error()};
    return image::LoadBits(SideOf(direction, netId).image, field->firstBit, field->length);
}

int32_t WriteAnalogField(int32_t netId, uint32_t chan, uint32_t raw) noexcept
{
    const Result<Field> field = LocateField(Direction::Output, netId, chan);
    if (field)
        image::StoreBits(SideOf(Direction::Output, netId).image, field->firstBit, field->length, raw);
    return field.error();
}

int64_t RawValue(const AioChanRec& record, uint32_t field) noexcept
{
    const int64_t values = int64_t{1} << std::min(record.BitLength(), kMaxFieldBits);
    const int64_t bits = field & (values - 1);
    return record.Type() == DataType::Signed && 2 * bits >= values ? bits - values : bits;
}

std::optional<double> ToEngineering(const AioChanRec& record, uint32_t field, AnalogRange range) noexcept
{
    if (!IsScalable(record))
        return std::nullopt;
    const auto raw = static_cast<double>(RawValue(record, field));
    if (record.Mode() == Scaling::Factor)
        return range.min * raw;
    // Every raw value lies within the range; rounding must not take the widest ranges beyond a bound.
    const RawLimits limits = LimitsOf(record);
    const double value = 2 * (range.min / 2 + HalfWidth(range) / limits.span * (raw - limits.lowest));
    return std::clamp(value, std::min(range.min, range.max), std::max(range.min, range.max));
}

Result<uint32_t> ToField(const AioChanRec& record, double value, AnalogRange range) noexcept
{
    if (!std::isfinite(value) || !std::isfinite(range.min) || !std::isfinite(range.max))
        return Failure{RAVO_ERR_ARGUMENT};
    const double halfWidth = HalfWidth(range);
    if (!IsScalable(record) || std::abs(halfWidth) < kNextToNothing / 2)
        return Failure{RAVO_ERR_CHANNEL_RANGE};

    const RawLimits limits = LimitsOf(record);
    const double factor = std::abs(range.min) > kNextToNothing ? range.min : 1.0;
    const double raw =
        record.Mode() == Scaling::Factor
            ? std::trunc(value / factor)
            : std::trunc((value / 2 - range.min / 2) * (limits.span / halfWidth)) + limits.lowest;
    return static_cast<uint32_t>(static_cast<int64_t>(std::clamp(raw, limits.lowest, limits.highest)));
}

} // namespace ravo
