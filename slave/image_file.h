// Whole files in and out of memory: EEPROM images, firmware and device descriptions. Paths are a caller's
// (see platform/paths.h). Running out of memory counts as a failure of the file.
#pragma once

#include "slave/eeprom_image.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ravo
{

constexpr size_t kMaxFileBytes = 8 << 20;

// Up to kMaxFileBytes; the rest is not read.
std::optional<std::vector<uint8_t>> _ecSlv_ReadBinFile(std::string_view path) noexcept;

// Says on the console what is wrong with a malformed file.
std::optional<EepromImage> _ecSlv_ReadHexFile(std::string_view path) noexcept;

// After a failure a file of that name is as it was.
bool _ecSlv_WriteBinFile(std::string_view path, ConstBytes image) noexcept;
bool _ecSlv_WriteHexFile(std::string_view path, ConstBytes image) noexcept;

inline std::string_view TextOf(ConstBytes bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace ravo
