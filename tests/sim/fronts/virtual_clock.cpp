// Ties the simulator to virtual time, before any test runs.
#include "tests/sim/capture_handle.h"
#include "tests/support/virtual_time.h"

namespace
{

using namespace ravo;

[[gnu::constructor(101)]] void TieToVirtualTime()
{
    sim::UseVirtualClock([] { return test::VirtualNow().time_since_epoch(); });
    test::SetArrivalQuery(
        [](platform::WaitHandle handle)
        { return platform::TimePoint(sim::CaptureHandle::NextArrival(static_cast<int>(handle))); });
}

} // namespace
