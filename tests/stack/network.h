// A master with a context of its own, cabled to a simulated segment.
#pragma once

#include "stack/al_state.h"
#include "stack/config.h"
#include "stack/datagram.h"
#include "stack/mapping.h"
#include "stack/process_data.h"
#include "tests/sim/sim.h"
#include "tests/support/virtual_time.h"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

namespace ravo::test
{

using namespace std::chrono_literals;

struct Network
{
    // Opens the port.
    explicit Network(const std::vector<sim::Device>& devices) : segment(devices)
    {
        EXPECT_TRUE(ec_init(ctx, "sim0"));
    }

    // The steps of a bring-up. Each includes those before it and says whether all slaves got there.
    [[nodiscard]] bool ToPreOp(bool useTable = false)
    {
        return ec_config_init(ctx, useTable) == static_cast<int32_t>(segment.Size()) && AllReach(sim::kPreOp);
    }

    [[nodiscard]] bool ToSafeOp(bool useTable = false)
    {
        return ToPreOp(useTable) && ec_config_map_group(ctx, map, 0) >= 0 && AllReach(sim::kSafeOp);
    }

    [[nodiscard]] bool ToOp(bool useTable = false)
    {
        if (!ToSafeOp(useTable))
            return false;
        Cycle(); // slaves want outputs before they go to OP
        ec_request_state(ctx, 0, sim::kOp);
        return AllReach(sim::kOp);
    }

    [[nodiscard]] bool AllReach(uint16_t state)
    {
        return ec_wait_state(ctx, 0, state, 2'000'000) == state && ec_read_all_states(ctx) == state;
    }

    int32_t Cycle(int32_t timeout = 2'000)
    {
        ec_send_processdata(ctx);
        return ec_receive_processdata(ctx, timeout);
    }

    size_t BusyIndexes() const { return 16 - std::ranges::count(port.side.rx_state, EcBufState::Empty); }

    sim::Segment segment;
    sim::Adapter adapter{"sim0", segment};
    std::vector<uint8_t> map = std::vector<uint8_t>(4096);
    std::unique_ptr<EcContext> storage = std::make_unique<EcContext>();
    EcContext& ctx = *storage;
    EcNicPort& port = ctx.port;
};

// What an action prints.
template <class Action>
std::string Printed(Action action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// The virtual time that it takes.
template <class Action>
platform::Duration Timed(Action action)
{
    const platform::TimePoint start = VirtualNow();
    action();
    return VirtualNow() - start;
}

} // namespace ravo::test
