// The watch thread. Twice a second it prints what the stack and the cycle have to report and refreshes the
// block's AL states. When the working counter of a network in OP falls short, or one read of all AL states
// shows a slave out of OP, it finds out which slaves have dropped out and, with ENGINE_MODE_AUTO_RECOVER,
// takes each one step on its way back.
#pragma once

namespace ravo
{

// Both need the engine lock. There is one thread, however often it is started.
bool StartWatchThread() noexcept;
void StopWatchThread() noexcept;

} // namespace ravo
