// The queue of commands that take more than one step: servo on, an alarm reset, and the starts of jogs and
// moves. A handler puts a copy of its command here, and the motion task pumps the queue until the handler
// completes that copy or its time is up. Under MotionLock().
#pragma once

#include "motion/command.h"
#include "platform/sync.h"

#include <cstdint>
#include <optional>

namespace ravo
{

// Appends a copy, whose time-out counts from now. Null without memory, or when `payload` is shorter than the
// head says.
PciCmd* ecmCmdQ_Enqueue(const CmdHead& head, ConstBytes payload) noexcept;

inline PciCmd* ecmCmdQ_Defer(const PciCmd& cmd) noexcept
{
    return ecmCmdQ_Enqueue(cmd.Head, cmd.CmdArg);
}

// Queues a command of the core's own. It has no first call, and no index that an application could ask for.
bool ecmCmdQ_PostInternal(int32_t net, uint16_t callerValue, uint16_t code, ConstBytes payload, bool keep,
                          uint16_t timeoutMs) noexcept;

// False for an axis without a drive.
bool ecmCmdQ_PostAlarmReset(int32_t net, uint32_t axis) noexcept;

// One step of one command, or its time-out; and one round of that over the whole queue.
void ecmCmdQ_ExecOrTimeout(PciCmd& cmd) noexcept;
void ecmCmdQ_Pump() noexcept;

// Takes back the unfinished commands of an axis whose code passes the test; each has failed with `error`.
void ecmCmdQ_Cancel(uint32_t axis, bool (*hasCode)(uint16_t code), int32_t error) noexcept;

// Takes back every command, as the network stops serving axes: each unfinished one has failed with
// RAVO_ERR_DRIVE_NOT_IN_OP.
void ecmCmdQ_Clear() noexcept;

// Frees a queued copy.
void ecmCmdQ_Remove(const PciCmd& cmd) noexcept;

// What became of the command to which the sender gave this index: nothing yet while it is queued, else the
// error with which the queue saw it end or was taken back. RAVO_OK also for a command that was done at once,
// since the sender reported that one, and for one whose failure lies too many failures back to be remembered.
std::optional<int32_t> ecmCmdQ_OutcomeOf(int32_t net, uint32_t cmdIdx) noexcept;

// The sender gives the index to a new command, so the failure of an older one with it is forgotten.
void ecmCmdQ_ForgetIndex(int32_t net, uint32_t cmdIdx) noexcept;

bool ecmCmdQ_HasWork() noexcept;

// The event to signal when a command is queued; null for none.
void ecmCmdQ_SetWakeup(platform::Event* wakeup) noexcept;

} // namespace ravo
