// The handlers of the commands that take several steps. On its first call, in the sender's thread, each
// checks what it can and queues the command; the motion task then calls it on the queued copy until it gives
// a result. Under MotionLock(), for an axis that has a drive.
#pragma once

#include "motion/command.h"

#include <cstdint>
#include <optional>

namespace ravo
{

// The command's result; none while it goes on.
using Outcome = std::optional<int32_t>;

Outcome ecmCmd_SetSvon(PciCmd& cmd, const SvonArgs& args, bool firstCall) noexcept;
Outcome ecmCmd_ResetAlm(PciCmd& cmd, const AxisArgs& args, bool firstCall) noexcept;
Outcome ecmCmd_VMoveStart(PciCmd& cmd, const JogArgs& args, bool firstCall) noexcept;
Outcome ecmCmd_MoveStart(PciCmd& cmd, const ValueArgs& args, bool firstCall) noexcept;
Outcome ecmCmd_MoveToStart(PciCmd& cmd, const ValueArgs& args, bool firstCall) noexcept;

// A queued command may end at any step. These let go of whatever it holds by then.
void ConcludeServoOn(const PciCmd& cmd) noexcept;
void ConcludeAlarmReset(const PciCmd& cmd) noexcept;
void ConcludeStart(const PciCmd& cmd) noexcept;

// Both restart the step's time.
void ecmCmd_SetStep(PciCmd& cmd, uint32_t step) noexcept;
void ecmCmd_NextStep(PciCmd& cmd) noexcept;

} // namespace ravo
