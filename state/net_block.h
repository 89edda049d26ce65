// Everything the engine knows about one network, in the byte layout that other processes see through the
// shared memory. Offsets, widths and spare bytes are a format: they are the same in every build.
//
// Fields that change while the network runs are Relaxed, and the three images are reached through image.h.
// The rest is written only by a bring-up. Callers take no lock against that, so code that can run beside one
// copies a table entry before it checks and uses it.
#pragma once

#include "common/bytes.h"
#include "common/relaxed.h"
#include "ravoswecatengine.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravo
{

inline constexpr int32_t kMaxNetworks = 8;
inline constexpr size_t kSlaveRecords = 200; // record 0 describes the whole network
inline constexpr size_t kImageSize = 2048;
inline constexpr size_t kMaxDioBlocks = 125;
inline constexpr size_t kMaxAioChannels = 100;
inline constexpr size_t kMaxAxes = 64;
inline constexpr size_t kMaxAxisGroups = 32;

using ProcessImage = std::array<uint8_t, kImageSize>;

struct SiiPdoEntry
{
    uint16_t index;
    uint8_t subIndex;
    uint8_t nameIdx;
    uint8_t dataType;
    uint8_t bitLen;
    uint16_t spare1;
    uint32_t byteAddr; // within the slave's own outputs or inputs
    uint16_t bit;
    uint16_t spare2;
};

// The PDOs of one direction. PDOs and their entries are numbered from 1: slot 0 is never used.
struct SiiPdoMap
{
    static constexpr size_t kPdoSlots = 8;
    static constexpr size_t kEntrySlots = 32;

    uint16_t pdoCount;
    uint16_t spare;
    std::array<uint8_t, kPdoSlots> nameIdx;
    std::array<uint16_t, kPdoSlots> pdoIndex;
    std::array<uint16_t, kPdoSlots> syncManager;
    std::array<uint16_t, kPdoSlots> bitSize;
    std::array<uint16_t, 8> smBitSize; // by sync manager
    std::array<uint8_t, kPdoSlots> entryCount;
    std::array<std::array<SiiPdoEntry, kEntrySlots>, kPdoSlots> entry;
};

// The image of one FMMU's registers.
struct SlaveFmmu
{
    static constexpr uint8_t kRead = 1;
    static constexpr uint8_t kWrite = 2;

    uint32_t logicalStart;
    uint16_t length;
    uint8_t logicalStartBit;
    uint8_t logicalEndBit;
    uint16_t physicalStart;
    uint8_t physicalStartBit;
    uint8_t type;
    uint8_t active;
    std::array<uint8_t, 3> spare;
};

// Its first 92 bytes are the public SlaveProdInfo.
struct SlaveRecord
{
    Relaxed<uint32_t> axisKind;
    Relaxed<uint16_t> alState;
    Relaxed<uint16_t> alStatusCode;
    uint16_t configAddr;
    uint16_t aliasAddr;
    uint32_t vendorId;
    uint32_t productCode;
    uint32_t revision;
    uint16_t itype;
    uint16_t dtype;
    Relaxed<uint8_t> lost;
    std::array<char, 63> name;
    uint16_t outBits;
    uint16_t spare1;
    uint32_t outBytes; // 0 for a slave with fewer than 8 bits
    uint32_t outputs;  // the low 32 bits of an address in the owning process; see NetBlock::OutputOffset
    uint16_t inBits;
    uint16_t spare2;
    uint32_t inBytes;
    uint32_t inputs;
    std::array<SlaveFmmu, 4> fmmu;
    SiiPdoMap rxMap; // its outputs
    SiiPdoMap txMap; // its inputs

    bool HasOutputs() const noexcept { return outBits != 0 || outBytes != 0; }
    bool HasInputs() const noexcept { return inBits != 0 || inBytes != 0; }
};

struct LastSdoRecord
{
    uint32_t slave;
    uint32_t index;
    uint32_t subIndex;
    int32_t size;
    int32_t error;
    std::array<uint8_t, 128> data;
};

// Consecutive digital channels of one slave, on consecutive bits of an image.
struct DioChanBlock
{
    uint16_t slave;
    uint16_t firstChan;
    uint16_t byteOffset;
    uint8_t startBit;
    uint8_t chanCount;
};

// One analog channel.
struct AioChanRec
{
    enum class DataType : uint32_t
    {
        Signed = 0,
        Unsigned = 1
    };
    enum class Scaling : uint32_t
    {
        Range = 0, // linear between minOrFactor and maxVal
        Factor = 1
    };

    uint16_t slave;
    uint16_t byteOffset;
    uint32_t layout;
    float minOrFactor;
    float maxVal;

    static constexpr uint32_t Layout(uint32_t startBit, uint32_t bitLength, DataType type = DataType::Signed,
                                     Scaling scaling = Scaling::Range) noexcept
    {
        return (startBit & 0xF) | (bitLength & 0x3F) << 4 | static_cast<uint32_t>(type) << 10 |
               static_cast<uint32_t>(scaling) << 13;
    }
    uint32_t StartBit() const noexcept { return layout & 0xF; }
    uint32_t BitLength() const noexcept { return layout >> 4 & 0x3F; }
    DataType Type() const noexcept { return DataType{layout >> 10 & 0x7}; }
    Scaling Mode() const noexcept { return Scaling{layout >> 13 & 0x7}; }
};

// Written under the motion lock.
struct NetAxisRecord
{
    static constexpr uint32_t kConfigured = 1U << 0;
    static constexpr uint32_t kBusy = 1U << 1;
    static constexpr uint32_t kMioProperty60 = 0xFU << 4;
    static constexpr uint32_t kCommandStamp = 0xFFFFU << 8;
    static constexpr uint32_t kLinkIndex = 0x1FU << 24; // signed; all ones for none

    Relaxed<uint32_t> flags;
    Relaxed<uint16_t> statusOffset;
    uint16_t spare;
    Relaxed<double> unitDist;
    Relaxed<double> unitSpeed;
};

struct NetAxisGroup
{
    uint8_t spare1;
    uint8_t count;
    uint16_t spare2;
    std::array<uint8_t, 32> axisNo;
};

struct NetBlock
{
    uint32_t reserved;
    Relaxed<uint32_t> pdoTimeoutUs;
    Relaxed<uint16_t> lastCmdIdx;
    uint16_t cmdStamp;
    Relaxed<uint32_t> slaveCount;
    std::array<SlaveRecord, kSlaveRecords> slave;
    LastSdoRecord lastSdo;
    ProcessImage inImage;
    ProcessImage outImage;
    ProcessImage statusImage;
    Relaxed<uint32_t> diBlockCount;
    Relaxed<uint32_t> doBlockCount;
    Relaxed<uint32_t> aiChanCount;
    Relaxed<uint32_t> aoChanCount;
    Relaxed<uint32_t> diChanTotal;
    Relaxed<uint32_t> doChanTotal;
    std::array<DioChanBlock, kMaxDioBlocks> diMap;
    std::array<DioChanBlock, kMaxDioBlocks> doMap;
    std::array<AioChanRec, kMaxAioChannels> aiMap;
    std::array<AioChanRec, kMaxAioChannels> aoMap;
    uint32_t spare;
    std::array<NetAxisRecord, kMaxAxes> axis;
    std::array<NetAxisGroup, kMaxAxisGroups> axisGroup;

    // Where a slave that has outputs or inputs finds them. On a very large network that is beyond the image.
    uint32_t OutputOffset(const SlaveRecord& record) const noexcept
    {
        return record.outputs - slave[0].outputs;
    }
    uint32_t InputOffset(const SlaveRecord& record) const noexcept { return record.inputs - slave[0].inputs; }
};

// The number of entries in use of a table. A stored count beyond the table's size is corrected.
inline uint32_t ClampCount(Relaxed<uint32_t>& count, size_t tableSize) noexcept
{
    const uint32_t stored = count;
    if (stored <= tableSize)
        return stored;
    count = static_cast<uint32_t>(tableSize);
    return static_cast<uint32_t>(tableSize);
}

static_assert(sizeof(SiiPdoEntry) == 16 && offsetof(SiiPdoEntry, byteAddr) == 8 &&
              offsetof(SiiPdoEntry, bit) == 12);
static_assert(sizeof(SiiPdoMap) == 4180 && offsetof(SiiPdoMap, nameIdx) == 4 &&
              offsetof(SiiPdoMap, pdoIndex) == 12 && offsetof(SiiPdoMap, syncManager) == 28 &&
              offsetof(SiiPdoMap, bitSize) == 44 && offsetof(SiiPdoMap, smBitSize) == 60 &&
              offsetof(SiiPdoMap, entryCount) == 76 && offsetof(SiiPdoMap, entry) == 84);
static_assert(sizeof(SlaveFmmu) == 16 && offsetof(SlaveFmmu, physicalStart) == 8 &&
              offsetof(SlaveFmmu, active) == 12);
static_assert(sizeof(SlaveRecord) == 8540 && offsetof(SlaveRecord, alState) == 4 &&
              offsetof(SlaveRecord, vendorId) == 12 && offsetof(SlaveRecord, lost) == 28 &&
              offsetof(SlaveRecord, outBits) == 92 && offsetof(SlaveRecord, outputs) == 100 &&
              offsetof(SlaveRecord, inBits) == 104 && offsetof(SlaveRecord, inputs) == 112 &&
              offsetof(SlaveRecord, fmmu) == 116 && offsetof(SlaveRecord, rxMap) == 180 &&
              offsetof(SlaveRecord, txMap) == 4360);
static_assert(sizeof(SlaveProdInfo) == offsetof(SlaveRecord, outBits) &&
              offsetof(SlaveProdInfo, name) == offsetof(SlaveRecord, name));
static_assert(sizeof(LastSdoRecord) == 148 && offsetof(LastSdoRecord, data) == 20);
static_assert(sizeof(DioChanBlock) == 8 && offsetof(DioChanBlock, startBit) == 6);
static_assert(sizeof(AioChanRec) == 16 && offsetof(AioChanRec, layout) == 4 &&
              offsetof(AioChanRec, maxVal) == 12);
static_assert(sizeof(NetAxisRecord) == 24 && offsetof(NetAxisRecord, statusOffset) == 4 &&
              offsetof(NetAxisRecord, unitDist) == 8);
static_assert(sizeof(NetAxisGroup) == 36 && offsetof(NetAxisGroup, axisNo) == 4);

static_assert(std::is_trivial_v<NetBlock> && sizeof(NetBlock) == 1'722'224);
static_assert(offsetof(NetBlock, pdoTimeoutUs) == 4 && offsetof(NetBlock, lastCmdIdx) == 8);
static_assert(offsetof(NetBlock, slaveCount) == 12 && offsetof(NetBlock, slave) == 16);
static_assert(offsetof(NetBlock, lastSdo) == 1'708'016 && offsetof(NetBlock, inImage) == 1'708'164);
static_assert(offsetof(NetBlock, outImage) == 1'710'212 && offsetof(NetBlock, statusImage) == 1'712'260);
static_assert(offsetof(NetBlock, diBlockCount) == 1'714'308 && offsetof(NetBlock, diChanTotal) == 1'714'324);
static_assert(offsetof(NetBlock, diMap) == 1'714'332 && offsetof(NetBlock, doMap) == 1'715'332);
static_assert(offsetof(NetBlock, aiMap) == 1'716'332 && offsetof(NetBlock, aoMap) == 1'717'932);
static_assert(offsetof(NetBlock, axis) == 1'719'536 && offsetof(NetBlock, axisGroup) == 1'721'072);

} // namespace ravo
