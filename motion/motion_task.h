// The life of the motion core. The bring-up starts it for its network, and the next scan or the unload stops
// it. In between the motion task, a thread that sleeps while it has no work, steps the queued commands.
//
// Both calls are made under the engine's lock, so never two at once.
#pragma once

#include <cstdint>

namespace ravo
{

// Finds the drives among the slaves, binds them to axes and starts the motion task: on return every axis call
// works. Needs the slave records built and the cycle running, and the mirror held off, since it writes
// `axisKind`. False when the task could not be started; the network then has no axes.
bool StartMotion(int32_t netId) noexcept;

// Ends the task, empties the queue, stops every axis and takes the axes away from the application. Calls that
// wait for a motion return an error. Harmless when nothing was started, and while the cycle still runs.
void StopMotion() noexcept;

} // namespace ravo
