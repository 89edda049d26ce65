#include "slave/sii_pdo_map.h"

#include "slave/coe_dump.h"
#include "stack/sii.h"
#include "state/app.h"

#include <algorithm>
#include <cstdio>

namespace ravo
{
namespace
{

// The PDOs of these devices are listed in the maps, but never count as assigned.
constexpr uint32_t kPanasonicVendorId = 0x66F;
constexpr uint32_t kA5nProductCode = 0x515050A1;

// A PDO is a header followed by its entries, all records of the same size.
constexpr size_t kRecordBytes = 8;
constexpr size_t kHeaderEntryCountAt = 2;
constexpr size_t kHeaderSyncManagerAt = 3;
constexpr size_t kHeaderNameAt = 5;
constexpr size_t kEntrySubIndexAt = 2;
constexpr size_t kEntryNameAt = 3;
constexpr size_t kEntryDataTypeAt = 4;
constexpr size_t kEntryBitLengthAt = 5;

constexpr size_t kMaxPdosWalked = 63;
constexpr size_t kLastPdoSlot = SiiPdoMap::kPdoSlots - 1;
constexpr size_t kLastEntrySlot = SiiPdoMap::kEntrySlots - 1;

struct PdoHeader
{
    uint16_t index;
    uint8_t entryCount;
    uint8_t syncManager;
    uint8_t nameIdx;
};

SiiPdoMap& MapOf(SlaveRecord& record, PdoDirection direction) noexcept
{
    return direction == PdoDirection::Transmit ? record.txMap : record.rxMap;
}

NetBlock* BlockOf(uint32_t netId) noexcept
{
    return CRavoSWEcatEngineApp::GetNetBlock(static_cast<int32_t>(netId));
}

// Walks one PDO category. What the map has no room for is still printed and summed.
class PdoWalk
{
public:
    PdoWalk(uint16_t slave, PdoDirection direction, SiiPdoMap& map, uint32_t startByte,
            uint32_t startBit) noexcept
        : m_sii(ec_default_context, slave), m_slave(slave), m_receive(direction != PdoDirection::Transmit),
          m_map(map), m_startByte(startByte), m_nextBit(startBit)
    {
    }

    int32_t Run() noexcept
    {
        const size_t lengthAt = m_sii.FindCategory(m_receive ? kSiiRxPdos : kSiiTxPdos);
        if (lengthAt == 0)
            return 0;
        size_t at = lengthAt + sizeof(uint16_t);
        const size_t end = at + m_sii.Word(lengthAt) * sizeof(uint16_t);

        uint32_t bits = 0;
        for (size_t n = 1; n <= kMaxPdosWalked && at + kRecordBytes <= end; ++n)
        {
            const PdoHeader header{m_sii.Word(at), m_sii.Byte(at + kHeaderEntryCountAt),
                                   m_sii.Byte(at + kHeaderSyncManagerAt), m_sii.Byte(at + kHeaderNameAt)};
            if (m_sii.Failed())
                break;
            const uint32_t pdoBits = IsAssigned(header) ? TakeEntries(n, header, at + kRecordBytes) : 0;
            StoreHeader(n, header, pdoBits);
            bits += pdoBits;
            at += kRecordBytes * (1 + header.entryCount);
        }
        return static_cast<int32_t>(bits);
    }

private:
    // A PDO without a sync manager counts only when it continues the last one that had one.
    bool IsAssigned(const PdoHeader& header) noexcept
    {
        if (header.syncManager < kMaxSms && !HasNoPdoEntries(ec_slave_table[m_slave]))
            AssginedPdoMapIndex = header.index;
        return AssginedPdoMapIndex == header.index;
    }

    uint32_t TakeEntries(size_t n, const PdoHeader& header, size_t at) noexcept
    {
        std::printf("  SM%1d %s 0x%4.4X %s\n", header.syncManager, m_receive ? "RXPDO" : "TXPDO",
                    header.index, Name(header.nameIdx).data());
        std::printf("     addr b   index: sub bitl data_type    name\n");

        const uint32_t firstBit = m_nextBit;
        for (size_t e = 1; e <= header.entryCount; ++e, at += kRecordBytes)
        {
            const SiiPdoEntry entry = ReadEntry(at);
            if (m_sii.Failed())
                break; // without this entry's length, every later address would be wrong
            std::printf("  [0x%4.4X.%1d] 0x%4.4X:0x%2.2X 0x%2.2X %-12s %s\n", entry.byteAddr, entry.bit,
                        entry.index, entry.subIndex, entry.bitLen,
                        _ecSlv_DataTypeText(entry.dataType).c_str(), Name(entry.nameIdx).data());
            m_nextBit += entry.bitLen;
            if (n <= kLastPdoSlot && e <= kLastEntrySlot)
                m_map.entry[n][e] = entry;
        }
        return m_nextBit - firstBit;
    }

    SiiPdoEntry ReadEntry(size_t at) noexcept
    {
        SiiPdoEntry entry{};
        entry.index = m_sii.Word(at);
        entry.subIndex = m_sii.Byte(at + kEntrySubIndexAt);
        entry.nameIdx = m_sii.Byte(at + kEntryNameAt);
        entry.dataType = m_sii.Byte(at + kEntryDataTypeAt);
        entry.bitLen = m_sii.Byte(at + kEntryBitLengthAt);
        entry.byteAddr = m_startByte + m_nextBit / 8;
        entry.bit = m_nextBit % 8;
        return entry;
    }

    void StoreHeader(size_t n, const PdoHeader& header, uint32_t bits) noexcept
    {
        if (header.syncManager < kMaxSms)
            m_map.smBitSize[header.syncManager] += static_cast<uint16_t>(bits);
        if (n > kLastPdoSlot)
            return;
        m_map.pdoCount = static_cast<uint16_t>(n);
        m_map.pdoIndex[n] = header.index;
        m_map.syncManager[n] = header.syncManager;
        m_map.nameIdx[n] = header.nameIdx;
        m_map.entryCount[n] = std::min<uint8_t>(header.entryCount, kLastEntrySlot);
        m_map.bitSize[n] = static_cast<uint16_t>(bits);
    }

    EcName Name(uint8_t stringIndex) const noexcept
    {
        EcName name{};
        if (stringIndex != 0)
            ec_sii_string(name, m_slave, stringIndex);
        return name;
    }

    SiiReader m_sii;
    uint16_t m_slave;
    bool m_receive;
    SiiPdoMap& m_map;
    uint32_t m_startByte;
    uint32_t m_nextBit;
    std::optional<uint16_t> AssginedPdoMapIndex; // of the last PDO that had a sync manager
};

uint16_t ByteOf(const std::optional<SiiPdoEntry>& entry) noexcept
{
    return entry ? static_cast<uint16_t>(entry->byteAddr) : kPdoEntryNotMapped;
}

} // namespace

bool HasNoPdoEntries(const EcSlave& device) noexcept
{
    return device.vendor_id == kPanasonicVendorId || device.product_code == kA5nProductCode;
}

int32_t _ecSlv_ReadSiiPdoMap(uint32_t netId, uint16_t slave, PdoDirection direction, uint32_t startByte,
                             uint32_t startBit) noexcept
{
    NetBlock* const block = BlockOf(netId);
    if (block == nullptr)
        return RAVO_ERR_NO_BLOCK;
    if (slave >= kSlaveRecords)
        return 0;

    SiiPdoMap& map = MapOf(block->slave[slave], direction);
    map.pdoCount = 0;
    map.pdoIndex[1] = 0;
    map.smBitSize = {};
    return PdoWalk(slave, direction, map, startByte, startBit).Run();
}

bool _ecSlv_PrintSiiPdoMaps(uint32_t netId, uint16_t slave) noexcept
{
    std::printf("PDO mapping according to SII :\n");
    const int32_t outputBits = _ecSlv_ReadSiiPdoMap(netId, slave, PdoDirection::Receive, 0, 0);
    const int32_t inputBits = _ecSlv_ReadSiiPdoMap(netId, slave, PdoDirection::Transmit, 0, 0);
    return outputBits > 0 || inputBits > 0;
}

std::optional<SiiPdoEntry> FindPdoEntry(uint32_t netId, uint16_t slave, PdoDirection direction,
                                        uint16_t index, uint8_t subIndex) noexcept
{
    NetBlock* const block = BlockOf(netId);
    if (block == nullptr || slave > block->slaveCount || slave >= kSlaveRecords)
        return std::nullopt;

    const SiiPdoMap& map = MapOf(block->slave[slave], direction);
    for (size_t n = 1; n <= std::min<size_t>(map.pdoCount, kLastPdoSlot); ++n)
        for (size_t e = 1; e <= std::min<size_t>(map.entryCount[n], kLastEntrySlot); ++e)
            if (const SiiPdoEntry entry = map.entry[n][e]; entry.index == index && entry.subIndex == subIndex)
                return entry;
    return std::nullopt;
}

uint16_t _ecSlv_FindRxPdoEntry(uint32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex) noexcept
{
    return ByteOf(FindPdoEntry(netId, slave, PdoDirection::Receive, index, subIndex));
}

uint16_t _ecSlv_FindTxPdoEntry(uint32_t netId, uint16_t slave, uint16_t index, uint8_t subIndex) noexcept
{
    return ByteOf(FindPdoEntry(netId, slave, PdoDirection::Transmit, index, subIndex));
}

} // namespace ravo
