// The values that are the maker's own: the vendor ID, the product codes of the I/O modules and the firmware
// password. Section MAKER of the configuration file overrides the defaults when the devices are loaded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ravo
{

inline constexpr int kModuleKinds = 41;

// Product codes or revisions.
struct Codes
{
    size_t count = 0;
    std::array<uint32_t, 32> room{};

    std::span<const uint32_t> All() const noexcept { return std::span(room).first(count); }
    bool Contains(uint32_t code) const noexcept { return std::count(All().begin(), All().end(), code) != 0; }
    bool operator==(const Codes&) const = default;
};

// Plain data, so that a library that is closed leaves nothing of it on the heap.
struct MakerValues
{
    uint32_t vendorId = 0x5241564F;
    std::array<Codes, kModuleKinds + 1> productCodes; // by module kind, from 1
    Codes kind4aRevisions{2, {1, 2}};
    Codes kind4bRevisions{1, {3}};
    std::optional<uint32_t> aiRangeModeProduct;
    uint32_t devInfoProduct = 0;
    std::optional<uint32_t> targetReachedVendorId; // whose drives always count as having reached the target
    uint32_t firmwarePassword = 0;                 // never printed or traced

    // The module kind of one of the maker's product codes; 0 for none.
    int KindOf(uint32_t productCode) const noexcept;
};

// A copy of the values in force. It is some kilobytes, so not for the cycle.
MakerValues Maker() noexcept;

// The defaults with the overrides of an INI file. Each key that cannot be used gets a console line.
MakerValues ReadMakerValues(const char* iniPath);
void SetMakerValues(const MakerValues& values) noexcept;

} // namespace ravo
