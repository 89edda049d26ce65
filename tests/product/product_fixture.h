// The shipped library in real time, on the demo segment as network 0.
#pragma once

#include "ravoswecatengine.h"
#include "tests/sim/sim.h"

#include <gmock/gmock.h>

#include <thread>

namespace ravo::test
{

// Has no limit, since the machine may stall for any time: what never comes ends in the test's time-out.
template <class Condition>
void Await(Condition holds)
{
    while (!holds())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ProductTest : public testing::Test
{
protected:
    ~ProductTest() override { ecGn_UnloadDevices(nullptr); }

    void Start(uint16_t mode)
    {
        ecGn_SetEngineMode(mode, nullptr);
        ASSERT_EQ(ecGn_LoadDevices(&err), 1);
        ASSERT_EQ(ecNet_ScanSlaves(0, &err), 6);
        ASSERT_EQ(err, 0);
    }

    sim::Segment segment{sim::DemoDevices()};
    sim::Adapter adapter{"sim0", segment};
    int32_t err = 1;
};

} // namespace ravo::test
