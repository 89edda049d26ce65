/*
 * Checks the distributed clocks of simulated networks: the delays that ec_dc_configure measures,
 * the system time carried by the process data, and the start of the sync pulses. Node and Tree
 * describe the wiring, and ExpectTrueDelays compares the result with the delays the simulated
 * segment knows. A network has to be brought up before its clocks are configured, because the
 * measurement uses the slaves and station addresses of the scan.
 */
#include "stack/dc.h"
#include "tests/stack/network.h"

namespace ravo::test
{
namespace
{

using testing::ElementsAre;

// The parent is a slave number counted from 1 and the port is the one on the parent. Devices have
// to be listed in the order the frame visits them: port 3, then 1, then 2.
sim::Device Node(size_t parent, int port, int cableNs, bool clock = true)
{
    sim::Device device = sim::Coupler().WithParent(parent, port).WithCable(sim::Nanos(cableNs));
    device.hasDc = clock;
    return device;
}

void ExpectTrueDelays(Network& net, size_t reference = 1)
{
    for (size_t slave = reference; slave <= net.segment.Size(); ++slave)
    {
        if (!net.ctx.slaves[slave].dc_supported)
            continue;
        // Delays count from the reference clock, not from the master, so the reference itself has
        // 0. The record and the slave's register must agree.
        const auto expected = (net.segment.DelayTo(slave) - net.segment.DelayTo(reference)).count();
        EXPECT_EQ(net.ctx.slaves[slave].prop_delay, expected) << slave;
        EXPECT_EQ(net.segment[slave].Register<int32_t>(0x0928), expected) << slave;
    }
}

//  1 - 2 -+- port 3: 3 - 4
//         +- port 1: 5 -+- port 3: 6
//         |             +- port 1: 7
//         +- port 2: 8 - 9
std::vector<sim::Device> Tree()
{
    // No two cables have the same delay, so a cable credited to the wrong branch changes the
    // result.
    return {sim::Coupler(), Node(1, 1, 110), Node(2, 3, 230),  Node(3, 1, 50), Node(2, 1, 470),
            Node(5, 3, 90), Node(5, 1, 310), Node(2, 2, 1000), Node(8, 1, 70)};
}

TEST(Dc, ABranchedSegmentGetsTheDelaysOfItsCables)
{
    Network net(Tree());
    ASSERT_TRUE(net.ToPreOp());
    ASSERT_TRUE(ec_dc_configure(net.ctx));
    ExpectTrueDelays(net);

    std::vector<int> parents, ports;
    for (size_t slave = 2; slave <= 9; ++slave)
    {
        parents.push_back(net.ctx.slaves[slave].parent);
        ports.push_back(net.ctx.slaves[slave].parent_port);
    }
    EXPECT_THAT(parents, ElementsAre(1, 2, 3, 2, 5, 5, 2, 8));
    EXPECT_THAT(ports, ElementsAre(1, 3, 1, 1, 3, 1, 2, 1));
}

TEST(Dc, SlavesWithoutAClockArePassedOver)
{
    Network net({sim::Coupler().WithoutDc(), Node(1, 1, 100), Node(2, 3, 200, false), Node(3, 1, 300, false),
                 Node(2, 1, 400, false), Node(5, 1, 500), Node(2, 2, 600)});
    ASSERT_TRUE(net.ToPreOp());
    ASSERT_TRUE(ec_dc_configure(net.ctx));
    ExpectTrueDelays(net, 2);

    const auto& slaves = net.ctx.slaves;
    // The chain links only slaves with a clock: 2, 6, 7, then 0 as its end. Slave 6 hangs behind
    // slave 5, which has none, so its predecessor is slave 2.
    EXPECT_THAT((std::array{slaves[0].dc_next, slaves[2].dc_next, slaves[6].dc_next, slaves[7].dc_next}),
                ElementsAre(2, 6, 7, 0));
    EXPECT_EQ(slaves[6].dc_previous, 2);
    EXPECT_EQ(net.ctx.groups[0].first_dc_slave, 2);

    net.segment[2].Unplug();
    ASSERT_EQ(ec_config_init(net.ctx, false), 1);
    EXPECT_FALSE(ec_dc_configure(net.ctx));
    EXPECT_FALSE(net.ctx.groups[0].dc_present);
}

TEST(Dc, ReceiveTimesMayWrapBetweenTwoPorts)
{
    // The first edge is where a signed 32-bit value turns negative, the second where an unsigned
    // one returns to 0.
    for (const uint32_t edge : {0x80000000U, 0U})
    {
        Network net(Tree());
        ASSERT_TRUE(net.ToPreOp());
        // Moves every slave's receive times so that port 0 has the last value before the edge.
        uint32_t shift = 0;
        const auto move = [&](sim::Bytes& answer)
        {
            // The register address is at byte 20 of the frame and the data at byte 26: 14 bytes of
            // Ethernet header, 2 of EtherCAT header, then the datagram header. Reading port 0 sets
            // the shift that the slave's other ports share, so differences are kept. For the first
            // edge, times 1000 and 1500 become 0x7FFFFFFF and 0x800001F3.
            const auto reg = LoadLe<uint16_t>(answer, 20);
            if (reg == 0x0900)
                shift = edge - 1 - LoadLe<uint32_t>(answer, 26);
            if (reg >= 0x0900 && reg <= 0x090C)
                StoreLe<uint32_t>(answer, 26, LoadLe<uint32_t>(answer, 26) + shift);
        };
        net.segment.Inject(sim::Rewrite(move), {.count = sim::kAlways});
        ASSERT_TRUE(ec_dc_configure(net.ctx));
        ExpectTrueDelays(net);
    }
}

TEST(Dc, CarriesOnAfterAFailedAccess)
{
    Network net(Tree());
    ASSERT_TRUE(net.ToPreOp());
    net.segment.Inject(sim::LoseRequest(), {.when = sim::Is(sim::Command::Fpwr, 0x0920)});
    EXPECT_TRUE(ec_dc_configure(net.ctx));
    EXPECT_EQ(net.segment.FaultsStruck(), 1U);
    ExpectTrueDelays(net);
}

TEST(Dc, TheFirstFrameOfACycleBringsTheSystemTime)
{
    // 1000 bytes each way do not fit into one Ethernet frame, so a cycle needs more than one.
    Network net({sim::IoModule(8000, 0).WithoutDc(), sim::IoModule(0, 8000)});
    ASSERT_TRUE(net.ToOp());
    ASSERT_TRUE(ec_dc_configure(net.ctx));
    // Lets the clock run on, so that a time left from the configuration would miss the 200us
    // limit.
    platform::SleepFor(20ms);
    EXPECT_EQ(net.Cycle(), 3);
    const int64_t time = net.ctx.dc_time;
    EXPECT_LT(std::chrono::abs(VirtualNow().time_since_epoch() - sim::Nanos(time)), 200us)
        << "set from the master's clock";

    net.segment.Inject(sim::LoseAnswer());
    // Losing the first answer costs the 2 counted for the outputs and leaves the 1 for the inputs;
    // the last known time stays.
    EXPECT_EQ(net.Cycle(), 1);
    EXPECT_EQ(net.ctx.dc_time, time);
}

TEST(Dc, PulsesStartOnAWholeCycleAtLeast100MsAhead)
{
    Network net({sim::Coupler()});
    ASSERT_TRUE(net.ToPreOp());
    net.segment.Inject(sim::Rewrite([](sim::Bytes& answer) { StoreLe<int64_t>(answer, 26, 5'000'000); }),
                       {.when = sim::Is(sim::Command::Fprd, 0x0910), .count = sim::kAlways});
    const auto settings = [&]
    {
        sim::Slave& slave = net.segment[1];
        return std::array<int64_t, 4>{slave.Register<int64_t>(0x0990), slave.Register<uint32_t>(0x09A0),
                                      slave.Register<uint32_t>(0x09A4), slave.Register<uint8_t>(0x0981)};
    };

    ec_dc_set_sync0(net.ctx, 1, true, 1'000'000, 0);
    // The slave's time reads 5 ms; 100 ms more gives 105 ms, and the start is the next whole
    // cycle, 106 ms. Without a cycle there is no rounding, only the shift: 105'000'250.
    EXPECT_THAT(settings(), ElementsAre(106'000'000, 1'000'000, 0, 3));
    ec_dc_set_sync0(net.ctx, 1, false, 0, 250);
    EXPECT_THAT(settings(), ElementsAre(105'000'250, 0, 0, 0));
    ec_dc_set_sync01(net.ctx, 1, true, 1'000'000, 3'500'000, 20);
    // Both pulses repeat together after 4 ms, the first multiple of 1 ms that covers 3.5 ms. The
    // next multiple of 4 ms after 105 ms is 108 ms, plus the shift of 20.
    EXPECT_THAT(settings(), ElementsAre(108'000'020, 1'000'000, 3'500'000, 7));
    ec_dc_set_sync01(net.ctx, 1, true, 0, 500, 0);
    EXPECT_THAT(settings(), ElementsAre(105'000'000, 0, 500, 7));
}

} // namespace
} // namespace ravo::test
