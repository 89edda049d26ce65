// The maker's I/O modules: where each kind has its channels within its own process data.
#pragma once

#include "state/maker.h"

#include <array>
#include <cstdint>

namespace ravo
{

// Digital channels on consecutive bits. A count of 0 ends a list of them.
struct DigitalRun
{
    uint8_t count = 0;
    uint8_t offset = 0;
};

// Analog channels at offset, offset + stride and so on. A count of 0 ends a list of them.
struct AnalogRun
{
    struct Range
    {
        float min = 0;
        float max = 0;
    };

    uint8_t count = 0;
    uint8_t bits = 0;
    uint8_t offset = 0;
    uint8_t stride = 0;
    Range range{};
};

using DigitalRuns = std::array<DigitalRun, 3>;
using AnalogRuns = std::array<AnalogRun, 2>;

struct ModuleLayout
{
    DigitalRuns digitalOut{};
    DigitalRuns digitalIn{};
    AnalogRuns analogIn{};
    AnalogRuns analogOut{};
    const char* message = "Channel Map Configured"; // printed behind the slave's name, unless null
};

// The analog output module whose voltage range can be switched.
inline constexpr int kRangeModeOutputKind = 16;

// The layout of a slave with the maker's vendor ID. One that is not known has no channels.
const ModuleLayout& FindModuleLayout(const MakerValues& maker, uint32_t productCode,
                                     uint32_t revision) noexcept;

} // namespace ravo
