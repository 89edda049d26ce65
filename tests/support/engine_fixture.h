// The whole engine in virtual time, on a simulated segment that is network 0. Link test_engine.
//
//     TEST_F(Outputs, ReachTheSlave)
//     {
//         Start({sim::MakerModule(26, 8, 8)});
//         ecdoPutOne(kNet, 0, 1, &err);
//         Cycles(2);
//         EXPECT_EQ(segment[1].Outputs(), sim::Bytes{1});
//     }
#pragma once

#include "ravoswecatengine.h"
#include "tests/sim/sim.h"
#include "tests/support/console.h"
#include "tests/support/virtual_time.h"
#include "trace/dbg_log.h"

#include <gmock/gmock.h>

#include <fstream>
#include <stdexcept>

namespace ravo::test
{

using namespace std::chrono_literals;

constexpr int32_t kNet = 0;
constexpr uint16_t kDefaultMode = 7;
constexpr uint16_t kMirrorOff = kDefaultMode & ~RAVO_ENGINE_MODE_SHM_MIRROR;

// Lets so many cycles pass.
inline void Cycles(int count)
{
    platform::SleepFor(count * 1ms);
}

// Replaces the configuration file by this section MAKER, for the next ecGn_LoadDevices.
inline void WriteMakerSection(const std::string& lines)
{
    std::ofstream(DbgLog_GetCfgPath()) << "[MAKER]\n" << lines;
}

class EngineTest : public testing::Test
{
protected:
    ~EngineTest() override
    {
        ShuffleThreads(0);
        ecGn_UnloadDevices(nullptr);
        EXPECT_EQ(LiveThreads(), 0);
        EXPECT_EQ(sim::OpenHandles(), 0U);
        EXPECT_EQ(segment.MalformedFrameCount(), 0U);
    }

    // Adds the devices to the segment and loads the engine.
    void Load(const std::vector<sim::Device>& devices, uint16_t mode = kMirrorOff)
    {
        for (const sim::Device& device : devices)
            segment.Add(device);
        ecGn_SetEngineMode(mode, nullptr);
        ecGn_LoadDevices(&err);
        Require("the load");
    }

    // Load, and scan to OP. A failure ends the test.
    void Start(const std::vector<sim::Device>& devices, uint16_t mode = kMirrorOff)
    {
        Load(devices, mode);
        Scan();
    }

    void Scan(int32_t netId = kNet)
    {
        ecNet_ScanSlaves(netId, &err);
        Require("the scan");
    }

    Console console;
    sim::Segment segment;
    sim::Adapter adapter{"sim0", segment};
    int32_t err = 1; // for the pErr of a call

private:
    void Require(const std::string& step) const
    {
        if (err != RAVO_OK)
            throw std::runtime_error(step + " failed with " + std::to_string(err));
    }
};

} // namespace ravo::test

// Checks the result of a call and the error that it left in `err`.
#define EXPECT_CALL_GIVES(call, result, error)                                                               \
    do                                                                                                       \
    {                                                                                                        \
        err = 1;                                                                                             \
        EXPECT_EQ(call, static_cast<decltype(call)>(result));                                                \
        EXPECT_EQ(err, error) << #call;                                                                      \
    } while (false)
