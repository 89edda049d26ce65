// The motion core's two records per axis and network: the parameters that the application sets, and the state
// that starts, stops and the executor drive. Positions and speeds are in the axis's user units.
//
// Like all of the core they are used under MotionLock(), with a network from 0 to 7 and an axis below 64.
#pragma once

#include "common/result.h"
#include "motion/section_list.h"
#include "motion/speed_pattern.h"
#include "state/net_block.h"

#include <array>
#include <cstdint>
#include <span>

namespace ravo
{

// The machine-I/O properties: how an axis answers its switches and its drive.
struct MioFlags
{
    bool decelOnLimit = false;
    bool decelOnSoftLimit = false;
    bool decelOnFault = false;
    bool waitInPosition = false; // for the drive's signal, after a move
    bool waitPosError = false;   // for the position error to come within InpRange; overrides the signal
    bool ignoreServoOff = false;
    bool autoAlarmReset = true;
    bool ignoreNegLimit = false;
    bool ignorePosLimit = false;
    uint8_t negLimitInput = 0; // 0: the drive's own limit input; 1 to 7: one of its general inputs
    uint8_t posLimitInput = 0;
};

enum class SensorSource : uint8_t
{
    InputImage = 0,
    TouchProbe = 1,
    None = 2
};

// A sensor whose rising edge ends a motion.
struct SensorConfig
{
    bool enabled = false;
    bool positionStop = false; // stop fSensOffset behind the place of the edge; else just decelerate
    SensorSource source = SensorSource::InputImage;
    uint16_t inputByte = 0;
    uint8_t inputBit = 0;
    uint8_t probeSelect = 0; // 0: the probe's falling-edge bit; else its rising-edge bit
};

// Kept for a homing procedure; the core has none.
struct HomeParam
{
    uint16_t mode = 0;
    double speed = 0;
    double offset = 0;
    uint16_t option = 0;
};

struct AxisParam
{
    SpdPatt Patt{0, 100'000, 0, 400'000, 400'000, 0.34F, RAVO_SPEED_S_CURVE};
    float fSpeedRatio = 1; // of VWork, at every start
    float MinAccTime = 0.02F;
    float MinDecTime = 0.02F;
    uint32_t LowLimitVel = 1000; // counts per second up to which the minimum times do not apply
    double InpRange = 1;
    int32_t nInpWaitMs = 5000; // counted from the start of the move
    MioFlags nMioFlags;
    int8_t nHomeDir = 0;
    uint8_t nRingEnable = 0;
    uint8_t nRingDirMode = RAVO_RING_SHORTER;
    double fRingRange = 100'000;
    HomeParam Home;
    double NegLimit = -1e12F;
    double PosLimit = 1e13F;
    uint16_t nSwlEnable = 0;
    double SyncPosition = 0;
    uint16_t SyncAxis = 0; // 1 for axis 0
    uint8_t SyncType = RAVO_SYNC_MOVING;
    uint8_t PosSyncMethod = RAVO_SYNC_POS_ABOVE;
    uint8_t IsEnable = 0;
    uint8_t IsOneShot = 0;
    uint8_t nPostMoveState = 0;
    SensorConfig nSensCfg;
    uint32_t nSensFilterMs = 0;
    double fSensOffset = 0;
};

// A jog or a move.
struct AxisMot
{
    struct Flags
    {
        bool active = false;
        bool done = true; // also before its first step
        bool absolute = false;
    };

    double fDecelDist = 0; // of the final deceleration
    double fMoveVal = 0;   // the distance, or the target of an absolute move
    double fStartPos = 0;
    double fEndPos = 0;
    ProfSectList Sects;
    SpdPatt Patt;
    bool nIsPosMove = false;
    Flags nFlags;
};

// What moves an axis.
enum class AxisMode : int8_t
{
    Idle = 0,
    ListedProfile = 1,
    Profile = 2, // a jog or a move
    GroupMember = 3,
    Follower = 4,
    Held = 5,
    TorqueIdle = 20,
    TorqueRun = 21
};

enum class SensorState : uint8_t
{
    Idle,
    Filtering,
    Triggered
};

struct MotionFlags
{
    uint8_t stopMode = 0;
    bool stopping = false;     // a decelerating stop runs
    bool standstill = true;    // the resting position has been written as the target
    bool inpWait = false;      // the in-position wait is armed
    bool startPending = false; // the job has not made its first step; of a follower: it holds
    bool syncWait = false;
    bool redefining = false; // the executor leaves the axis alone
    bool reportHeld = false; // at rest the status block shows RAVO_STATE_HELD
    SensorState sensorState = SensorState::Idle;
    bool sensorLevel = false; // at the last look
};

struct HomingFlags
{
    bool homing = false;
    bool flag9 = false; // shown as these bits of the status block's flags
    bool flag15 = false;
};

struct PostMoveFlags
{
    bool reached = false;
    bool forced = false;
};

struct AxisState
{
    double fCmdPos = 0;
    double fPrevCmdPos = 0; // of the cycle before
    double fCmdVel = 0;
    double fLastTarget = 0;
    double fPeakFactor = 0.95F;
    uint8_t nAxisNo = 0;
    int8_t nDir = 1; // of the last cycle's step: +1, -1 or 0
    AxisMode nMode = AxisMode::Idle;
    int8_t nGroupNo = 0;
    int8_t nInterpNo = -1;
    uint16_t nPrevMotState = RAVO_STATE_STOP;
    uint16_t nMotState = RAVO_STATE_STOP;
    uint32_t nSensFilterCnt = 0;
    uint32_t nRingIn = 0;
    uint32_t nRingOut = 0;
    uint32_t nInpStamp = 0;
    int32_t nStopReason = RAVO_OK;
    int32_t nLastCmdErr = RAVO_OK;
    uint32_t nQueuedStarts = 0; // accepted, and not yet run by the motion task
    uint32_t nMaster = 0;
    float fGearRatio = 1;
    AxisMot* pActiveMot = nullptr; // Mot[0], once the axis is initialised
    std::array<AxisMot, 2> Mot;
    HomingFlags nStateFlags;
    PostMoveFlags nPostMoveFlags;
    uint8_t nTrqFlag = 0;
    MotionFlags nMotFlags;
};

// Axes that move together. The core reports their states and errors, but forms no group itself.
struct InterpGroup
{
    static constexpr uint8_t kLedByMember = 1; // the type whose job is that of `leadAxis`

    uint8_t type = 0;
    bool active = false;
    bool extendedMembers = false;
    bool continuous = false; // the jobs of its slot's axes stay active at their end
    int32_t error = RAVO_OK;
    uint8_t memberCount = 0;
    std::array<uint8_t, kMaxAxes> members{};
    int8_t leadAxis = -1;
    AxisMot job; // of the other types
};

struct NetAxes
{
    std::array<AxisParam, kMaxAxes> param;
    std::array<AxisState, kMaxAxes> state;
    std::array<InterpGroup, kMaxAxisGroups> group;
};

extern std::array<NetAxes, kMaxNetworks>& g_NetAxes;

inline AxisParam& ecmAx_GetParam(int32_t net, uint32_t axis) noexcept
{
    return g_NetAxes[net].param[axis];
}

inline AxisState& ecmAx_GetState(int32_t net, uint32_t axis) noexcept
{
    return g_NetAxes[net].state[axis];
}

inline AxisMot* ecmAx_GetActiveMot(int32_t net, uint32_t axis) noexcept
{
    return ecmAx_GetState(net, axis).pActiveMot;
}

// Null for a number that is no group's.
inline InterpGroup* ecmMot_GetGroup(int32_t net, int group) noexcept
{
    return group >= 0 && group < static_cast<int>(kMaxAxisGroups) ? &g_NetAxes[net].group[group] : nullptr;
}

// The axes that have a drive, in rising order, of the network initialised last.
inline std::array<uint16_t, kMaxAxes> g_ActiveAxisList{};
inline size_t g_ActiveAxisCount = 0;

inline std::span<const uint16_t> ActiveAxes() noexcept
{
    return {g_ActiveAxisList.data(), g_ActiveAxisCount};
}

inline bool g_MotCoreReady = false;  // the executor runs only while it is set
inline bool g_MotUpdateBusy = false; // the executor is running, so nothing may be allocated or freed

// Gives every axis its defaults, frees what its jobs held, and lets the executor run. After AxisPdo_BuildMap.
void ecmMot_InitNet(int32_t net) noexcept;
void ecmMot_InitAxis(int32_t net, uint32_t axis) noexcept;
void ecmMot_BuildAxisList(int32_t net) noexcept;

// `id` is one of RAVO_MIO_. Setting any other changes nothing; getting it gives RAVO_ERR_PARAMETER.
void ecmAx_SetMioProp(int32_t net, uint32_t axis, uint16_t id, uint32_t value) noexcept;
Result<uint32_t> ecmAx_GetMioProp(int32_t net, uint32_t axis, uint16_t id) noexcept;

struct SoftLimit
{
    uint16_t enable;
    double neg;
    double pos;
};

// RAVO_ERR_PARAMETER when the negative limit lies above the positive one.
int32_t ecmAx_SetSoftLimit(int32_t net, uint32_t axis, const SoftLimit& limit) noexcept;
SoftLimit ecmAx_GetSoftLimit(int32_t net, uint32_t axis) noexcept;

// A mode other than 0 or 1 leaves the mode as it is.
void ecmAx_SetHomeParam(int32_t net, uint32_t axis, const HomeParam& home) noexcept;
HomeParam ecmAx_GetHomeParam(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
