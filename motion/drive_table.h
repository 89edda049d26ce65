// The drive record of every axis: which slave carries it, where that slave's CiA 402 objects lie in the
// process images, and the offsets and wrap counts of its position. There is one table, which describes the
// network bound last. Under MotionLock().
#pragma once

#include "state/checks.h"

#include <array>
#include <cstdint>

namespace ravo
{

// Bits of the controlword and the statusword, by number.
namespace controlword
{
constexpr unsigned kSwitchOn = 0;
constexpr unsigned kEnableVoltage = 1;
constexpr unsigned kQuickStop = 2; // active low
constexpr unsigned kEnableOperation = 3;
constexpr unsigned kFaultReset = 7;
} // namespace controlword

namespace statusword
{
constexpr unsigned kReadyToSwitchOn = 0;
constexpr unsigned kSwitchedOn = 1;
constexpr unsigned kOperationEnabled = 2;
constexpr unsigned kFault = 3;
constexpr unsigned kWarning = 7;
constexpr unsigned kTargetReached = 12;
} // namespace statusword

constexpr bool HasBit(uint32_t word, unsigned bit) noexcept
{
    return (word >> bit & 1) != 0;
}

struct DriveObject
{
    uint16_t index;
    uint8_t width; // bytes
};

enum RxObject : uint8_t
{
    kRxControlword,
    kRxMode,
    kRxTargetTorque,
    kRxTargetPosition,
    kRxTargetVelocity,
    kRxProbeFunction,
    kRxMaxTorque,
    kRxMaxProfileVelocity,
    kRxMaxSpeed,
    kRxObjectCount
};

constexpr std::array<DriveObject, kRxObjectCount> AxisPdo_RxObjects{{{0x6040, 2},
                                                                     {0x6060, 1},
                                                                     {0x6071, 2},
                                                                     {0x607A, 4},
                                                                     {0x60FF, 4},
                                                                     {0x60B8, 2},
                                                                     {0x6072, 2},
                                                                     {0x607F, 4},
                                                                     {0x6080, 4}}};

enum TxObject : uint8_t
{
    kTxErrorCode,
    kTxStatusword,
    kTxModeDisplay,
    kTxPosition,
    kTxVelocity,
    kTxTorque,
    kTxProbeStatus,
    kTxProbePosition,
    kTxFollowingError,
    kTxDigitalInputs,
    kTxObjectCount
};

constexpr std::array<DriveObject, kTxObjectCount> AxisPdo_TxObjects{{{0x603F, 2},
                                                                     {0x6041, 2},
                                                                     {0x6061, 1},
                                                                     {0x6064, 4},
                                                                     {0x606C, 4},
                                                                     {0x6077, 2},
                                                                     {0x60B9, 2},
                                                                     {0x60BA, 4},
                                                                     {0x60F4, 4},
                                                                     {0x60FD, 4}}};

constexpr uint8_t kNotMapped = 0xFF;
constexpr uint16_t kNoSlave = 0x3FF;

struct CompPoint
{
    int32_t commanded;
    int32_t drive;
};

struct AxisPdoEntry
{
    struct Bits
    {
        uint8_t mode = RAVO_OPER_MODE_POSITION; // as last set, not as the drive reports it
        uint16_t slave = kNoSlave;
        int8_t direction = 0;        // of the last change of the actual position
        bool servoOnWaiting = false; // until operation is enabled, the command follows the shaft
    };

    struct Flags
    {
        bool faultWatchRequested = false;
        uint8_t state = 0;
        uint8_t alState = RAVO_AL_NONE; // as of the last cycle; commands ask AxisPdo_IsInOp
        bool faultPending = false;
        bool exchangeFailed = false; // although the slave seemed to be in OP
        bool wasEnabled = false;     // in the last cycle
        bool ownsOutputs = false;
        bool panasonic = false;
        bool alwaysOnTarget = false;
    };

    double fPosScale = 1; // counts per distance unit
    double fVelScale = 1; // counts per speed unit
    Bits nAxisBits;
    uint16_t nPosWindow = 10; // counts within which command and actual position agree
    uint16_t nOutOffset = 0;
    uint16_t nInOffset = 0;
    int32_t nOriginOffset = 0;
    int64_t nCmdOffset = 0; // 64 bits: a counter may be set to any value at any position of the drive
    int64_t nActOffset = 0;
    int32_t nRawActual = 0;
    int32_t nPrevRawActual = 0;
    int32_t nTargetWraps = 0;
    int32_t nActualWraps = 0;
    int32_t nTargTorq = 0;
    int32_t nTargVel = 0;
    uint16_t nMaxTorq = 5000;
    uint32_t nMaxSpeed = 5000;
    std::array<uint8_t, kRxObjectCount> abyRxEntry{}; // within the slave's outputs, or kNotMapped
    std::array<uint8_t, kTxObjectCount> abyTxEntry{};
    bool bCompEnable = false;
    uint16_t nCompCount = 0;
    const CompPoint* pCompPoints = nullptr; // rising in both columns; owned by whoever sets it
    Flags nDriveFlags;
    uint32_t nFaultStamp = 0;
};

inline std::array<AxisPdoEntry, kMaxAxes> AxisPdoTable;
inline bool g_AxisMapReady = false;
inline int16_t g_MaxAxisNo = -1;

inline bool AxisPdo_IsMapReady() noexcept
{
    return g_AxisMapReady;
}

inline int16_t AxisPdo_MaxAxis() noexcept
{
    return g_MaxAxisNo;
}

// The axis check: null unless the axis has a slave on this network.
inline AxisPdoEntry* AxisPdo_Find(int32_t net, uint32_t axis) noexcept
{
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    if (block == nullptr || axis >= kMaxAxes)
        return nullptr;
    const uint16_t slave = AxisPdoTable[axis].nAxisBits.slave;
    return slave < kSlaveRecords && slave <= block->slaveCount ? &AxisPdoTable[axis] : nullptr;
}

// kNoSlave where the axis check fails.
inline uint16_t AxisPdo_GetSlave(int32_t net, uint32_t axis) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? entry->nAxisBits.slave : kNoSlave;
}

} // namespace ravo
