// CoE data types and values as text, and a console listing of a slave's whole object dictionary.
#pragma once

#include "common/fixed_text.h"

#include <cstdint>

namespace ravo
{

using DataTypeText = FixedText<16>;
using SdoValueText = FixedText<1024>;

DataTypeText _ecSlv_DataTypeText(uint16_t dataType) noexcept;

// Reads the entry from the slave. When that fails, the text is the stack's oldest error, or empty without
// one.
SdoValueText _ecSlv_SdoValueText(uint32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex,
                                 uint16_t dataType) noexcept;

void _ecSlv_PrintCoeObjDict(uint32_t netId, uint16_t slave) noexcept;

} // namespace ravo
