// How much processor time the calling thread has used, for tests that show that a wait sleeps rather than
// spins. Unlike a clock's time, a busy machine does not make it longer.
#pragma once

#include "platform/clock.h"

namespace ravo::test
{

platform::Duration ThreadProcessorTime() noexcept;

} // namespace ravo::test
