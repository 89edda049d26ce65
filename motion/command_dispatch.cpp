#include "motion/command_dispatch.h"

#include "motion/command_handlers.h"
#include "motion/command_sequences.h"
#include "motion/drive_table.h"
#include "motion/status_image.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace ravo
{
namespace
{

struct Handler
{
    uint16_t code;
    void (*run)(PciCmd& cmd, bool firstCall);
    void (*conclude)(const PciCmd& cmd);
};

// What all handlers share: the payload in its own type, the axis check, the answer and the completion.
template <class Args, auto Body>
void Run(PciCmd& cmd, bool firstCall)
{
    const int32_t net = cmd.Head.nNetId;
    Args args = cmd.Read<Args>();
    if (AxisPdo_Find(net, args.axis) == nullptr)
    {
        ecmCmdQ_Complete(cmd, true, RAVO_ERR_NO_DRIVE);
        return;
    }

    if constexpr (std::is_invocable_v<decltype(Body), int32_t, Args&>)
    {
        ecmCmdQ_Complete(cmd, true, Body(net, args));
        CopyBytes(cmd.CmdArg, BytesOf(args));
    }
    else if (const Outcome outcome = Body(cmd, args, firstCall))
    {
        ecmCmdQ_Complete(cmd, true, *outcome);
    }
    _ecmSx_RefreshStatus(net, args.axis);
}

template <auto Body, class Args>
constexpr Handler Serve(Command<Args> command, void (*conclude)(const PciCmd&) = nullptr)
{
    return {command.code, Run<Args, Body>, conclude};
}

constexpr std::array kHandlers{
    Serve<ecmCmd_SetMioProp>(kCmdSetMioProp),
    Serve<ecmCmd_GetMioProp>(kCmdGetMioProp),
    Serve<ecmCmd_SetSpeedPatt>(kCmdSetSpeedPatt),
    Serve<ecmCmd_GetSpeedPatt>(kCmdGetSpeedPatt),
    Serve<ecmCmd_SetJerkRatio>(kCmdSetJerkRatio),
    Serve<ecmCmd_GetJerkRatio>(kCmdGetJerkRatio),
    Serve<ecmCmd_SetSyncOtherEnv>(kCmdSetSyncOtherEnv),
    Serve<ecmCmd_GetSyncOtherEnv>(kCmdGetSyncOtherEnv),
    Serve<ecmCmd_SetSyncOtherEnable>(kCmdSetSyncOtherEnable),
    Serve<ecmCmd_GetSyncOtherEnable>(kCmdGetSyncOtherEnable),
    Serve<ecmCmd_SetUnitDist>(kCmdSetUnitDist),
    Serve<ecmCmd_GetUnitDist>(kCmdGetUnitDist),
    Serve<ecmCmd_SetUnitSpeed>(kCmdSetUnitSpeed),
    Serve<ecmCmd_GetUnitSpeed>(kCmdGetUnitSpeed),
    Serve<ecmCmd_SpeedRatio>(kCmdSpeedRatio),
    Serve<ecmCmd_MinAccDecTime>(kCmdMinAccDecTime),
    Serve<ecmCmd_MastInp>(kCmdMastInp),
    Serve<ecmCmd_SetSvon>(kCmdSetSvon, ConcludeServoOn),
    Serve<ecmCmd_ResetAlm>(kCmdResetAlm, ConcludeAlarmReset),
    Serve<ecmCmd_VMoveStart>(kCmdVMoveStart, ConcludeStart),
    Serve<ecmCmd_MoveStart>(kCmdMoveStart, ConcludeStart),
    Serve<ecmCmd_MoveToStart>(kCmdMoveToStart, ConcludeStart),
    Serve<ecmCmd_Stop>(kCmdStop),
    Serve<ecmCmd_SetCount>(kCmdSetCount),
    Serve<ecmCmd_GetCount>(kCmdGetCount),
    Serve<ecmCmd_SetSlvEnv>(kCmdSetSlvEnv),
    Serve<ecmCmd_GetSlvEnv>(kCmdGetSlvEnv),
    Serve<ecmCmd_StartSlv>(kCmdStartSlv),
    Serve<ecmCmd_StopSlv>(kCmdStopSlv),
    Serve<ecmCmd_RingEnable>(kCmdRingEnable),
    Serve<ecmCmd_RingPosRange>(kCmdRingPosRange),
    Serve<ecmCmd_RingDirMode>(kCmdRingDirMode),
    Serve<ecmCmd_OperMode>(kCmdOperMode),
    Serve<ecmCmd_SoftLimit>(kCmdSoftLimit),
};

const Handler* FindHandler(uint16_t code)
{
    const auto found = std::find_if(kHandlers.begin(), kHandlers.end(),
                                    [code](const Handler& handler) { return handler.code == code; });
    return found != kHandlers.end() ? &*found : nullptr;
}

} // namespace

bool ecmCmdQ_Dispatch(PciCmd& cmd, bool firstCall) noexcept
{
    const Handler* handler = FindHandler(cmd.Head.nCode);
    if (handler != nullptr && !cmd.IsDone())
        handler->run(cmd, firstCall);
    return cmd.Head.nCode < kCmdCodeLimit;
}

void ecmCmdQ_Conclude(const PciCmd& cmd) noexcept
{
    const Handler* handler = FindHandler(cmd.Head.nCode);
    if (handler != nullptr && handler->conclude != nullptr &&
        AxisPdo_Find(cmd.Head.nNetId, cmd.Axis()) != nullptr)
        handler->conclude(cmd);
}

} // namespace ravo
