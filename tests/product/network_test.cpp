#include "tests/product/product_fixture.h"
#include "tests/product/system.h"
#include "tests/support/child_process.h"

namespace ravo::test
{
namespace
{

using Product = ProductTest;

TEST_F(Product, RunsANetworkAgainAndAgainAndLeavesNothingBehind)
{
    // MinGW's locks, such as the simulator's, open a handle whenever they are first contended. A leak of one
    // handle a round exceeds this allowance in the last round.
    constexpr size_t kLateHandles = 2;
    size_t threads = 0;
    size_t handles = 0;
    for (uint8_t round = 1; round <= 4; ++round)
    {
        ASSERT_NO_FATAL_FAILURE(Start(RAVO_ENGINE_MODE_AUTO_RECOVER));
        EXPECT_EQ(ecdoPutMulti(0, 0, 12, 0xA50 + round, &err), 1);
        Await([&] { return ecdiGetMulti(0, 0, 12, &err) == 0xA50U + round; });
        EXPECT_EQ(segment[2].Outputs(), sim::Bytes{round});
        EXPECT_EQ(segment[3].Outputs(), sim::Bytes{0xA5});

        for (const uint16_t state : {RAVO_AL_PRE_OP, RAVO_AL_OP})
        {
            ecNet_SetAlState(0, 0, state, &err);
            EXPECT_EQ(err, 0);
            EXPECT_EQ(segment[6].State(), state);
        }
        EXPECT_EQ(ecGn_UnloadDevices(&err), 1);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(segment[1].State(), sim::kInit);
        EXPECT_EQ(sim::OpenHandles(), 0U);

        // The system and the runtime keep a few things from their first use on. A thread that has been joined
        // can still be listed for a moment.
        if (round == 1)
        {
            threads = CountThreads();
            handles = CountHandles();
        }
        Await([&] { return CountThreads() <= threads && CountHandles() <= handles + kLateHandles; });
    }
}

TEST_F(Product, APeerWatchesAndDrivesTheNetworkAndMayDieHoldingTheMutex)
{
    const auto read = [](ChildProcess& peer, size_t offset)
    { return std::stoi(peer.Ask("read " + std::to_string(offset))); };
    constexpr size_t kSlaveCount = 12;
    constexpr size_t kStateOfSlave3 = 16 + 3 * 8540 + 4;
    constexpr size_t kInputsOfSlave3 = 1'708'164 + 1;

    ASSERT_NO_FATAL_FAILURE(Start(7));
    for (const uint8_t value : {0x5A, 0xC3})
    {
        ChildProcess peer({PRODUCT_PEER});
        EXPECT_EQ(peer.Ask("write 1710213 " + std::to_string(value)), "done");
        Await([&] { return read(peer, kInputsOfSlave3) == value; });
        EXPECT_EQ(segment[3].Outputs(), sim::Bytes{value});
        EXPECT_EQ(read(peer, kSlaveCount), 6);
        EXPECT_EQ(read(peer, kStateOfSlave3), RAVO_AL_OP);

        EXPECT_EQ(peer.Ask("hold"), "done");
        peer.Kill();
    }
}

TEST(Leaving, NeitherCrashesNorHangs)
{
    for (const char* way : {"exit", "close", "unload"})
    {
        ChildProcess quitter({PRODUCT_QUITTER, PRODUCT_LIBRARY, way});
        // Its output has single empty lines, and then nothing but empty ones once it has ended.
        std::string last;
        for (int empty = 0; empty < 5 && last != "leaving";)
        {
            last = quitter.ReadLine();
            empty = last.empty() ? empty + 1 : 0;
        }
        EXPECT_EQ(last, "leaving") << way;
        EXPECT_EQ(quitter.Wait(), 0) << way;
    }
}

} // namespace
} // namespace ravo::test
