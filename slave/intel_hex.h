// Intel HEX texts with 16-bit addresses, to and from memory.
#pragma once

#include "slave/eeprom_image.h"

#include <string>
#include <string_view>
#include <variant>

namespace ravo
{

enum class HexFault
{
    Format,  // a line that is no record, or an extended address other than 0
    Checksum // or a data record that is cut short
};

// Takes either line end, and records in any order, also behind the end record. Other records than data and
// extended addresses are passed over. The image may be empty.
std::variant<EepromImage, HexFault> ParseIntelHex(std::string_view text);

// Records of 32 bytes from address 0, then the end record, with CR LF line ends. For up to 64 KiB.
std::string FormatIntelHex(ConstBytes image);

} // namespace ravo
