#include "slave/coe_pdo_map.h"

#include "slave/sii_pdo_map.h"
#include "state/app.h"

#include <algorithm>
#include <cstdio>

namespace ravo
{
namespace
{

static_assert(kMaxMappedPdos == SiiPdoMap::kPdoSlots - 1 && kMaxMappedEntries == SiiPdoMap::kEntrySlots - 1,
              "the maps number PDOs and entries from 1");

struct Side
{
    const char* name;
    uint8_t smType;
    const EcMappedPdos EcCoeMapping::*pdos;
    SiiPdoMap SlaveRecord::*map;
};

constexpr Side kReceive{"RXPDO", kSmOutputs, &EcCoeMapping::outputs, &SlaveRecord::rxMap};
constexpr Side kTransmit{"TXPDO", kSmInputs, &EcCoeMapping::inputs, &SlaveRecord::txMap};

uint32_t Fill(SiiPdoMap& map, const EcSlave& device, const EcCoeMapping& mapping, const Side& side) noexcept
{
    map = {};
    uint32_t bits = 0;
    // The next free bit of each sync manager, within the slave's own data of its direction: each begins
    // behind the last one of its direction.
    std::array<uint32_t, kMaxSms> next{};
    uint32_t bytes = 0;
    for (size_t sm = 0; sm < kMaxSms; ++sm)
    {
        if (device.sm_type[sm] != side.smType)
            continue;
        map.smBitSize[sm] = static_cast<uint16_t>(std::min<uint32_t>(mapping.sm_bits[sm], UINT16_MAX));
        bits += mapping.sm_bits[sm];
        next[sm] = 8 * bytes;
        bytes += SmLengthFor(mapping.sm_bits[sm]);
    }

    const EcMappedPdos& pdos = mapping.*side.pdos;
    for (size_t p = 0; p < pdos.count; ++p)
    {
        const EcMappedPdo& pdo = pdos.pdos[p];
        const size_t n = p + 1;
        map.pdoCount = static_cast<uint16_t>(n);
        map.pdoIndex[n] = pdo.index;
        map.syncManager[n] = pdo.sync_manager;
        map.bitSize[n] = static_cast<uint16_t>(std::min<uint32_t>(pdo.bits, UINT16_MAX));
        uint32_t& free = next[pdo.sync_manager % kMaxSms];
        const uint32_t first = free;
        free += pdo.bits; // also past the entries that the map has no room for
        if (HasNoPdoEntries(device))
            continue;

        map.entryCount[n] = std::min<uint8_t>(pdo.entry_count, kMaxMappedEntries);
        std::printf("  SM%1d %s 0x%4.4X\n", pdo.sync_manager, side.name, pdo.index);
        std::printf("     addr b   index: sub bitl\n");
        uint32_t at = first;
        for (size_t e = 1; e <= map.entryCount[n]; ++e)
        {
            const uint32_t value = pdo.entries[e - 1];
            SiiPdoEntry& entry = map.entry[n][e];
            entry.index = EcCoeMapping::IndexOf(value);
            entry.subIndex = EcCoeMapping::SubindexOf(value);
            entry.bitLen = EcCoeMapping::BitsOf(value);
            entry.byteAddr = at / 8;
            entry.bit = static_cast<uint16_t>(at % 8);
            std::printf("  [0x%4.4X.%1d] 0x%4.4X:0x%2.2X 0x%2.2X\n", entry.byteAddr, entry.bit, entry.index,
                        entry.subIndex, entry.bitLen);
            at += entry.bitLen;
        }
    }
    return bits;
}

} // namespace

bool PrintCoePdoMaps(uint32_t netId, uint16_t slave, const EcCoeMapping& mapping) noexcept
{
    NetBlock* const block = CRavoSWEcatEngineApp::GetNetBlock(static_cast<int32_t>(netId));
    if (block == nullptr || slave == 0 || slave >= kSlaveRecords)
        return false;

    std::printf("PDO mapping according to CoE :\n");
    const EcSlave& device = ec_slave_table[slave];
    bool any = false;
    for (const Side& side : {kReceive, kTransmit})
        any = Fill(block->slave[slave].*side.map, device, mapping, side) > 0 || any;
    return any;
}

} // namespace ravo
