// The abort codes of SDO services.
#pragma once

#include <cstdint>

namespace sim::sdo
{

constexpr uint32_t kToggleNotAlternated = 0x05030000;
// Inform also answers with this when a list other than that of all objects is asked for.
constexpr uint32_t kUnknownCommand = 0x05040001;
constexpr uint32_t kUnsupportedAccess = 0x06010000;
constexpr uint32_t kReadOnly = 0x06010002;
constexpr uint32_t kCountMustBeZero = 0x06010003;
constexpr uint32_t kNoCompleteAccess = 0x06010004;
constexpr uint32_t kNoSuchObject = 0x06020000;
constexpr uint32_t kWrongLength = 0x06070010;
constexpr uint32_t kTooLong = 0x06070012;
constexpr uint32_t kTooShort = 0x06070013;
// Inform gives this only if subindex 0 exists. Otherwise it reports the whole object as missing.
constexpr uint32_t kNoSuchSubindex = 0x06090011;
constexpr uint32_t kValueOutOfRange = 0x06090030;
constexpr uint32_t kWrongState = 0x08000022;

} // namespace sim::sdo
