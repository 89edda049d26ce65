// The commands that the axis exports send to the motion core: the code of each and the layout of its payload.
// Export and handler both name a command by its constant here, so the compiler holds them to one layout.
//
// Every payload opens with the axis number. Answers come back in the payload that asked for them.
#pragma once

#include "ravoswecatengine.h"

#include <cstdint>

namespace ravo
{

#pragma pack(push, 4)

struct AxisArgs
{
    uint32_t axis = 0;
};

// A unit, a distance or a position.
struct ValueArgs
{
    uint32_t axis = 0;
    double value = 0;
};

struct MioPropArgs
{
    uint16_t axis = 0;
    uint16_t propId = 0;
    int32_t value = 0;
};

struct SpeedPattArgs
{
    uint16_t axis = 0;
    uint16_t spdMode = 0;
    double vIni = 0;
    double vEnd = 0;
    double vWork = 0;
    double acc = 0;
    double dec = 0;
};

// The jerk ratio, which has a code for each direction, or the speed ratio.
struct RatioArgs
{
    uint16_t axis = 0;
    uint8_t isGet = 0;
    uint8_t unused = 0;
    float ratio = 0;
};

struct SyncEnvArgs
{
    uint16_t axis = 0;
    uint16_t syncAxis = 0;
    uint16_t syncType = 0;
    uint16_t posSyncMethod = 0;
    double syncPosition = 0;
};

struct SyncEnableArgs
{
    uint16_t axis = 0;
    uint8_t isEnable = 0;
    uint8_t isOneShot = 0;
};

struct MinTimeArgs
{
    uint16_t axis = 0;
    uint8_t isGet = 0;
    uint8_t unused = 0;
    float minAccTime = 0;
    float minDecTime = 0;
    double lowLimitVel = 0;
};

// The in-position range, or the length of a ring, which leaves `isEnable` unused.
struct RangeArgs
{
    uint16_t axis = 0;
    uint8_t isGet = 0;
    uint8_t isEnable = 0;
    double range = 0;
};

struct RingByteArgs
{
    uint16_t axis = 0;
    uint8_t isGet = 0;
    uint8_t value = 0;
};

struct OperModeArgs
{
    uint8_t axis = 0;
    uint8_t isGet = 0;
    uint8_t mode = 0;
};

struct SoftLimitArgs
{
    uint8_t axis = 0;
    uint8_t isGet = 0;
    uint8_t isEnable = 0;
    uint8_t isDecelStop = 0;
    double negLimit = 0;
    double posLimit = 0;
};

struct SvonArgs
{
    uint16_t axis = 0;
    uint8_t isOn = 0;
    uint8_t unused = 0;
};

struct JogArgs
{
    uint32_t axis = 0;
    int32_t dir = 0;
};

struct StopArgs
{
    uint8_t axis = 0;
    uint8_t stopMode = 0;
};

struct SetCountArgs
{
    uint32_t axis = 0;
    int32_t count = 0;
};

struct GetCountArgs
{
    uint16_t axis = 0;
    uint16_t type = 0;
    int32_t count = 0;
};

struct SlvEnvArgs
{
    uint32_t axis = 0;
    uint32_t masterAxis = 0;
    float posRatio = 0;
};

#pragma pack(pop)

// Whether an export leaves the command unsent for an axis that is linked to another.
enum class WhenLinked
{
    Send,
    Drop
};

template <class Args>
struct Command
{
    uint16_t code = 0;
    WhenLinked whenLinked = WhenLinked::Send;
};

constexpr Command<MioPropArgs> kCmdSetMioProp{100, WhenLinked::Drop};
constexpr Command<MioPropArgs> kCmdGetMioProp{101};
constexpr Command<SpeedPattArgs> kCmdSetSpeedPatt{102, WhenLinked::Drop};
constexpr Command<SpeedPattArgs> kCmdGetSpeedPatt{103};
constexpr Command<RatioArgs> kCmdSetJerkRatio{104, WhenLinked::Drop};
constexpr Command<RatioArgs> kCmdGetJerkRatio{105};
constexpr Command<SyncEnvArgs> kCmdSetSyncOtherEnv{108};
constexpr Command<SyncEnvArgs> kCmdGetSyncOtherEnv{109};
constexpr Command<SyncEnableArgs> kCmdSetSyncOtherEnable{110};
constexpr Command<SyncEnableArgs> kCmdGetSyncOtherEnable{111};
constexpr Command<ValueArgs> kCmdSetUnitDist{112, WhenLinked::Drop};
constexpr Command<ValueArgs> kCmdGetUnitDist{113};
constexpr Command<ValueArgs> kCmdSetUnitSpeed{114, WhenLinked::Drop};
constexpr Command<ValueArgs> kCmdGetUnitSpeed{115};
constexpr Command<RatioArgs> kCmdSpeedRatio{120, WhenLinked::Drop};
constexpr Command<MinTimeArgs> kCmdMinAccDecTime{121, WhenLinked::Drop};
constexpr Command<RangeArgs> kCmdMastInp{122};
constexpr Command<SvonArgs> kCmdSetSvon{130};
constexpr Command<AxisArgs> kCmdResetAlm{132};
constexpr Command<JogArgs> kCmdVMoveStart{160};
constexpr Command<ValueArgs> kCmdMoveStart{161, WhenLinked::Drop};
constexpr Command<ValueArgs> kCmdMoveToStart{162, WhenLinked::Drop};
constexpr Command<StopArgs> kCmdStop{166};
constexpr Command<SetCountArgs> kCmdSetCount{167};
constexpr Command<GetCountArgs> kCmdGetCount{168};
constexpr Command<SlvEnvArgs> kCmdSetSlvEnv{350};
constexpr Command<SlvEnvArgs> kCmdGetSlvEnv{351};
constexpr Command<AxisArgs> kCmdStartSlv{352};
constexpr Command<AxisArgs> kCmdStopSlv{353};
constexpr Command<RingByteArgs> kCmdRingEnable{680};
constexpr Command<RangeArgs> kCmdRingPosRange{681};
constexpr Command<RingByteArgs> kCmdRingDirMode{682};
constexpr Command<OperModeArgs> kCmdOperMode{690, WhenLinked::Drop};
constexpr Command<SoftLimitArgs> kCmdSoftLimit{697};

// Codes from here on are refused.
constexpr uint16_t kCmdCodeLimit = 1022;

// Whether the command starts a jog or a move.
constexpr bool IsStartCode(uint16_t code) noexcept
{
    return code == kCmdVMoveStart.code || code == kCmdMoveStart.code || code == kCmdMoveToStart.code;
}

constexpr bool HasKnownSelectors(const SyncEnvArgs& args) noexcept
{
    return args.syncType <= RAVO_SYNC_POSITION && args.posSyncMethod <= RAVO_SYNC_POS_FALLING;
}

static_assert(sizeof(AxisArgs) == 4 && sizeof(ValueArgs) == 12 && sizeof(MioPropArgs) == 8);
static_assert(sizeof(SpeedPattArgs) == 44 && sizeof(RatioArgs) == 8 && sizeof(SyncEnvArgs) == 16);
static_assert(sizeof(SyncEnableArgs) == 4 && sizeof(MinTimeArgs) == 20 && sizeof(RangeArgs) == 12);
static_assert(sizeof(RingByteArgs) == 4 && sizeof(OperModeArgs) == 3 && sizeof(SoftLimitArgs) == 20);
static_assert(sizeof(SvonArgs) == 4 && sizeof(JogArgs) == 8 && sizeof(StopArgs) == 2);
static_assert(sizeof(SetCountArgs) == 8 && sizeof(GetCountArgs) == 8 && sizeof(SlvEnvArgs) == 12);

} // namespace ravo
