/*
 * Breaks slaves of a simulated EtherCAT segment in various ways and checks what the engine's watch
 * thread then does and prints. A test starts the segment through the fixture, drops, unplugs,
 * power-cycles or replaces a slave, and runs process data cycles to give the watch time for its
 * passes. It then compares three views: the state that the engine's public calls report, the
 * registers and outputs inside the simulated slave, and the console lines. Taking the console text
 * empties it, so a later check sees just what was printed since the last one. In auto-recover mode
 * a slave has to come back to OP by itself, and in mode 0 its faults are reported but left for the
 * application to clear.
 */
#include "common/bytes.h"
#include "platform/thread.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace ravo::test
{
namespace
{

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class Watch : public EngineTest
{
protected:
    // Slave 2 is the one that things happen to.
    void StartTwo(uint16_t mode, const sim::Device& second)
    {
        // Slave 1 stays healthy in the tests built on this, so that part of the network goes on
        // answering while slave 2 is away.
        Start({sim::MakerModule(26, 8, 8), second}, mode);
        // Slave 1's single output byte lies at offset 0, so offset 1 is slave 2's. 0x11 is the old
        // value that ExpectReturnToOp later looks for.
        ecNet_OutPDO_SetData_B(kNet, 1, 0x11, &err);
        Cycles(2);
        // Drops what the bring-up printed; otherwise the exact lists that tests expect from
        // Messages could contain lines from before the fault.
        console.Take();
    }

    void StartTwo(uint16_t mode) { StartTwo(mode, m_device); }

    // Like many slaves, it keeps its sync managers on in SAFE-OP, so that the working counter stays whole.
    void StartTwoWithSilentDrop(uint16_t mode)
    {
        sim::Device keeper = m_device;
        keeper.keepsOutputsInError = true;
        StartTwo(mode, keeper);
    }

    // The watch thread's lines about slaves, without time stamps and repetitions.
    std::vector<std::string> Messages() { return Messages(console.Take()); }

    // Works on text already taken, for tests that also look for lines which this filter drops: a
    // second Take would no longer find them.
    static std::vector<std::string> Messages(const std::string& lines)
    {
        std::vector<std::string> messages;
        std::istringstream text(lines);
        for (std::string line; std::getline(text, line);)
        {
            // Working counter warnings have no " : slave " in them and fall out here, so tests
            // look for those in the raw text.
            if (!line.starts_with('[') || line.find(" : slave ") == std::string::npos)
                continue;
            // Cuts through the first "] ", so that "[time] ERROR : slave 2 lost" becomes "ERROR :
            // slave 2 lost".
            line.erase(0, line.find("] ") + 2);
            // Only neighbours are merged: A, A, B, A gives A, B, A. The order of events survives,
            // and a message that returns after another one still shows up as a second entry.
            if (messages.empty() || messages.back() != line)
                messages.push_back(line);
        }
        return messages;
    }

    SlaveStateInfo StateOf(uint16_t slave)
    {
        // Zeroed first, so that a call that fills nothing in does not leave random values to
        // compare.
        SlaveStateInfo state{};
        ecSlv_GetState_A(kNet, slave, &state, &err);
        return state;
    }

    SlaveStateInfo StateOfSlave2() { return StateOf(2); }

    // The output is switched while the slave is away, and it must never come back with the old value.
    void ExpectReturnToOp()
    {
        ecNet_OutPDO_SetData_B(kNet, 1, 0x22, &err);
        bool stale = false;
        // Looks at the slave's outputs on each exchange, because a stale 0x11 that lasts for one
        // frame would be gone by the time the cycles end.
        segment.OnFrame([&](const sim::Exchange&) { stale |= segment[2].Outputs() == sim::Bytes{0x11}; });
        Cycles(4000);
        // The hook holds a reference to the local variable stale, so it must be removed before
        // this function returns.
        segment.OnFrame({});
        EXPECT_FALSE(stale);
        EXPECT_THAT(segment[2].Outputs(), ElementsAre(0x22));
        // 8 is OP without the error flag. The network's state is checked as well as the slave's
        // outputs, since the engine's own view has to recover too.
        EXPECT_EQ(ecNet_GetAlState(kNet, &err), 8);
        EXPECT_EQ(StateOfSlave2().lost, 0);
    }

    // What the scan left in a slave that a power cycle clears: the watchdog, and the clock's place in the
    // network. A drive keeps the watchdog that it has from power-on; the maker's module has its own off.
    void ExpectScannedSettingsBackAfterPowerCycle(const std::vector<sim::Device>& devices, uint16_t cycled)
    {
        // Positions count from 1 and the device list from 0, hence the "- 1" wherever a position
        // picks a device below.
        Start(devices, RAVO_ENGINE_MODE_AUTO_RECOVER);
        sim::Slave& slave = segment[cycled];
        // A clock that runs on: another slave's, or the master's when this slave has the only one.
        const auto networkTime = [&]
        {
            for (uint16_t other = 1; other <= devices.size(); ++other)
            {
                if (other != cycled && devices[other - 1].hasDc)
                    return segment[other].Register<uint64_t>(sim::reg::kSystemTime);
            }
            // Reached when no other slave has a clock. The value is in nanoseconds, the unit of
            // the slave's system time register.
            return static_cast<uint64_t>(
                std::chrono::nanoseconds(platform::Clock::now().time_since_epoch()).count());
        };
        // The unsigned difference wraps and the cast makes it signed: a slave 100 ns behind gives
        // 2^64 - 100, which reads as -100. EXPECT_NEAR can then accept small errors on both sides
        // of 0.
        const auto apart = [&]
        { return static_cast<int64_t>(slave.Register<uint64_t>(sim::reg::kSystemTime) - networkTime()); };
        const auto watchdog = [&] { return slave.Register<uint16_t>(sim::reg::kWatchdogTime); };
        const auto delay = [&] { return slave.Register<uint32_t>(sim::reg::kTimeDelay); };

        // The scan's results are recorded here, before the power cycle, and serve as the expected
        // values for the repair.
        const uint16_t scannedWatchdog = watchdog();
        const uint32_t scannedDelay = delay();
        const int64_t scannedApart = apart();
        constexpr int64_t kClockTolerance = 5000; // nanoseconds: an alignment takes a few frames
        EXPECT_EQ(scannedWatchdog,
                  devices[cycled - 1].vendor == sim::MakerModule(26, 8, 8).vendor ? 0 : 1000);
        EXPECT_NEAR(scannedApart, 0, kClockTolerance);

        // The history also holds the states of the bring-up. Its length now marks where the part
        // that belongs to the repair begins.
        const size_t scanned = slave.StateHistory().size();
        slave.PowerCycle();
        // Ten cycles are few enough that the watch has not repaired the slave yet. The two
        // assertions that follow prove that the settings really were lost, without which finding
        // them again later would show nothing.
        Cycles(10);
        ASSERT_EQ(watchdog(), 1000);
        ASSERT_EQ(delay(), 0U);
        ASSERT_TRUE(Eventually([&] { return slave.State() == sim::kOp; }, 3s));
        EXPECT_EQ(watchdog(), scannedWatchdog);
        EXPECT_EQ(delay(), scannedDelay);
        EXPECT_NEAR(apart(), 0, kClockTolerance);
        // It was asked for SAFE-OP only with its process data mapped, so it never refused.
        const std::vector<uint16_t> history = slave.StateHistory();
        // States with the error flag are 0x10 or more: a refused SAFE-OP would appear as 0x14 or
        // the like and fail, while a plain 4 passes.
        EXPECT_THAT(std::vector(history.begin() + scanned, history.end()),
                    testing::Each(testing::Lt(sim::kErrorFlag)));
    }

    const sim::Device m_device = sim::IoModule(8, 8).WithMailbox(sim::kCoe);
};

TEST_F(Watch, AHealthyNetworkIsLeftAlone)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    // Process data frames are left out of the log, so that what remains is the traffic of the
    // watch thread.
    segment.StartLog([](const sim::Frame& frame) { return !sim::IsProcessData(frame); });
    Cycles(1500);
    // Each pass asks all slaves at once for their AL status, and nothing else.
    const std::vector<sim::Exchange> log = segment.Log();
    // The number of passes depends on where the 1500 cycles begin between two of them, so a range
    // is accepted.
    EXPECT_THAT(log, testing::SizeIs(testing::AllOf(testing::Ge(2U), testing::Le(4U))));
    for (const sim::Exchange& exchange : log)
    {
        EXPECT_EQ(exchange.request.Datagrams().size(), 1U);
        EXPECT_TRUE(sim::Is(sim::Command::Brd, sim::reg::kAlStatus)(exchange.request));
        // A broadcast read is counted once by each slave that answers it, so 2 means that both
        // did. This one number tells the watch that nobody is missing.
        EXPECT_EQ(exchange.answer.First().workingCounter, 2);
    }
    EXPECT_THAT(console.Take(), testing::Not(HasSubstr("WARNING")));
}

TEST_F(Watch, AnErrorIsAcknowledged)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    segment[2].DropTo(sim::kSafeOp, 0x001A);
    // 0x14 is SAFE_OP (4) with the error flag (0x10). The limit leaves room for one pass of the
    // watch, which must store the error before it acknowledges it.
    ASSERT_TRUE(Eventually([&] { return StateOfSlave2().alState == 0x14; }, 510ms));
    EXPECT_EQ(StateOfSlave2().alStatusCode, 0x001A);
    EXPECT_EQ(ecNet_GetAlState(kNet, &err), 0x14);
    ExpectReturnToOp();
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 is in SAFE_OP + ERROR, attempting ack.",
                                        "WARNING : slave 2 is in SAFE_OP, change to OPERATIONAL."));
}

TEST_F(Watch, AnErrorThatLeavesTheCountWholeIsAcknowledgedToo)
{
    // With the counter whole, process data gives no hint of the fault, and the watch has to find
    // it from the AL status.
    StartTwoWithSilentDrop(RAVO_ENGINE_MODE_AUTO_RECOVER);
    segment[2].DropTo(sim::kSafeOp, 0x001A);
    EXPECT_TRUE(
        Eventually([&] { return segment[2].State() == sim::kOp && ecNet_GetAlState(kNet, &err) == 8; }, 2s));
    const std::string lines = console.Take();
    // A slave that is both read and written adds 3 to the counter, so two of them give 6. The line
    // shows that the drop did not lower it.
    EXPECT_THAT(lines, HasSubstr("] WARNING : g_wkc = 6, g_expectedWKC = 6\n"));
    EXPECT_THAT(Messages(lines), ElementsAre("ERROR : slave 2 is in SAFE_OP + ERROR, attempting ack.",
                                             "WARNING : slave 2 is in SAFE_OP, change to OPERATIONAL."));
    ExpectReturnToOp();
}

TEST_F(Watch, WithoutRecoveryAnErrorThatLeavesTheCountWholeIsShownAndCanBeCleared)
{
    StartTwoWithSilentDrop(0);
    segment[2].DropTo(sim::kSafeOp, 0x001A);
    EXPECT_TRUE(Eventually([&] { return ecSlv_GetAlState_A(kNet, 2, &err) == 0x14; }, 510ms));
    EXPECT_EQ(ecNet_GetAlState(kNet, &err), 0x14);
    Cycles(1000);
    // The slave still has its error after 1000 cycles, so nothing acknowledged it. The message
    // accordingly lacks the "attempting ack" of the recovering mode.
    EXPECT_EQ(segment[2].State(), sim::kSafeOp | sim::kErrorFlag);
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 is in SAFE_OP + ERROR."));

    // Here the application does the repair: its request for OP also has to get the slave past the
    // error.
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 2, RAVO_AL_OP, &err), 0, RAVO_OK);
    EXPECT_EQ(segment[2].State(), sim::kOp);
    EXPECT_EQ(ecSlv_GetAlState_A(kNet, 2, &err), RAVO_AL_OP);
    Cycles(1000);
    // The line above was taken by the earlier check, so an empty list means that the watch sees no
    // fault any more.
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(Watch, ASilentSlaveWithoutProcessDataIsMissedToo)
{
    // A slave without process data adds nothing to the working counter, so its absence cannot show
    // there and must be found by asking for states.
    StartTwo(0, sim::Coupler());
    segment[2].Unplug();
    EXPECT_TRUE(Eventually([&] { return StateOfSlave2().lost == 1; }, 520ms));
    segment[2].Plug();
    Cycles(1000);
    // Even without recovery the slave is found once it is back, because being unplugged did not
    // cost it its station address.
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 lost", "MESSAGE : slave 2 have to be recovered",
                                        "MESSAGE : slave 2 found"));
}

TEST_F(Watch, AnUnpluggedSlaveIsLostAndFound)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    segment[2].Unplug();
    ASSERT_TRUE(Eventually([&] { return StateOfSlave2().lost == 1; }, 520ms));
    Cycles(1000);
    // Of the expected 6, slave 1's share of 3 is left.
    EXPECT_THAT(console.Take(), testing::AllOf(HasSubstr("] WARNING : g_wkc = 3, g_expectedWKC = 6\n"),
                                               HasSubstr("] ERROR : slave 2 lost\n")));
    segment[2].Plug();
    ExpectReturnToOp();
    EXPECT_THAT(Messages(), Contains("MESSAGE : slave 2 found"));
}

TEST_F(Watch, APowerCycledSlaveIsRecoveredAndReconfigured)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    segment[2].PowerCycle();
    ExpectReturnToOp();
    // A power cycle clears the station address, so the slave is "recovered", that is, given its
    // address again, where an unplugged one is merely "found". Its configuration is gone too,
    // which is why reconfiguration comes before the change to OPERATIONAL.
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 lost", "MESSAGE : slave 2 recovered",
                                        "MESSAGE : slave 2 reconfigured",
                                        "WARNING : slave 2 is in SAFE_OP, change to OPERATIONAL."));
}

TEST_F(Watch, APowerCycledDriveGetsBackWhatTheScanGaveIt)
{
    ExpectScannedSettingsBackAfterPowerCycle({sim::MakerModule(26, 8, 8), sim::ServoDrive(1)}, 2);
}

TEST_F(Watch, APowerCycledReferenceClockGetsBackWhatTheScanGaveIt)
{
    // Slave 1 is the one cycled, so its clock is compared with that of slave 2, which ran on
    // meanwhile.
    ExpectScannedSettingsBackAfterPowerCycle({sim::MakerModule(26, 8, 8), sim::ServoDrive(1)}, 1);
}

TEST_F(Watch, APowerCycledDriveWithTheOnlyClockTakesTheMastersTime)
{
    // The coupler has no clock, so the comparison falls back to the master's time.
    ExpectScannedSettingsBackAfterPowerCycle({sim::Coupler().WithoutDc(), sim::ServoDrive(1)}, 2);
}

// A host may be held up between two frames, and an answer may come late: the clock that a repair sets must
// not depend on the frames around its own reading taking equal times.
TEST_F(Watch, ARepairedClockIsAlignedAlsoWhenOneAnswerIsLate)
{
    Start({sim::MakerModule(26, 8, 8), sim::ServoDrive(1)}, RAVO_ENGINE_MODE_AUTO_RECOVER);
    sim::Slave& slave = segment[2];
    const auto apart = [&]
    {
        return static_cast<int64_t>(slave.Register<uint64_t>(sim::reg::kSystemTime) -
                                    segment[1].Register<uint64_t>(sim::reg::kSystemTime));
    };
    constexpr int64_t kClockTolerance = 5000; // nanoseconds, as for an answer in time
    ASSERT_NEAR(apart(), 0, kClockTolerance);

    slave.PowerCycle();
    // A frame that reads the repaired slave's own clock, from which its new offset is worked out.
    const auto ownClock = [](const sim::Frame& frame)
    {
        // A frame may carry several datagrams, and the reading can be any of them. 0x1002 is slave
        // 2's station address, 0x1000 plus its position.
        const std::vector<sim::Datagram> datagrams = frame.Datagrams();
        return std::any_of(datagrams.begin(), datagrams.end(),
                           [](const sim::Datagram& datagram)
                           {
                               return datagram.command == sim::Command::Fprd && datagram.address == 0x1002 &&
                                      datagram.offset == sim::reg::kSystemTime;
                           });
    };
    // The delay is set after the scan, so it meets the repair's reading alone. It is 1,000,000 ns:
    // a repair that took the slave's reading to lie midway between sending and receiving could be
    // wrong by 500,000 ns, a hundred times the tolerance.
    segment.Inject(sim::Delay(1ms), {.when = ownClock});
    ASSERT_TRUE(Eventually([&] { return slave.State() == sim::kOp; }, 3s));
    EXPECT_NEAR(apart(), 0, kClockTolerance);
}

// The reference clock hangs on a branch of its own, so that the others still answer without it. A slave with
// a clock is repaired all the same.
TEST_F(Watch, AClockIsRepairedAlsoWhenTheReferenceIsGone)
{
    // Slaves 2 and 3 hang on ports 3 and 1 of the coupler, and slave 4 follows slave 3. Unplugging
    // slave 2, the first with a clock, therefore leaves 3 and 4 reachable.
    Start({sim::Coupler().WithoutDc(), sim::MakerModule(26, 8, 8).WithParent(1, 3),
           sim::ServoDrive(1).WithParent(1, 1), sim::ServoDrive(2)},
          RAVO_ENGINE_MODE_AUTO_RECOVER);
    // Slave 3 is the yardstick because it stays in the network and was aligned by the same scan.
    const auto apart = [&]
    {
        return static_cast<int64_t>(segment[4].Register<uint64_t>(sim::reg::kSystemTime) -
                                    segment[3].Register<uint64_t>(sim::reg::kSystemTime));
    };
    constexpr int64_t kClockTolerance = 5000; // nanoseconds
    ASSERT_NEAR(apart(), 0, kClockTolerance);

    segment[2].Unplug();
    segment[4].DropTo(sim::kPreOp, 0);
    ASSERT_TRUE(Eventually([&] { return segment[4].State() == sim::kOp; }, 3s));
    EXPECT_THAT(Messages(), Contains("MESSAGE : slave 4 reconfigured"));
    EXPECT_NEAR(apart(), 0, kClockTolerance);
}

// A slave that only left OP kept its clock: its offset stays as the drift control left it.
TEST_F(Watch, ARepairKeepsTheOffsetOfAClockThatRanOn)
{
    Start({sim::MakerModule(26, 8, 8), sim::ServoDrive(1)}, RAVO_ENGINE_MODE_AUTO_RECOVER);
    const auto offset = [&] { return segment[2].Register<uint64_t>(sim::reg::kTimeOffset); };
    const uint64_t scanned = offset();
    // Were the offset 0 after the scan, an offset that the repair never touched could not be told
    // from one that was never set.
    ASSERT_NE(scanned, 0U);
    // Off by a little, as drift would leave it, but not lost.
    segment[2].SetMemory(sim::reg::kTimeOffset, sim::Le<uint64_t>(scanned + 20'000));
    // PRE-OP without an error makes the watch reconfigure the slave, although it kept its power
    // and its clock.
    segment[2].DropTo(sim::kPreOp, 0);
    ASSERT_TRUE(Eventually([&] { return segment[2].State() == sim::kOp; }, 3s));
    EXPECT_THAT(Messages(), Contains("MESSAGE : slave 2 reconfigured"));
    // Compared exactly: a repair that worked the offset out anew would lose the 20,000 ns added
    // above.
    EXPECT_EQ(offset(), scanned + 20'000);
}

// As the bring-up does: the mailbox's sync managers in INIT, the process data's in PRE-OP.
TEST_F(Watch, ARepairSetsEachSyncManagerInTheStateForIt)
{
    Start({sim::Coupler(), sim::ServoDrive(1), sim::MakerModule(26, 8, 8)}, RAVO_ENGINE_MODE_AUTO_RECOVER);
    for (const size_t cycled : {2, 3})
    {
        SCOPED_TRACE(cycled);
        sim::Slave& slave = segment[cycled];
        const bool hasMailbox = cycled == 2;
        slave.PowerCycle();
        // The writes of the scan are in the list already and are skipped, so that those of the
        // repair alone are judged.
        const size_t before = slave.SyncManagerWrites().size();
        ASSERT_TRUE(Eventually([&] { return slave.State() == sim::kOp; }, 3s));
        const std::vector<sim::SyncManagerWrite> writes = slave.SyncManagerWrites();
        // Without a new write the loop below would check nothing and pass.
        ASSERT_GT(writes.size(), before);
        for (auto write = writes.begin() + before; write != writes.end(); ++write)
        {
            // Sync managers 0 and 1 serve the mailbox where there is one. For the drive, 0 and 1
            // are expected in INIT and 2 upwards in PRE-OP; for the module without a mailbox, even
            // 0 and 1 belong to process data and are expected in PRE-OP.
            const bool ofMailbox = hasMailbox && write->syncManager < 2;
            EXPECT_EQ(write->status, ofMailbox ? sim::kInit : sim::kPreOp) << write->syncManager;
        }
    }
}

TEST_F(Watch, AScanAfterAnUnloadIsSupervisedToo)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, RAVO_OK);
    Scan();
    segment[2].PowerCycle();
    ExpectReturnToOp();
}

TEST_F(Watch, AWholeNetworkComesBackAfterItsCableWasPulled)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    adapter.Unplug();
    Cycles(3000);
    // No slave answers, so there is no state to report and the result is 0.
    EXPECT_EQ(ecNet_GetAlState(kNet, &err), 0);
    adapter.Plug(segment);
    ExpectReturnToOp();
}

TEST_F(Watch, ACouplerThatRestartedBetweenTwoPassesIsNoticed)
{
    Start({sim::IoModule(8, 8), sim::Coupler(), sim::IoModule(8, 8)});
    // The coupler is back after 10 cycles, before a pass can miss it. What gives it away is that
    // it has fallen out of OP and lost its settings.
    segment[2].PowerOff();
    Cycles(10);
    segment[2].PowerOn();
    EXPECT_TRUE(Eventually([&] { return segment[2].State() == sim::kOp; }, 3s));
}

TEST_F(Watch, CallsThatKeepTryingASlaveDoNotHoldOffItsRepair)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    segment[2].PowerCycle();
    // Declared before the threads, so that it is destroyed after them: their loops read it by
    // reference.
    std::atomic<bool> trying = true;
    std::array<platform::Thread, 2> callers;
    for (platform::Thread& caller : callers)
    {
        caller.Start("caller",
                     [&]
                     {
                         // The error pointer is null because both threads run this at once and
                         // would otherwise write to the fixture's one err.
                         for (uint32_t type = 0; trying;)
                             ecSlv_ReadCoeSdo_A(kNet, 2, 0x1000, 0, 0, 4, BytesOf(type).data(), nullptr);
                     });
    }
    // Not an ASSERT: that would leave the test on failure before trying is cleared, with both
    // loops still running.
    EXPECT_TRUE(Eventually([&] { return segment[2].State() == sim::kOp; }, 3s));
    trying = false;
}

TEST_F(Watch, AReconfigurationThatStopsShortIsNotReportedAsDone)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    // The repair can take the slave from INIT to PRE-OP but no further, so attempts keep stopping
    // halfway.
    segment[2].RefuseState(sim::kSafeOp);
    segment[2].DropTo(sim::kInit, 0);
    Cycles(4000);
    // A "reconfigured" line here would claim success for a slave that never reached SAFE-OP.
    EXPECT_THAT(Messages(), IsEmpty());
    segment[2].AcceptStates();
    Cycles(2500);
    ExpectReturnToOp();
}

TEST_F(Watch, AnotherDeviceInItsPlaceIsNotAccepted)
{
    StartTwo(RAVO_ENGINE_MODE_AUTO_RECOVER);
    // Only the revision differs, which must be enough to keep the newcomer from getting the old
    // slave's address and outputs.
    segment[2].Replace(m_device.WithIdentity(m_device.vendor, m_device.product, m_device.revision + 1));
    Cycles(3000);
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 lost"));
    // INIT shows that the foreign device was left alone, not configured and then rejected.
    EXPECT_EQ(segment[2].State(), sim::kInit);
    EXPECT_EQ(StateOfSlave2().lost, 1);

    segment[2].Replace(m_device);
    ExpectReturnToOp();
}

// Module 2 hangs on a branch of the coupler that a frame meets before module 3's, so that without it module 3
// moves up to position 2. The two are the same device, and only their place tells them apart.
TEST_F(Watch, AModuleThatMovedUpIsNotTakenForAnIdenticalOneThatIsGone)
{
    Start({sim::Coupler(), m_device.WithParent(1, 3), m_device.WithParent(1, 1)},
          RAVO_ENGINE_MODE_AUTO_RECOVER);
    const std::array<uint8_t, 2> own{0x22, 0x33};
    // The coupler has no output bytes, so offset 0 (0x22) belongs to slave 2 and offset 1 (0x33)
    // to slave 3. Different values make a mix-up visible.
    for (uint32_t offset = 0; offset < own.size(); ++offset)
        ecNet_OutPDO_SetData_B(kNet, offset, own[offset], &err);
    Cycles(2);
    ASSERT_EQ(segment[2].Outputs(), sim::Bytes{own[0]});
    ASSERT_EQ(segment[3].Outputs(), sim::Bytes{own[1]});

    // A slave away from the segment keeps its address, and may come back at any time.
    std::set<std::string> faults;
    segment.OnFrame(
        [&](const sim::Exchange&)
        {
            std::set<uint16_t> stations;
            for (size_t position = 2; position <= 3; ++position)
            {
                // Address 0 means none, so two slaves may share it. For any other, insert reports
                // false when the other slave already holds the same address.
                const auto station = segment[position].Register<uint16_t>(sim::reg::kStation);
                if (station != 0 && !stations.insert(station).second)
                    faults.insert("two slaves at " + std::to_string(station));
                // Outputs may be 0 while a slave is out of OP, or its own value. 0x33 at slave 2
                // would mean that it is being driven as slave 3.
                const sim::Bytes outputs = segment[position].Outputs();
                if (outputs != sim::Bytes{0} && outputs != sim::Bytes{own[position - 2]})
                    faults.insert("slave " + std::to_string(position) + " has another's outputs");
            }
        });

    segment[2].Unplug();
    ASSERT_TRUE(Eventually([&] { return StateOf(2).lost == 1; }, 520ms));
    Cycles(1000);
    // With slave 2 away and its own address cleared, slave 3 now sits at position 2 with slave 2's
    // identity, and nothing but the layout of the branches can show which one it is.
    segment[3].PowerCycle();
    Cycles(5000);
    EXPECT_EQ(segment[3].Register<uint16_t>(sim::reg::kStation), 0) << "it has to wait for the other";

    segment[2].Plug();
    const auto isBack = [&](uint16_t position)
    {
        // For slave 3 this asks for address 0x1003, output 0x33 and a cleared lost flag, all at
        // the same moment.
        return segment[position].Register<uint16_t>(sim::reg::kStation) == 0x1000 + position &&
               segment[position].Outputs() == sim::Bytes{own[position - 2]} && StateOf(position).lost == 0;
    };
    EXPECT_TRUE(Eventually([&] { return isBack(2) && isBack(3) && ecNet_GetAlState(kNet, &err) == 8; }, 3s));
    // The hook uses local variables by reference and must go before they do.
    segment.OnFrame({});
    EXPECT_THAT(faults, IsEmpty());
    EXPECT_THAT(Messages(),
                testing::IsSupersetOf({"MESSAGE : slave 2 found", "MESSAGE : slave 3 recovered"}));
}

TEST_F(Watch, ASlaveThatWasNotReadyForTheScanIsSupervisedToo)
{
    // Loaded without a scan, because the refusal has to be in place before the scan asks for
    // SAFE-OP.
    Load({sim::MakerModule(26, 8, 8), m_device});
    segment[2].RefuseState(sim::kSafeOp);
    // The scan still counts both slaves, and reports through the error that not all reached OP.
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, RAVO_ERR_NOT_IN_OP);
    segment[2].AcceptStates();
    // The application now brings the network up from INIT itself, so the watch has to supervise a
    // slave that the scan never saw in OP.
    ecNet_SetAlState(kNet, 0, RAVO_AL_INIT, &err);
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, RAVO_OK);

    segment[2].Unplug();
    EXPECT_TRUE(Eventually([&] { return StateOfSlave2().lost == 1; }, 520ms));
}

TEST_F(Watch, WithoutRecoveryItOnlyReports)
{
    StartTwo(0);
    // Otherwise a slave cut off from process data could leave OP through its own watchdog, and its
    // state would no longer be just what the test set.
    segment.EnableWatchdogs(false);
    const auto messagesAfter = [this](uint16_t state, uint16_t code)
    {
        segment[2].DropTo(state, code);
        Cycles(1000);
        // The mask removes the error flag, so 0x14 compares as 4. An unchanged state proves that
        // the watch reported the fault without repairing it.
        EXPECT_EQ(segment[2].State() & 0xF, state);
        return Messages();
    };
    segment[2].Unplug();
    Cycles(1000);
    EXPECT_THAT(Messages(), ElementsAre("ERROR : slave 2 lost", "MESSAGE : slave 2 have to be recovered"));
    segment[2].Plug();
    // This list may also hold lines about the return of the slave, so one entry is looked for. The
    // same drop is then repeated to get the warning alone.
    EXPECT_THAT(messagesAfter(sim::kSafeOp, 0), Contains("MESSAGE : slave 2 found"));
    EXPECT_THAT(messagesAfter(sim::kSafeOp, 0), ElementsAre("WARNING : slave 2 is in SAFE_OP."));
    // A code other than 0 makes the simulated slave raise its error flag, which turns the warning
    // into an error.
    EXPECT_THAT(messagesAfter(sim::kSafeOp, 0x1B), ElementsAre("ERROR : slave 2 is in SAFE_OP + ERROR."));
    EXPECT_THAT(messagesAfter(sim::kPreOp, 0), ElementsAre("MESSAGE : slave 2 have to be reconfigured"));
}

TEST_F(Watch, PrintsTheErrorsOfTheStack)
{
    StartTwo(0);
    uint8_t byte = 0;
    // The slave has no object 0x5555 and aborts the read with 0x06020000, the CoE code for an
    // object that does not exist.
    ecSlv_ReadCoeSdo_A(kNet, 2, 0x5555, 0, 0, 1, &byte, &err);
    // Long enough for one pass of the watch, which prints the errors that the stack has collected.
    Cycles(510);
    EXPECT_THAT(console.Take(), testing::ContainsRegex("\\] Error : .*5555.*06020000"));
}

} // namespace
} // namespace ravo::test
