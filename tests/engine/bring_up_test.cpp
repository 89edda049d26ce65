/*
 * Takes a simulated network through load, scan, state changes and unload, and checks what is left
 * after each, also when a step fails. Most tests put devices on the fixture's segment, scan, and
 * then compare three views: the return value with its error code, the state the simulated slaves
 * hold, and the text on the console. Faults are injected between load and scan, or while the
 * network runs, and are often cleared again to show that a second attempt succeeds. The later
 * tests turn to callers on other threads, a setup hook, index checks and the configurable maker's
 * values. Slaves count from 1, and slave 0 in a state request means the whole network.
 */
#include "engine/setup_hooks.h"
#include "platform/thread.h"
#include "state/checks.h"
#include "state/maker.h"
#include "tests/support/engine_fixture.h"

#include <deque>
#include <filesystem>

namespace ravo::test
{
namespace
{

constexpr size_t kHandlesPerAdapter = 2; // one for the services, one for the cycle

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using BringUp = EngineTest;

// The count includes the descriptor with which the iterator itself reads the directory, so a
// result means something only next to another result of this function.
ptrdiff_t OpenFiles()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

// Three rounds in one process, because a leaked thread, handle or file, or an output kept from the
// last round, shows only when the sequence is repeated.
TEST_F(BringUp, LoadScanExchangeAndUnloadLeaveNothingBehind)
{
    segment.Add(sim::Coupler());
    segment.Add(sim::IoModule(16, 8));
    const ptrdiff_t files = OpenFiles();
    for (uint8_t round = 1; round <= 3; ++round)
    {
        ecGn_SetEngineMode(kMirrorOff, nullptr);
        EXPECT_CALL_GIVES(ecGn_LoadDevices(&err), 1, 0);
        const int threads = LiveThreads();
        // Loading twice is allowed: the second call succeeds and must not start further threads.
        EXPECT_CALL_GIVES(ecGn_LoadDevices(&err), 1, 0);
        EXPECT_EQ(LiveThreads(), threads);

        // Round 3 scans three times in a row. Each scan has to replace the handles of the one
        // before, or more than two would be open afterwards.
        for (int scans = 0; scans < round; ++scans)
            EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, 0);
        EXPECT_EQ(sim::OpenHandles(), kHandlesPerAdapter);
        EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 2, &err), 8, 0);
        Cycles(2);
        EXPECT_THAT(segment[2].Outputs(), ElementsAre(0, 0)) << "the outputs of the round before";

        // The word lies in the image with its low byte first: in round 2, 0x1202 arrives as 0x02,
        // 0x12. The round is part of the value so that data from an earlier round can't pass for
        // new.
        ecNet_OutPDO_SetData_W(kNet, 0, 0x1200 + round, &err);
        segment[2].SetInputs({round});
        Cycles(3);
        EXPECT_THAT(segment[2].Outputs(), ElementsAre(round, 0x12));
        EXPECT_CALL_GIVES(ecNet_InPDO_GetData_B(kNet, 0, &err), round, 0);

        EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, 0);
        EXPECT_EQ(segment[2].State(), sim::kInit);
        EXPECT_EQ(LiveThreads(), 0);
        EXPECT_EQ(OpenFiles(), files);
        // After the unload the state can still be asked for, without an error, and is INIT.
        EXPECT_CALL_GIVES(ecNet_GetAlState(kNet, &err), 1, 0);
    }
    // An unload with nothing loaded succeeds as well.
    EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, 0);
    EXPECT_THAT(console.Take(), Not(HasSubstr("Not all slaves")));
}

// The cycle's handle opens and closes with that of the services, whatever becomes of the cable or network.
TEST_F(BringUp, TheCyclesHandleLeavesWithThePort)
{
    sim::Segment otherSegment{sim::IoModule(8, 8)};
    sim::Adapter other("sim1", otherSegment);
    // Within a few passes of the watch thread, which puts the slaves back into OP.
    const auto inputsArrive = [&](int32_t netId, sim::Segment& on, uint8_t value)
    {
        // Slaves count from 1, so the index Size() is the last one. Each call in this test passes
        // a new value, since an input left in the image would otherwise satisfy the wait.
        on[on.Size()].SetInputs({value});
        return Eventually([&] { return ecNet_InPDO_GetData_B(netId, 0, &err) == value; }, 3s);
    };
    Start({sim::Coupler(), sim::IoModule(16, 8)});
    EXPECT_TRUE(inputsArrive(kNet, segment, 1));
    EXPECT_EQ(adapter.OpenHandles(), kHandlesPerAdapter);

    adapter.Unplug();
    Cycles(100);
    adapter.Plug(segment);
    EXPECT_TRUE(inputsArrive(kNet, segment, 2)) << "after the cable was plugged in again";
    EXPECT_EQ(adapter.OpenHandles(), kHandlesPerAdapter);

    EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, 0);
    EXPECT_EQ(sim::OpenHandles(), 0U);
    // The empty list adds no devices; those from the start of the test are still on the segment.
    Load({});
    Scan();
    EXPECT_TRUE(inputsArrive(kNet, segment, 3)) << "after an unload and a new scan";
    EXPECT_EQ(sim::OpenHandles(), kHandlesPerAdapter);

    // Scanning another network gives up the one that ran before: two handles are open in total,
    // and both belong to the other adapter.
    Scan(1);
    EXPECT_TRUE(inputsArrive(1, otherSegment, 4)) << "on the other adapter";
    EXPECT_EQ(other.OpenHandles(), kHandlesPerAdapter);
    EXPECT_EQ(sim::OpenHandles(), kHandlesPerAdapter) << "the first adapter was closed";
}

TEST_F(BringUp, TellsItsProgressInOrder)
{
    Start({sim::MakerModule(26, 8, 8).WithName("IO"), sim::MakerModule(26, 8, 8).WithName("IO")});
    const std::string text = console.Take();
    // The position stays at the start of a match, not behind it. A text may therefore overlap the
    // one before, as where an entry begins with a line break, but it may not come earlier.
    size_t at = 0;
    for (const char* line :
         {"Description : Simulated adapter\nDevice to use for wpcap: sim0\n", "ec_init on sim0 succeeded.\n",
          "NetId[0] : 2 slaves found and configured.\n", "Found IO at position 2\n",
          "Slave Idx = 1 DC SYNC0 OFF.\n", "Ravotek IO slave 1 set, retval = 1\n",
          "Slaves mapped, state to SAFE_OP.\n", "Calculated workcounter 6\n",
          "\nSlave:1\n Name:IO\n Output size: 8bits\n", " Configured address: 0x1001\n",
          "PDO mapping according to SII :\n", " IO Channel Map Configured\n",
          " Position 2 Slave's InPDO/OutPDO Mapping Informations was copied from Position 1 Slave.\n",
          "Operational state reached for all slaves.\n"})
    {
        at = text.find(line, at);
        // Stops at the first missing text, because the search for the next one would have no valid
        // position to start from.
        ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(segment[1].Register<uint16_t>(sim::reg::kWatchdogTime), 0);
}

TEST_F(BringUp, CountsAtMostEightAdapters)
{
    // With the fixture's own adapter these make nine, numbered 0 to 8, so number 7 is "more7" and
    // number 8 is refused. A deque builds its elements in place and doesn't move them as it grows.
    std::deque<sim::Adapter> more;
    for (int i = 1; i < 9; ++i)
        more.emplace_back("more" + std::to_string(i));
    EXPECT_CALL_GIVES(ecGn_GetNumNetworks(&err), 8, 0);

    NetAdapterInfo info{};
    EXPECT_CALL_GIVES(ecGn_GetNetAdapterInfo(7, &info, &err), 1, 0);
    EXPECT_STREQ(info.name, "more7");
    EXPECT_CALL_GIVES(ecGn_GetNetAdapterInfo(8, &info, &err), 0, -20);

    more.clear();
    // The adapter behind number 7 no longer exists, so the scan fails.
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(7, &err), 0, -50005);
    sim::FailAdapterList("no driver");
    EXPECT_CALL_GIVES(ecGn_LoadDevices(&err), 0, -50004);
    // Without an adapter list the unload still returns 1, but reports the failure in the error
    // code.
    EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, -20);
    sim::FailAdapterList("");
}

TEST_F(BringUp, TheUnloadStopsANetworkThatHasLostItsNumber)
{
    Start({sim::MakerModule(26, 8, 8)});
    sim::FailAdapterList("no driver");
    // Asking for the count while the list fails makes it 0, although network 0 is still running.
    // The unload below then reports an invalid number, yet must still stop the cycle and take the
    // slave to INIT.
    EXPECT_CALL_GIVES(ecGn_GetNumNetworks(&err), 0, 0);
    sim::FailAdapterList("");
    EXPECT_CALL_GIVES(ecGn_UnloadDevices(&err), 1, -20);
    EXPECT_EQ(segment[1].State(), sim::kInit);
}

TEST_F(BringUp, AFailedScanLeavesNoCycleAndNoAdapterOpen)
{
    // The crowd has 200 slaves, one more than the 199 its message names. The deaf segment answers
    // everything but process data, so its slave is found and the failure comes only at the
    // exchange.
    sim::Segment crowd;
    crowd.Add(sim::Coupler(), 200);
    sim::Segment deaf{sim::IoModule(8, 8)};
    deaf.Inject(sim::LoseAnswer(), {.when = sim::IsProcessData, .count = sim::kAlways});
    sim::Adapter empty("empty"), broken("broken"), toCrowd("crowd", crowd), toDeaf("deaf", deaf);
    broken.FailOpens();
    Load({sim::IoModule(8, 8)});
    // Taken after the load and before any scan: this is the number a failed scan has to return to.
    const int idleThreads = LiveThreads();

    const struct
    {
        int32_t netId;
        int32_t slaves;
        const char* says;
    } cases[] = {
        {1, 0, "No slaves found!\nclose socket\n"},
        {2, 0, "No socket connection on broken\nExcecute as root\n"},
        {3, 0, "199"},
        {4, 1, "does not come back"},
    };
    for (const auto& failing : cases)
    {
        SCOPED_TRACE(failing.netId);
        // Each case starts from a working network, so the failing scan must also take down the
        // cycle, the handles and the slave of the network before it.
        Scan();
        // Drops what the good scan printed, so that the text checked below comes from the failing
        // one.
        console.Take();
        // A failed scan can still return slaves: the deaf network gives 1 together with the error,
        // the others give 0.
        EXPECT_CALL_GIVES(ecNet_ScanSlaves(failing.netId, &err), failing.slaves, -50005);
        EXPECT_THAT(console.Take(), HasSubstr(failing.says));
        EXPECT_EQ(LiveThreads(), idleThreads);
        EXPECT_EQ(sim::OpenHandles(), 0U);
        EXPECT_EQ(segment[1].State(), sim::kInit);
        EXPECT_NE(ecNet_GetAlState(failing.netId, &err), 8);
    }
    EXPECT_EQ(deaf[1].State(), sim::kInit);
}

TEST_F(BringUp, SlavesThatCannotBeMappedCanStillBeServiced)
{
    // Each module has 1100 bytes out and 1100 in, so two need 4400, more than the 4096 the message
    // names.
    Load(std::vector(2, sim::IoModule(8 * 1100, 8 * 1100)));
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, -50005);
    EXPECT_THAT(console.Take(), HasSubstr("4096"));
    EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 2, &err), RAVO_AL_PRE_OP, 0);

    const uint16_t alias = 7;
    // The mailbox and EEPROM services need no process data, so they must work although the scan
    // reported an error.
    EXPECT_CALL_GIVES(ecSlv_WriteEEPR_A(kNet, 2, 4, 2, &alias, &err), 1, 0);
    EXPECT_EQ(segment[2].Eeprom().Word(4), alias);

    // Nothing is mapped, so even offset 0 lies behind the end of the outputs, and OP is refused
    // without a process data frame being sent.
    EXPECT_CALL_GIVES(ecNet_OutPDO_SetData_B(kNet, 0, 1, &err), 0, -60);
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, -2001);
    EXPECT_EQ(segment[2].State(), sim::kPreOp);
    EXPECT_EQ(segment.ProcessDataFrameCount(), 0U);
}

// Its SII is 8 KB, and the part that is read ends within its strings: it stays in PRE-OP, and is never taken
// for a slave that dropped out.
TEST_F(BringUp, ADriveThatCannotBeMappedKeepsOnlyItselfOutOfOp)
{
    sim::Device drive = sim::ServoDrive(1);
    // Eighteen strings of 255 letters add 4590 bytes, which pushes the sync managers behind them
    // out of the part that is read.
    for (char letter = 'a'; letter < 'a' + 18; ++letter)
        drive.moreStrings.emplace_back(255, letter);
    Load({sim::Coupler(), sim::IoModule(16, 8), drive, sim::IoModule(8, 8)});
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 4, -50005);
    // The expected counter is 6 because a slave that is both written and read adds 3 to a combined
    // read and write, and only the two modules take part.
    EXPECT_THAT(
        console.Take(),
        testing::AllOf(HasSubstr("Slave 3 cannot be mapped: its sync managers are not in the part of its "
                                 "SII that is read.\n"),
                       HasSubstr("Calculated workcounter 6\n"),
                       HasSubstr("Slave 3 gets no axis: it was left out of the process data.\n"),
                       HasSubstr("Not all slaves reached 8 state.\nSlave 3 State= 2 ")));
    EXPECT_EQ(segment[3].State(), sim::kPreOp);
    EXPECT_EQ(segment[3].Memory(0x0600, 64), sim::Bytes(64));
    EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 3, &err), RAVO_AL_PRE_OP, 0);
    EXPECT_CALL_GIVES(ecSlv_GetAlState_A(kNet, 4, &err), RAVO_AL_OP, 0);
    EXPECT_CALL_GIVES(ecmGn_AxisToSlaveIndex(kNet, 0, &err), -1, -30);

    // The drive takes no room in the images: slave 2 has output bytes 0 and 1, so slave 4 follows
    // at byte 2. In the inputs slave 2 has byte 0 and slave 4 byte 1.
    ecNet_OutPDO_SetData_W(kNet, 0, 0x1234, &err);
    ecNet_OutPDO_SetData_B(kNet, 2, 0x56, &err);
    segment[4].SetInputs({0x78});
    Cycles(3);
    EXPECT_THAT(segment[2].Outputs(), ElementsAre(0x34, 0x12));
    EXPECT_THAT(segment[4].Outputs(), ElementsAre(0x56));
    EXPECT_CALL_GIVES(ecNet_InPDO_GetData_B(kNet, 1, &err), 0x78, 0);

    // Asking for OP fails for the drive alone, and also for the whole network because the drive is
    // part of it.
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 3, RAVO_AL_OP, &err), 0, -2001);
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, -2001);

    // The watch thread repairs what drops out of OP: the drive it leaves alone, the others it watches.
    Cycles(2000);
    EXPECT_THAT(console.Take(), Not(HasSubstr(" : slave ")));
    // Losing slave 4 takes its 3 from the counter, which leaves the 3 of slave 2. The drive was
    // never counted, so it must not be named as a cause.
    segment[4].Unplug();
    Cycles(1000);
    const std::string watched = console.Take();
    EXPECT_THAT(watched, testing::AllOf(HasSubstr("WARNING : g_wkc = 3, g_expectedWKC = 6\n"),
                                        HasSubstr("ERROR : slave 4 lost\n"), Not(HasSubstr("slave 3"))));
    segment[4].Plug();
    EXPECT_TRUE(Eventually([&] { return segment[4].State() == sim::kOp; }, 3s));
    // Neither asked for SAFE-OP nor given cause to show an error.
    EXPECT_THAT(segment[3].StateHistory(), testing::Each(testing::Le(sim::kPreOp)));
}

TEST_F(BringUp, ADriveWhosePdosWereReadInPartFailsTheScan)
{
    // A drive that tells nothing of its mapping over CoE is sized from its SII, and the module behind it
    // takes the SII cache, so the drive's PDOs are read again after the measuring exchange.
    const sim::Object noSyncManagerTypes{.index = 0x1C00, .abortCode = 0x06020000};
    Load({sim::ServoDrive(1).WithObject(noSyncManagerTypes), sim::IoModule(8, 8)});
    // True from the first process data frame, the measuring exchange, until the second one, which
    // is the time in which the PDOs are read again.
    const auto whileReadingPdos = [this](const sim::Frame&) { return segment.ProcessDataFrameCount() == 1; };
    // The 300 skipped frames let the reading begin; the run of 40 lost requests then breaks it off
    // partway, which must not pass for a complete, shorter list.
    segment.Inject(sim::LoseRequest(), {.when = whileReadingPdos, .skip = 300, .count = 40});
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, -50005);
    EXPECT_THAT(console.Take(), HasSubstr("The PDOs of a slave cannot be read"));
    segment.ClearFaults();
    // Nothing from the failed attempt may be kept: with the fault gone, the same scan succeeds.
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, 0);
}

TEST_F(BringUp, ASlaveThatMissesItsMailboxFailsTheScan)
{
    Load({sim::Coupler(), sim::ServoDrive(1)});
    // The one write of both mailbox sync managers at once.
    const sim::Trigger lost{.when = sim::Is(sim::Command::Fpwr, 0x0800), .count = sim::kAlways};
    segment.Inject(sim::LoseRequest(), lost);
    // Unlike slaves that cannot be mapped, this failure gives a count of 0, though both slaves are
    // there.
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 0, -50005);
    EXPECT_THAT(console.Take(),
                HasSubstr("Slave 2 cannot be configured: it does not confirm its mailbox sync managers.\n"));
    EXPECT_EQ(segment[2].State(), sim::kInit);

    segment.ClearFaults();
    segment.Inject(sim::LoseRequest(), {.when = lost.when}); // a write that was lost once is made again
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, 0);
}

TEST_F(BringUp, OneSlaveThatRefusesOpFailsTheScan)
{
    Load({sim::IoModule(8, 8), sim::IoModule(8, 8).WithFirmware()});
    segment[2].RefuseState(sim::kOp, 0x001B);
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, -50005);
    // The network's state is that of the refusing slave: SAFE-OP, 4, with the error flag, 0x10.
    EXPECT_CALL_GIVES(ecNet_GetAlState(kNet, &err), 0x14, 0);
    EXPECT_THAT(console.Take(),
                HasSubstr("Not all slaves reached 8 state.\nSlave 2 State=14 StatusCode=  1b : "));

    segment[1].Unplug();
    Cycles(2000);
    EXPECT_THAT(console.Take(), Not(HasSubstr("WARNING")))
        << "a network that was never in OP is not supervised";
    segment[1].Plug();
}

TEST_F(BringUp, ALostMeasuringExchangeIsRepeated)
{
    // The 2000 bytes of outputs don't fit into one Ethernet frame, so an exchange takes several.
    Load({sim::IoModule(8 * 1000, 8), sim::IoModule(8 * 1000, 8)});
    // One answer gets through and the next two are lost, so the measurement is incomplete. The
    // counter still comes to 6, 3 for each module, only if the exchange is repeated.
    segment.Inject(sim::LoseAnswer(), {.when = sim::IsProcessData, .skip = 1, .count = 2});
    Scan();
    EXPECT_THAT(console.Take(), HasSubstr("Calculated workcounter 6\n"));
}

TEST_F(BringUp, AlStateChangesGoStepByStep)
{
    Start({sim::IoModule(8, 8), sim::IoModule(8, 8)});
    // The rows build on each other, each starting from the state the last one left. From PRE-OP a
    // request for OP passes through SAFE-OP, {4, 8}, while going down from OP to PRE-OP is a
    // single step, {2}. Targets 3 and 9 are no states and send nothing. When slave 2 alone is
    // taken to OP it arrives there, but the call reports -2001 while slave 1 is still in INIT; the
    // next row brings slave 1 up and gives 0.
    const struct
    {
        int32_t slave;
        uint32_t target;
        int32_t error;
        std::vector<uint16_t> steps; // of slave 2
    } changes[] = {
        {0, 4, 0, {4}},    {0, 8, 0, {8}},    {0, 2, 0, {2}},    {0, 8, 0, {4, 8}}, {0, 1, 0, {1}},
        {0, 4, 0, {2, 4}}, {0, 3, -2001, {}}, {0, 9, -2001, {}}, {0, 1, 0, {1}},    {2, 8, -2001, {2, 4, 8}},
        {1, 8, 0, {}},     {3, 1, -25, {}},   {-1, 1, -25, {}},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(&change - changes);
        // The history goes back to the scan, so only what is added after this point belongs to the
        // row.
        const size_t before = segment[2].StateHistory().size();
        // The call returns 0 in every row, so only the error code tells success from failure.
        EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, change.slave, change.target, &err), 0, change.error);
        const std::vector<uint16_t> history = segment[2].StateHistory();
        EXPECT_EQ(std::vector(history.begin() + before, history.end()), change.steps);
        EXPECT_EQ(ecSlv_GetAlState_A(kNet, 2, &err), segment[2].State());
        EXPECT_EQ(ecNet_GetAlState(kNet, &err), std::min(segment[1].State(), segment[2].State()));
    }
}

// A controller that emulates the device shows the acknowledge bit as an error flag: such a slave must never
// get it, neither from the scan nor with a broadcast that acknowledges another slave's error.
TEST_F(BringUp, SlavesWithoutFirmwareGetNoAcknowledge)
{
    // Automatic recovery is off, or the watch thread could bring slave 3 back before the call
    // under test does.
    Load({sim::Coupler(), sim::IoModule(8, 8), sim::IoModule(8, 8).WithFirmware()},
         kMirrorOff & ~RAVO_ENGINE_MODE_AUTO_RECOVER);
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 3, RAVO_OK);
    for (size_t slave = 1; slave <= 3; ++slave)
        EXPECT_EQ(segment[slave].State(), sim::kOp) << slave;

    // Gives slave 3 an error that the next request has to acknowledge, while slaves 1 and 2 are in
    // OP and have none.
    segment[3].DropTo(sim::kSafeOp, 0x001A);
    EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, RAVO_OK);
    EXPECT_EQ(segment[3].State(), sim::kOp);
    for (size_t slave = 1; slave <= 2; ++slave)
    {
        // The scan's first broadcast asks for INIT with the acknowledge, for a slave that holds an error.
        const std::vector<uint16_t> history = segment[slave].StateHistory();
        // The first entry is read and then skipped below, which needs a history that is not empty.
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history[0], sim::kInit | sim::kErrorFlag);
        EXPECT_THAT(std::vector(history.begin() + 1, history.end()),
                    testing::Each(testing::Lt(sim::kErrorFlag)))
            << slave;
        EXPECT_EQ(segment[slave].State(), sim::kOp) << slave;
    }
}

// A slave that shows an error takes no request but INIT until the error is acknowledged.
TEST_F(BringUp, AlStateChangesAcknowledgeAnError)
{
    Start({sim::IoModule(8, 8), sim::IoModule(8, 8).WithFirmware()},
          kMirrorOff & ~RAVO_ENGINE_MODE_AUTO_RECOVER);
    // Whether one slave or the whole network is asked, SAFE-OP is confirmed first to clear the
    // error, and the target follows: {4, 8} for OP, {4, 2} for PRE-OP. For SAFE-OP itself the one
    // step {4} does both.
    const struct
    {
        int32_t slave;
        uint32_t target;
        std::vector<uint16_t> steps; // of slave 2, from SAFE-OP with an error
    } changes[] = {
        {2, 8, {4, 8}}, {0, 8, {4, 8}}, {2, 4, {4}}, {0, 4, {4}}, {2, 2, {4, 2}}, {0, 2, {4, 2}},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(&change - changes);
        // Puts both slaves back into OP, so that each row starts from the same place whatever the
        // row before did.
        EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, 0, RAVO_AL_OP, &err), 0, RAVO_OK);
        segment[2].DropTo(sim::kSafeOp, 0x001A);
        // Taken after the drop, so that only the steps of the request are counted.
        const size_t before = segment[2].StateHistory().size();
        EXPECT_CALL_GIVES(ecNet_SetAlState(kNet, change.slave, change.target, &err), 0, RAVO_OK);
        const std::vector<uint16_t> history = segment[2].StateHistory();
        EXPECT_EQ(std::vector(history.begin() + before, history.end()), change.steps);
        EXPECT_EQ(ecSlv_GetAlState_A(kNet, 2, &err), change.target);
    }
}

TEST_F(BringUp, ASlaveThatRefusedSafeOpOnceIsAskedAgainWithAnAcknowledge)
{
    Load({sim::IoModule(8, 8), sim::IoModule(8, 8)});
    segment[2].RefuseState(sim::kSafeOp);
    // The hook runs during the scan. Once slave 2 shows PRE-OP with the error flag, its refusal
    // has been seen, and it accepts states from then on; the scan succeeds only if it asks again.
    segment.OnFrame(
        [&](const sim::Exchange&)
        {
            if (segment[2].State() == (sim::kPreOp | sim::kErrorFlag))
                segment[2].AcceptStates();
        });
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 2, RAVO_OK);
    segment.OnFrame({});
    EXPECT_EQ(segment[2].State(), sim::kOp);
}

TEST_F(BringUp, CallersMayRunBesideScansAndUnloads)
{
    // The default mode keeps the mirror in shared memory running too, which adds to what the
    // threads can collide on.
    Start(sim::DemoDevices(), kDefaultMode);
    ShuffleThreads(1);
    std::atomic<bool> done = false;
    std::array<platform::Thread, 2> callers;
    int answers = 0;
    callers[0].Start("services",
                     [&]
                     {
                         for (; !done; Cycles(1))
                         {
                             // Each caller has its own error variable, or passes none: the
                             // fixture's is used by the main thread at the same time.
                             int32_t error = 0;
                             sim::Bytes vendor(4);
                             ecSlv_ReadCoeSdo_A(kNet, 4, 0x1018, 1, 0, 4, vendor.data(), &error);
                             // A read may fail while a scan or an unload is under way, but one
                             // that reports no error must have delivered the right vendor.
                             answers += error == 0 ? 1 : 0;
                             EXPECT_TRUE(error != 0 || sim::Get<uint32_t>(vendor) == sim::kMakerVendor);
                         }
                     });
    callers[1].Start("channels",
                     [&]
                     {
                         // These calls drop their results; what counts is that they return and
                         // disturb nothing while the network is taken away under them.
                         for (SlaveProdInfo info{}; !done; Cycles(1))
                         {
                             ecdoPutMulti(kNet, 0, 12, ~ecdiGetMulti(kNet, 0, 12, nullptr), nullptr);
                             ecaoSetChanVal_F(kNet, 1, ecaiGetChanVal_F(kNet, 0, nullptr), nullptr);
                             ecNet_InPDO_GetData_D(kNet, 1, nullptr);
                             ecNet_GetAlState(kNet, nullptr);
                             ecSlv_GetProdInfo_A(kNet, 2, &info, nullptr);
                             ecmSxSt_GetCount(kNet, 0, 1, nullptr);
                             ecmSxCtl_SetSvon(kNet, 1, 1, nullptr);
                         }
                     });
    Cycles(20);
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 6, 0);
    Cycles(20);
    ecGn_UnloadDevices(&err);
    Cycles(20);
    ecGn_LoadDevices(&err);
    EXPECT_CALL_GIVES(ecNet_ScanSlaves(kNet, &err), 6, 0);
    done = true;
    // The threads use local variables by reference, so they must end before this function does.
    // The join also makes it valid to read the plain counter of answers below.
    for (platform::Thread& caller : callers)
        caller.Join();
    // Shows that the first caller did reach a running network and didn't just collect errors.
    EXPECT_GT(answers, 0);
}

TEST_F(BringUp, TheA5nHookAssignsItsPdosAndFollowsTheEngineMode)
{
    Start({sim::ServoDrive(1).WithIdentity(0x66F, 0x515050A1)});
    EXPECT_THAT(segment[1].Coe().Downloads(), testing::IsEmpty()) << "nothing installs it";
    // The assignment of PDOs is changed in PRE-OP, so the network is taken there before the hook
    // runs.
    ecNet_SetAlState(kNet, 0, RAVO_AL_PRE_OP, &err);

    _ecNet_SetupHookA5N(1);
    using Download = sim::Coe::Download;
    // For each direction the count at subindex 0 is set to 0, then the entry is written, then the
    // count is set to 1. The entries are sent low byte first, so {0x01, 0x16} is 0x1601.
    EXPECT_THAT(segment[1].Coe().Downloads(),
                ElementsAre(Download{0x1C12, 0, {0}}, Download{0x1C12, 1, {0x01, 0x16}},
                            Download{0x1C12, 0, {1}}, Download{0x1C13, 0, {0}},
                            Download{0x1C13, 1, {0x01, 0x1A}}, Download{0x1C13, 0, {1}}));
    // Register 0x0981 switches on the cyclic operation and SYNC0, and 0x09A0 holds the SYNC0 cycle
    // in nanoseconds: 1'000'000 is 1 ms.
    EXPECT_EQ(segment[1].Register<uint8_t>(0x0981), 3);
    EXPECT_EQ(segment[1].Register<uint32_t>(0x09A0), 1'000'000U);
    EXPECT_THAT(console.Take(),
                HasSubstr("Slave Idx = 1 DC SYNC0 ON.\nPanasonic A5N slave 1 set, retval = 1\n"));

    // The hook reads the mode on each call: with mode 0 it must switch SYNC0 off again, not leave
    // it as it was.
    ecGn_SetEngineMode(0, &err);
    _ecNet_SetupHookA5N(1);
    EXPECT_EQ(segment[1].Register<uint8_t>(0x0981), 0);
}

TEST_F(BringUp, ChecksOfSlaveAndAxisNumbers)
{
    // Fills the network to the 199 slaves a scan accepts, so the highest valid index is checked as
    // well.
    Start(std::vector(199, sim::Coupler()));
    EXPECT_CALL_GIVES(_ecSlv_IsValidSlaveIdx(kNet, 199, &err), true, 0);
    EXPECT_CALL_GIVES(_ecSlv_IsValidSlaveIdx(kNet, 0, &err), false, -25);
    EXPECT_CALL_GIVES(_ecSlv_FindByConfigAddr(kNet, 0x1000 + 199, &err), true, 0);
    EXPECT_CALL_GIVES(_ecSlv_FindByConfigAddr(kNet, 0, &err), false, -25);
    // Axis 5 is a possible number that no slave here has, so the answer is no without an error.
    // Axis 64 is out of range and gives one.
    EXPECT_CALL_GIVES(_ecmSx_IsValidAxis(kNet, 5, &err), false, 0);
    EXPECT_CALL_GIVES(_ecmSx_IsValidAxis(kNet, 64, &err), false, -30);
    EXPECT_CALL_GIVES(theApp.GetNetBlock(8, &err), nullptr, -70);

    // A count that is too large must not widen the check: it is cut to 200 in the block itself,
    // and index 200 is still refused.
    theApp.ActiveBlock().slaveCount = 1000;
    EXPECT_CALL_GIVES(_ecSlv_IsValidSlaveIdx(kNet, 200, &err), false, -25);
    EXPECT_EQ(theApp.ActiveBlock().slaveCount, 200U);
}

TEST_F(BringUp, TheMakersValuesCanBeOverridden)
{
    // Has to be written before the network is started. Kinds 5 and 6 both claim code 9, so both
    // lose their entries and 9 belongs to no kind. The empty item in Kind8 and a vendor of 2 to
    // the power of 32, too large for 32 bits, are refused too.
    WriteMakerSection(
        "VendorId = 0x77 ; ours\n"
        "Kind1=0x201, 5\nKind2=0x101\n" // a swap is no conflict
        "Kind5=9\nKind6=9,10\n"         // this is, for both
        "Kind7=0x501\n"                 // and so is this, once kind 5 has its default back
        "Kind8=1,,2\nKind4bRevisions=7\nTargetReachedVendorId=0x100000000\nFirmwarePassword=hunter2\n");
    // Under the swapped values product 0x101 is of kind 2, and the vendor is the one set above.
    Start({sim::IoModule(0, 8 * 33).WithIdentity(0x77, 0x101)});
    EXPECT_CALL_GIVES(ecaiGetNumChannels(kNet, &err), 8, 0);

    const MakerValues maker = Maker();
    EXPECT_EQ(maker.KindOf(5), 1);
    EXPECT_EQ(maker.KindOf(9), 0);
    EXPECT_EQ(maker.KindOf(0x501), 5);
    EXPECT_EQ(maker.KindOf(0x801), 8);
    EXPECT_EQ(maker.devInfoProduct, 0x201U);
    EXPECT_EQ(maker.kind4bRevisions, (Codes{1, {7}}));
    EXPECT_FALSE(maker.targetReachedVendorId);

    // Each refused key is named on the console, but the value given with an unknown key must not
    // be printed.
    const std::string text = console.Take();
    for (const char* key :
         {"Kind5 ", "Kind6 ", "Kind7 ", "Kind8 ", "TargetReachedVendorId ", "FirmwarePassword "})
        EXPECT_THAT(text, HasSubstr(key));
    EXPECT_THAT(text, Not(testing::AnyOf(HasSubstr("Kind1 "), HasSubstr("hunter2"))));
    WriteMakerSection("");
}

} // namespace
} // namespace ravo::test
