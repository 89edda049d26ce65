// From a command's code to its handler. Under MotionLock().
#pragma once

#include "motion/command.h"

namespace ravo
{

// Runs the handler once: with `firstCall` on the sender's record, without it on a queued copy. What it
// changed shows in the status image on return. A code without a handler leaves the command not done. False
// only for a code of kCmdCodeLimit or more.
bool ecmCmdQ_Dispatch(PciCmd& cmd, bool firstCall) noexcept;

// Once for every queued command, however it ended: done, failed, timed out or taken back.
void ecmCmdQ_Conclude(const PciCmd& cmd) noexcept;

} // namespace ravo
