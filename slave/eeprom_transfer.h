// Whole images between a slave's EEPROM and a file, with progress on the console. Each transfer has an image
// of its own. The caller holds a SlaveAccess.
#pragma once

#include "common/bytes.h"

#include <string_view>

namespace ravo
{

enum class ImageFormat
{
    Binary,
    IntelHex
};

// Both give RAVO_OK or an error code. Only on success `copy` receives the image, filled up with zeros.
int32_t SaveEeprom(uint16_t slave, ImageFormat format, std::string_view path, Bytes copy) noexcept;
int32_t LoadEeprom(uint16_t slave, ImageFormat format, std::string_view path, Bytes copy) noexcept;

} // namespace ravo
