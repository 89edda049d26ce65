// The values that are the maker's own: the vendor ID, the product codes of the I/O modules and the firmware
// password. Section MAKER of the configuration file overrides the defaults when the devices are loaded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ravo
{

inline constexpr int kModuleKinds = 41;

struct MakerValues
{
    using Codes = std::vector<uint32_t>;

    uint32_t vendorId = 0x5241564F;
    std::array<Codes, kModuleKinds + 1> productCodes; // by module kind, from 1
    Codes kind4aRevisions{1, 2};
    Codes kind4bRevisions{3};
    std::optional<uint32_t> aiRangeModeProduct;
    uint32_t devInfoProduct = 0;
    std::optional<uint32_t> targetReachedVendorId; // whose drives always count as having reached the target
    uint32_t firmwarePassword = 0;                 // never printed or traced

    // The module kind of one of the maker's product codes; 0 for none.
    int KindOf(uint32_t productCode) const noexcept;
};

// The values in force: never null, and never changed under their holder. Takes a short lock and allocates
// nothing, but the last holder of replaced values frees them, so the cycle works from a copy of what it
// needs.
std::shared_ptr<const MakerValues> Maker() noexcept;

// The defaults with the overrides of an INI file. Each key that cannot be used gets a console line.
MakerValues ReadMakerValues(const char* iniPath);
void SetMakerValues(MakerValues values);

} // namespace ravo
