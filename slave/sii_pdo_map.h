// Which objects a slave's SII maps into its process data, and where. The bring-up reads the maps into the
// slave's record of the network block, listing them on the console, unless the slave's CoE objects gave the
// mapping in force (see coe_pdo_map.h); afterwards anyone may look objects up in either. Addresses count from
// the first byte of the slave's own outputs (receive PDOs) or inputs (transmit PDOs).
#pragma once

#include "stack/context.h"
#include "state/net_block.h"

#include <cstdint>
#include <optional>

namespace ravo
{

enum class PdoDirection : uint8_t
{
    Transmit = 0, // the slave's inputs
    Receive = 1   // the slave's outputs
};

constexpr uint16_t kPdoEntryNotMapped = 0xFFFF;

// The devices whose PDOs the maps list, but whose objects they never give.
bool HasNoPdoEntries(const EcSlave& device) noexcept;

// Gives the bits of all assigned PDOs, also of those that the map has no room for, or a negative error code
// when the network has no block. Only for the bring-up, since it writes the record without a lock.
int32_t _ecSlv_ReadSiiPdoMap(uint32_t netId, uint16_t slave, PdoDirection direction, uint32_t startByte,
                             uint32_t startBit) noexcept;

// Reads both directions. True when either has any bits.
bool _ecSlv_PrintSiiPdoMaps(uint32_t netId, uint16_t slave) noexcept;

// The first entry that maps the object.
std::optional<SiiPdoEntry> FindPdoEntry(uint32_t netId, uint16_t slave, PdoDirection direction,
                                        uint16_t index, uint8_t subIndex) noexcept;

// The byte in which the object starts, or kPdoEntryNotMapped.
uint16_t _ecSlv_FindRxPdoEntry(uint32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex) noexcept;
uint16_t _ecSlv_FindTxPdoEntry(uint32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex) noexcept;

} // namespace ravo
