/*
 * Checks the cyclic exchange of process data from three sides: what the slaves receive and when,
 * how the image functions treat offsets and lengths, and how the data is mirrored into shared
 * memory for another process. Outputs set through the engine travel with the next cycles to the
 * simulated slaves, and inputs come back the same way, so the tests write, wait a few cycles and
 * then look at the other end. For the mirror the test plays the other process, opening the mapping
 * and its mutex by name. The engine mode decides whether the engine's caller or that process
 * supplies the outputs.
 */
#include "engine/cycle.h"
#include "platform/named_mapping.h"
#include "platform/named_mutex.h"
#include "state/image.h"
#include "tests/support/allocations.h"
#include "tests/support/engine_fixture.h"

namespace ravo::test
{
namespace
{

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

using Cycle = EngineTest;

TEST_F(Cycle, EverySlaveGetsItsOwnBits)
{
    // Bits 0-1, bits 2-8, bytes 2-3, bits 32-34, byte 5.
    Start({sim::IoModule(2, 3), sim::IoModule(7, 0), sim::IoModule(16, 0), sim::IoModule(3, 4),
           sim::IoModule(8, 8)});
    // Slave 2 takes its low six bits, 101011, from byte 0 and its seventh from byte 1, which gives
    // 1101011. Slave 3 has whole bytes and starts at byte 2, so bits 9 to 15 belong to nobody.
    const uint8_t outputs[] = {0b10101110, 0xFF, 0x34, 0x12, 0b11111101, 0x99};
    // The length of 100 is cut to the 6 bytes of output data, so no more than the array holds is
    // taken.
    EXPECT_CALL_GIVES(ecNet_OutPDO_SetData(kNet, 0, 100, outputs, &err), 6, 0);
    segment[1].SetInputs({0b101});
    segment[4].SetInputs({0b1100});
    segment[5].SetInputs({0x42});
    Cycles(3);

    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0b10));
    EXPECT_THAT(segment[2].Outputs(), ElementsAre(0b1101011));
    EXPECT_THAT(segment[3].Outputs(), ElementsAre(0x34, 0x12));
    EXPECT_THAT(segment[4].Outputs(), ElementsAre(0b101));
    EXPECT_THAT(segment[5].Outputs(), ElementsAre(0x99));
    // The 3 bits of slave 1, 101, are followed by the 4 of slave 4, 1100, which makes 1100101;
    // slave 5 starts on the next byte.
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData_W(kNet, 0, &err), 0x4200 | 0b1100101, 0);
}

TEST_F(Cycle, OnlySlavesInOpGetNewOutputsButNoneStartsWithOldOnes)
{
    // The one that leaves OP lies between two that stay, whose bytes the cycle copies as they lie.
    Start({sim::IoModule(8, 0), sim::IoModule(8, 0), sim::IoModule(8, 0)});
    const uint8_t before[] = {0x11, 0x11, 0x11};
    ecNet_OutPDO_SetData(kNet, 0, sizeof before, before, &err);
    Cycles(2);
    ecNet_SetAlState(kNet, 2, RAVO_AL_SAFE_OP, &err);
    const uint8_t after[] = {0x22, 0x22, 0x22};
    ecNet_OutPDO_SetData(kNet, 0, sizeof after, after, &err);
    Cycles(2);
    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0x22));
    // Slave 2 left OP with 0x11 and must not be given the 0x22 that the image now holds.
    EXPECT_THAT(segment[2].ReceivedOutputs(), ElementsAre(0x11));
    EXPECT_THAT(segment[3].Outputs(), ElementsAre(0x22));

    // Looks at every frame, because old outputs could be active for a single cycle only, which a
    // check after the call would miss.
    bool stale = false;
    segment.OnFrame([&](const sim::Exchange&)
                    { stale |= segment[2].State() == sim::kOp && segment[2].ReceivedOutputs()[0] == 0x11; });
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, 0);
    // The hook refers to a local variable, so it is removed before that goes out of scope.
    segment.OnFrame({});
    EXPECT_FALSE(stale);
}

TEST_F(Cycle, RunsEveryMillisecondWithoutAllocating)
{
    Start(sim::DemoDevices(), kDefaultMode);
    // Lets the first cycles pass, so that allocations made once at the start are not counted.
    Cycles(10);
    const uint32_t cycles = g_cycleCount;
    const size_t frames = segment.ProcessDataFrameCount();
    const size_t allocations = ProcessAllocations();
    Cycles(200);
    EXPECT_EQ(ProcessAllocations(), allocations);
    // The waiting is not aligned with the cycle, so one more or one less is allowed. The unsigned
    // difference also holds if the counter wraps.
    EXPECT_NEAR(g_cycleCount - cycles, 200, 1);
    EXPECT_NEAR(segment.ProcessDataFrameCount() - frames, 200, 1);
}

// Every handle on an adapter sees every frame. The services send through the first, the cycle through the
// second, which no service reads or writes, so that the cycle never waits behind a service's read.
TEST_F(Cycle, HasAWayToTheAdapterThatNoServiceShares)
{
    Start(sim::DemoDevices());
    ASSERT_EQ(adapter.OpenHandles(), 2U);
    const std::vector<size_t> before = adapter.SendCountsByHandle();
    const size_t frames = segment.ProcessDataFrameCount();
    std::array<uint8_t, 4> vendor{};
    for (int read = 0; read < 20; ++read)
    {
        ecSlv_ReadCoeSdo_A(kNet, 5, 0x1018, 1, 0, vendor.size(), vendor.data(), &err);
        ASSERT_EQ(err, 0);
    }
    Cycles(10);

    const std::vector<size_t> after = adapter.SendCountsByHandle();
    const size_t cycled = segment.ProcessDataFrameCount() - frames;
    EXPECT_GE(cycled, 10U);
    EXPECT_EQ(after[1] - before[1], cycled) << "the cycle's handle carries the process data alone";
    // Twenty reads with at least two sends each make 40.
    EXPECT_GE(after[0] - before[0], 40U) << "a request and at least one fetch for each read";
}

TEST_F(Cycle, ALostFrameCostsTheClampedTimeOut)
{
    Start({sim::MakerModule(26, 8, 8)});
    // The times are in microseconds and are limited to between 1 and 10 seconds: 500 becomes
    // 1'000'000, and the largest 32-bit value becomes 10'000'000.
    for (const auto& [given, used] :
         {std::pair{500U, 1'000'000U}, {2'000'000U, 2'000'000U}, {0xFFFFFFFFU, 10'000'000U}})
    {
        ecNet_SetPdoTimeout(kNet, given, &err);
        segment.Inject(sim::LoseAnswer(), {.when = sim::IsProcessData});
        const size_t frames = segment.ProcessDataFrameCount();
        // At 1 ms a cycle, the first part waits out the time for the lost answer, and the 20
        // cycles after it should bring about 20 frames. Had the cycle gone on sending during the
        // wait, there would be far more.
        Cycles(static_cast<int>(used / 1000) + 20);
        EXPECT_NEAR(segment.ProcessDataFrameCount() - frames, 20, 2);
        EXPECT_CALL_GIVES(ecNet_GetPdoTimeout(kNet, &err), used, 0);
    }
    // Gives the message about the last, 10 second wait time to reach the console.
    Cycles(500);
    EXPECT_THAT(console.Take(),
                ContainsRegex(R"(\[[0-9-]{10} [0-9:]{12}\] ec_send_processdata\(\) : [0-9]+ us, )"
                              R"(ec_receive_processdata\(10000000\) : 10000[0-9]{3} us)"));
}

TEST_F(Cycle, DumpsTheProcessDataAtLevelOne)
{
    Start({sim::Coupler(), sim::IoModule(16, 8).WithLoopback()});
    // Goes out low byte first, as a1 0b. The slave has only one byte of inputs, so the loopback
    // returns a1 alone.
    ecNet_OutPDO_SetData_W(kNet, 0, 0x0BA1, &err);
    Cycles(3);

    // The capture starts before the level is raised, so that the first dump is not missed.
    testing::internal::CaptureStderr();
    ecDlog_SetLogType(RAVO_LOG_DEBUGGER, &err);
    ecDlog_SetLogLevel(1, &err);
    Cycles(2);
    ecDlog_SetLogLevel(0, &err);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                ContainsRegex("   <[0-9]{9}>  \\[Slave ID 2\\] OutPDO\\[\\] = \\(HEX\\)\\{a1 0b\\}\n"
                              "   <[0-9]{9}>  \\[Slave ID 2\\] InPDO\\[\\] = \\(HEX\\)\\{a1\\}\n"));
}

using Images = EngineTest;

TEST_F(Images, AccessesEndWithTheData)
{
    Start({sim::IoModule(24, 24).WithLoopback()});
    // Only bytes 1 and 2 of the three exist behind offset 1, so 0x11 and 0x22 are written and the
    // upper half is dropped; the call still succeeds.
    EXPECT_CALL_GIVES(ecNet_OutPDO_SetData_D(kNet, 1, 0x44332211, &err), 1, 0);
    Cycles(3);
    const uint8_t* outputs = ecNet_OutPDO_GetBufPtr(kNet, 0, &err);
    EXPECT_THAT(std::vector(outputs, outputs + 5), ElementsAre(0, 0x11, 0x22, 0, 0));
    // One byte is left at offset 2; the missing upper bytes read as zero.
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData_D(kNet, 2, &err), 0x22, 0);

    std::array<uint8_t, 4> buffer{9, 9, 9, 9};
    // The return value is the number of bytes copied, and the rest of the buffer keeps its 9s.
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData(kNet, 1, 4, buffer.data(), &err), 2, 0);
    EXPECT_THAT(buffer, ElementsAre(0x11, 0x22, 9, 9));
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData(kNet, 0, 0, buffer.data(), &err), 0, 0);

    // The first offset behind the data, one behind the whole image, and one where adding the
    // length would wrap in 32 bits: 0xFFFFFFFF + 2 is 1.
    for (const uint32_t offset : {3U, 2048U, 0xFFFFFFFFU})
    {
        EXPECT_CALL_GIVES(ecNet_InPDO_GetBufPtr(kNet, offset, &err), nullptr, -60);
        EXPECT_CALL_GIVES(ecNet_InPDO_GetData(kNet, offset, 2, buffer.data(), &err), 0, -60);
        EXPECT_CALL_GIVES(ecNet_InPDO_GetData_W(kNet, offset, &err), 0, -60);
        EXPECT_CALL_GIVES(ecNet_OutPDO_SetData(kNet, offset, 2, buffer.data(), &err), 0, -60);
        EXPECT_CALL_GIVES(ecNet_OutPDO_SetData_B(kNet, offset, 1, &err), 0, -60);
    }
}

TEST_F(Images, DataBeyondAnImageStaysOutOfItsNeighbour)
{
    // The output image follows the input image in the block.
    Start({sim::IoModule(8, 8 * 1200), sim::IoModule(0, 8 * 1201)});
    segment[2].SetInputs(sim::Bytes(1201, 0x55));
    ecNet_OutPDO_SetData_B(kNet, 0, 0xAA, &err);
    Cycles(3);

    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0xAA));
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData_D(kNet, 2047, &err), 0x55, 0);
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData_B(kNet, 2048, &err), 0, -60);
    sim::Bytes buffer(100);
    // From 2040 to the end of the image there are 8 bytes.
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData(kNet, 2040, 100, buffer.data(), &err), 8, 0);
}

// Opens the mapping and mutex in the constructor, before a test starts the engine, so that a test
// can leave outputs there first. The offsets repeat the layout of the engine's block and must
// change with it: records start at byte 16, and the outputs lie 2048 bytes behind the inputs.
class Mirroring : public EngineTest
{
protected:
    static constexpr size_t kRecordSize = 8540;
    static constexpr size_t kInputs = 1'708'164;
    static constexpr size_t kOutputs = 1'710'212;

    Mirroring()
    {
        // Room for eight blocks of 1'722'224 bytes.
        mapping.Open("RavoSWECatMaster_GM", 13'777'792);
        mutex.Open("RAVOSWECATMASTER_SHARED_MUTEX");
    }

    template <class T>
    T Read(size_t offset)
    {
        // The mutex is held during the copy, so that a value isn't read while the engine is
        // writing it.
        const platform::NamedLock lock(mutex, 1000ms);
        return sim::Get<T>(mapping.View(), offset);
    }

    void Write(size_t offset, uint8_t value)
    {
        const platform::NamedLock lock(mutex, 1000ms);
        mapping.View()[offset] = value;
    }

    platform::NamedMapping mapping;
    platform::NamedMutex mutex;
};

TEST_F(Mirroring, TheModeSaysWhoOwnsTheOutputs)
{
    // Stands in the mapping before the start. In the default mode it wins over the 0x22 set below,
    // and comes back as an input through the loopback.
    Write(kOutputs, 0x11);
    Start({sim::IoModule(8, 8).WithLoopback()}, kDefaultMode);
    ecNet_OutPDO_SetData_B(kNet, 0, 0x22, &err);
    Cycles(8);
    EXPECT_EQ(Read<uint8_t>(kInputs), 0x11);

    ShuffleThreads(3);
    for (uint8_t value = 0x30; value < 0x40; ++value)
    {
        ecGn_SetEngineMode(kDefaultMode, &err);
        // The varying wait moves the mode change to different points of the engine's work. The
        // value set while the mirror was off must not have replaced the 0x11 in the mapping.
        Cycles(101 + value % 3);
        EXPECT_THAT(segment[1].Outputs(), ElementsAre(0x11));
        ecGn_SetEngineMode(kMirrorOff, &err);
        ecNet_OutPDO_SetData_B(kNet, 0, value, &err);
        Cycles(3);
        EXPECT_THAT(segment[1].Outputs(), ElementsAre(value));
    }

    ecGn_SetEngineMode(kDefaultMode, &err);
    ecGn_UnloadDevices(&err);
    EXPECT_CALL_GIVES(ecGn_GetEngineMode(&err), 6, 0);
    // Record 0 stands for the whole network and has its state at byte 4: the unload must still
    // reach the mirror.
    EXPECT_EQ(Read<uint16_t>(16 + 4), RAVO_AL_INIT);
}

TEST_F(Mirroring, APeerSeesWhatAFullCopyWouldLeave)
{
    sim::Segment smaller{sim::IoModule(8, 8)};
    const sim::Adapter second("sim1", smaller);
    Start(sim::DemoDevices(), kDefaultMode);

    const auto expectMirrored = [this](int32_t netId)
    {
        // The inputs lie at a fixed offset in the block, so its start can be found from their
        // address.
        const uint8_t* block = ecNet_InPDO_GetBufPtr(netId, 0, &err) - kInputs;
        sim::Bytes expected(1'722'224);
        image::Copy(expected, {block, expected.size()});
        // These ranges are not copied from the engine's block, and are expected to be zero in the
        // mapping. That includes the outputs, which nobody has written there.
        std::fill_n(&expected[4], 8, 0);
        std::fill_n(&expected[kOutputs], 2 * 2048, 0);
        std::fill(expected.begin() + 1'719'532, expected.end(), 0);
        const platform::NamedLock lock(mutex, 1000ms);
        const auto differs = std::mismatch(expected.begin(), expected.end(), mapping.View().begin()).first;
        // No difference means that the search ran to the end; otherwise the failure shows the
        // offset of the first byte that differs.
        EXPECT_EQ(differs - expected.begin(), 1'722'224);
    };

    sim::Bytes vendor(4);
    ecSlv_ReadCoeSdo_A(kNet, 5, 0x1018, 1, 0, 4, vendor.data(), &err);
    ecNet_SetAlState(kNet, 6, RAVO_AL_SAFE_OP, &err);
    Cycles(4);
    EXPECT_EQ(Read<uint16_t>(16 + 6 * kRecordSize + 4), RAVO_AL_SAFE_OP);
    EXPECT_EQ(Read<uint32_t>(16 + 4 * kRecordSize + 100) - Read<uint32_t>(16 + 100), 2U);
    expectMirrored(kNet);

    // Within the records, at their end, and at both ends of the maps.
    for (const size_t offset : std::array<size_t, 4>{1'281'999, 1'708'015, 1'714'332, 1'719'531})
        Write(offset, 0xEE);
    // What a peer writes outside the outputs must be replaced although the engine's own data there
    // hasn't changed, so copying changes alone would not do.
    Cycles(2000);
    expectMirrored(kNet);

    // The mapping shows the network that was scanned last, at the same place.
    Scan(1);
    Cycles(4);
    expectMirrored(1);
}

TEST_F(Mirroring, APeerThatKeepsTheMutexStopsOnlyTheMirror)
{
    Start({sim::IoModule(8, 8)}, kDefaultMode);
    {
        const platform::NamedLock lock(mutex, 1000ms);
        segment[1].SetInputs({7});
        Cycles(1500);
        // Read without the helper, since this thread already holds the mutex.
        EXPECT_EQ(mapping.View()[kInputs], 0);
        EXPECT_CALL_GIVES(ecNet_InPDO_GetData_B(kNet, 0, &err), 7, 0);
    }
    // Once the mutex is free, the mirror catches up by itself within a few cycles.
    Cycles(3);
    EXPECT_EQ(Read<uint8_t>(kInputs), 7);
}

} // namespace
} // namespace ravo::test
