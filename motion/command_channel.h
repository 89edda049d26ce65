// The way of a command from an axis export to its handler: the sender builds the record, marks the axes that
// are about to move as busy, numbers the command and runs its first call, all in the caller's thread.
#pragma once

#include "common/result.h"
#include "motion/command.h"

#include <cstdint>

namespace ravo
{

// Gives the command's index, 1 to 65535, or the error of its first call; what becomes of a queued command
// later shows only in the axis's status. Answers come back in `payload`. Takes MotionLock().
Result<uint32_t> _ecNet_SendCmd(int32_t net, uint16_t callerValue, uint16_t code, Bytes payload,
                                uint16_t timeoutMs = kCmdTimeoutMs) noexcept;

// The rest is used under MotionLock().

void ecmCmdQ_Submit(PciCmd& cmd) noexcept;

// Sets or clears the busy marks of the axes that the command names. Both give RAVO_OK or an error code.
int32_t _ecNet_UpdateCmdBusy(const PciCmd& cmd) noexcept;
int32_t _ecmSx_MarkMoveCmdBusy(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
