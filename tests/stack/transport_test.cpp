/*
 * Sends single datagrams and whole frames over a simulated segment and checks that a caller gets
 * the answer to its own frame or a plain failure. Frame indexes tie the tests together: a sender
 * takes one of 16, the answer is recognised by it, and it must be free again afterwards, which
 * BusyIndexes confirms. The first tests look at one caller and exact frame bytes, and later ones
 * add several threads, a port that closes, a ring with two adapters and a cable with random
 * faults. Time is virtual, so waits can be measured closely.
 */
#include "platform/thread.h"
#include "stack/adapters.h"
#include "tests/stack/network.h"

#include <atomic>
#include <set>

namespace ravo::test
{
namespace
{

constexpr size_t kHandlesPerAdapter = 2; // one for the services, one for the cycle

using sim::kAlways;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint16_t kRam = 0x0F80; // user memory, which any slave has

// One slave, addressed by position, with a known word in its memory.
struct Transport : testing::Test, Network
{
    // Words travel with the low byte first, so 0x34, 0x12 is read as 0x1234.
    Transport() : Network({sim::Coupler()}) { segment[1].SetMemory(kRam, {0x34, 0x12}); }

    // Returns the working counter, which is 1 when the slave answered, or -1 when no answer came
    // in time.
    int32_t Read(int32_t timeout = 2'000) { return ec_dgram_aprd(port, 0, kRam, BytesOf(value), timeout); }

    // Leaves the answer uncollected and the index taken; the caller has to fetch it by the index
    // returned. The frames differ in nothing but that index.
    uint8_t SendRead()
    {
        const uint8_t index = ec_nic_get_index(port).value();
        ec_dgram_setup(port.tx_buf[index], EcCommand::Aprd, index, 0, kRam, BytesOf(value));
        ec_nic_send_redundant(port, index);
        return index;
    }

    // A start value that the slave does not hold, so an untouched buffer can be told from one that
    // was read.
    uint16_t value = 0xAAAA;
};

TEST(TimeBase, BorrowsAndWraps)
{
    // 7.1 s less 5.9 s: the microseconds borrow a second, which gives 1.2 s.
    EXPECT_EQ(ec_os_time_diff({5, 900'000}, {7, 100'000}), (EcTime{1, 200'000}));

    // 0xFFFFFFF0 + 0x20 wraps to 0x10, and the unsigned difference is still 0x20.
    MsCounter_Set(0xFFFFFFF0);
    MsCounter_Add(0x20);
    EXPECT_EQ(MsCounter_Get(), 0x10U);
    EXPECT_EQ(MsCounter_Elapsed(0xFFFFFFF0), 0x20U);

    const EcTimer timer = StartTimer(1'999'999);
    ec_os_sleep_us(1'999'990);
    EXPECT_FALSE(ec_os_timer_expired(timer));
    ec_os_sleep_us(10);
    EXPECT_TRUE(ec_os_timer_expired(timer));
    // A negative time counts as already over and not as a very long one.
    EXPECT_TRUE(ec_os_timer_expired(StartTimer(-1)));
}

TEST(Frame, HasTheWireLayout)
{
    EcFrame frame;
    // Any byte that the setup forgets to write shows up as 0xEE.
    frame.buffer.fill(0xEE);
    ec_nic_init_header(frame);
    const std::array<uint8_t, 2> data{0x11, 0x22};
    ASSERT_TRUE(ec_dgram_setup(frame, EcCommand::Fprd, 3, 0x1001, 0x0130, data));
    // The offset returned counts from the end of the Ethernet header: 2 + 14 bytes for the first
    // datagram + 10 for this header = 26. In the same way the third datagram's data is at 2 + 14 +
    // 14 + 10 = 40.
    EXPECT_EQ(ec_dgram_append(frame, EcCommand::Bwr, 3, true, 0, 0x0120, data), 26);
    EXPECT_EQ(ec_dgram_append(frame, EcCommand::Lrw, 3, false, 0x5678, 0x1234, {}), 40);

    // The EtherCAT length covers all three datagrams: 14 + 14 + 12 = 40. Appending also sets the
    // top bit of the length word in the datagram before, hence 2, 0x80 in the first one.
    const std::vector<uint8_t> expected{
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1,    1, 1, 1,    1,    0x88, 0xA4, // Ethernet
        40,   0x10,                                                                // EtherCAT
        4,    3,    0x01, 0x10, 0x30, 0x01, 2, 0x80, 0, 0, 0,    0,    0,    0,    // a read sends zeros
        8,    3,    0,    0,    0x20, 0x01, 2, 0x80, 0, 0, 0x11, 0x22, 0,    0,    // more follows
        12,   3,    0x78, 0x56, 0x34, 0x12, 0, 0,    0, 0, 0,    0};
    EXPECT_THAT(expected, ElementsAreArray(frame.View().data(), frame.length));
}

TEST_F(Transport, RefusesWhatDoesNotFitAFrame)
{
    // 1,486 bytes are the most that fit: 2 + 10 + 1,486 + 2 = 1,500, a full Ethernet payload. The
    // coupler maps no logical address, so the frame returns with a count of 0, which is not a
    // failure.
    std::vector<uint8_t> data(1486);
    EXPECT_EQ(ec_dgram_lrw(port, 0, data, 2'000), 0);
    int64_t time = 0;
    // The same data is refused here, because the datagram for the time has to fit in the frame as
    // well.
    EXPECT_EQ(ec_dgram_lrw_dc(port, 0, data, 0, time, 2'000), -1);
    data.push_back(0);
    EXPECT_EQ(ec_dgram_lrw(port, 0, data, 2'000), -1);
    // A refused call sends no frame and keeps no index.
    EXPECT_EQ(segment.FrameCount(), 1U);
    EXPECT_EQ(BusyIndexes(), 0U);
}

TEST(Datagram, EachCommandReachesItsSlaves)
{
    Network net({sim::Coupler(), sim::Coupler(), sim::Coupler()});
    const auto words = [&]
    {
        return std::array{net.segment[1].Register<uint16_t>(kRam), net.segment[2].Register<uint16_t>(kRam),
                          net.segment[3].Register<uint16_t>(kRam)};
    };
    EXPECT_EQ(ec_dgram_bwr(net.port, 0, kRam, BytesOf(uint16_t{1}), 2'000), 3);
    // Each slave adds 1 to the position, and the one that sees 0 is addressed, so 0xFFFF is the
    // second slave and 0xFFFE the third.
    EXPECT_EQ(ec_dgram_apwr_word(net.port, 0xFFFF, kRam, 2, 2'000), 1);
    // Register 0x0010 holds the station address; the first slave answers to 0x77 from here on.
    EXPECT_EQ(ec_dgram_apwr_word(net.port, 0, 0x0010, 0x77, 2'000), 1);
    EXPECT_EQ(ec_dgram_fpwr_word(net.port, 0x77, kRam, 4, 2'000), 1);
    EXPECT_THAT(words(), ElementsAre(4, 2, 1));
    EXPECT_EQ(ec_dgram_aprd_word(net.port, 0xFFFE, kRam, 2'000), 1);
    EXPECT_EQ(ec_dgram_fprd_word(net.port, 0x77, kRam, 2'000), 4);

    uint16_t value = 0x100;
    EXPECT_EQ(ec_dgram_fprd(net.port, 0x78, kRam, BytesOf(value), 2'000), 0);
    EXPECT_EQ(value, 0x100) << "nobody answered";
    // A broadcast read combines the slaves' words by OR: 4 | 2 | 1 = 7.
    EXPECT_EQ(ec_dgram_brd(net.port, 0, kRam, BytesOf(value), 2'000), 3);
    EXPECT_EQ(value, 7);
    // The second slave puts its own 2 into the datagram, and the others write what passes them.
    // The first comes before it and so gets the 7 that was sent, while the third gets the 2.
    EXPECT_EQ(ec_dgram_armw(net.port, 0xFFFF, kRam, BytesOf(value), 2'000), 3);
    EXPECT_THAT(words(), ElementsAre(7, 2, 2));
    EXPECT_EQ(ec_dgram_frmw(net.port, 0x77, kRam, BytesOf(value), 2'000), 3);
    EXPECT_THAT(words(), ElementsAre(7, 7, 7));
}

TEST_F(Transport, SendsAgainEveryTwoMillisecondsUntilTheTimeOut)
{
    segment.Inject(sim::LoseAnswer(), {.count = kAlways});
    // A frame goes out at 0, 2 and 4 ms while time remains, so 6,000 us give three sends, and even
    // a time of 0 gives one.
    for (const auto& [timeout, sends] : {std::pair{0, 1U}, {1'000, 1U}, {2'000, 1U}, {6'000, 3U}})
    {
        const size_t before = segment.FrameCount();
        EXPECT_EQ(Read(timeout), -1);
        EXPECT_EQ(segment.FrameCount() - before, sends) << timeout;
    }
    EXPECT_EQ(value, 0xAAAA);
    EXPECT_EQ(BusyIndexes(), 0U);

    segment.ClearFaults();
    // Two requests are lost, and the third, at 4 ms, still lies within the 6 ms.
    segment.Inject(sim::LoseRequest(), {.count = 2});
    EXPECT_EQ(Read(6'000), 1);
    EXPECT_EQ(value, 0x1234);
}

TEST_F(Transport, TakesOnlyTheWholeAnswerToWhatItSent)
{
    // Offsets count from the start of the frame: 14 and 15 are the EtherCAT header, 16 the
    // command, 17 the index, 18 the station, 20 the register and 22 the length. The whole answer
    // has 14 + 2 + 10 + 2 + 2 = 30 bytes, so cutting it to 29 takes away half of the working
    // counter.
    const std::pair<const char*, sim::Fault> faults[] = {
        {"EtherType", sim::Corrupt(13)},      {"frame length", sim::Corrupt(14, 1)},
        {"command", sim::Corrupt(16, 1)},     {"idle index", sim::Corrupt(17, 1)},
        {"no index", sim::Corrupt(17, 0x10)}, {"station", sim::Corrupt(18, 1)},
        {"register", sim::Corrupt(20, 1)},    {"data length", sim::Corrupt(22, 1)},
        {"cut short", sim::Truncate(29)},     {"a stump", sim::Truncate(5)}};
    for (const auto& [name, fault] : faults)
    {
        segment.Inject(fault);
        // 2,000 us allow a single send, so no second frame can hide that the first answer was
        // turned down.
        EXPECT_EQ(ec_dgram_fprd(port, 0, kRam, BytesOf(value), 2'000), -1) << name;
        EXPECT_EQ(BusyIndexes(), 0U) << name;
    }
    segment.Inject(sim::Rewrite([](sim::Bytes& answer) { answer.resize(3000); }));
    EXPECT_EQ(ec_dgram_fprd(port, 0, kRam, BytesOf(value), 2'000), 1) << "padding does no harm";
}

// A status that is polled is the same command again and again, so only the index tells its answers apart.
TEST_F(Transport, AnOldAnswerNeverPassesForThatOfALaterPoll)
{
    // Each delay is longer than the 2 ms after which a poll sends again, so the old answer arrives
    // while that poll or a later one is waiting.
    for (int delayUs = 2'100; delayUs < 6'000; delayUs += 70)
    {
        segment.Inject(sim::Delay(std::chrono::microseconds(delayUs)));
        segment.Inject(sim::Duplicate(300us), {.skip = 5, .count = 20});
        segment.Inject(sim::Delay(60us), {.count = kAlways});
        for (uint8_t poll = 0; poll < 100; ++poll)
        {
            // The slave's word changes before each poll, so an answer from an earlier poll would
            // carry a smaller number.
            segment[1].SetMemory(kRam, {poll, 0});
            ASSERT_EQ(Read(6'000), 1);
            ASSERT_EQ(value, poll) << delayUs;
        }
        segment.ClearFaults();
        // Gives stray answers time to arrive before the next delay is tried.
        platform::SleepFor(1s);
    }
}

TEST_F(Transport, FilesAnotherWaitersAnswerForIt)
{
    const uint8_t first = SendRead();
    segment.Inject(sim::Delay(500us));
    const uint8_t second = SendRead();
    segment.Inject(sim::Delay(900us));
    const uint8_t third = SendRead();
    // By now the first two answers are in, the second after 500 us, but not the third, which takes
    // 900 us.
    platform::SleepFor(700us);
    EXPECT_EQ(ec_nic_read_frame(port, third, EcSide::Primary), -2);
    EXPECT_EQ(ec_nic_read_frame(port, third, EcSide::Primary), -1);

    // The calls made for the third index have already filed the other two answers, so fetching
    // them needs no further read of the adapter.
    const size_t reads = adapter.ReadCount();
    EXPECT_EQ(ec_nic_read_frame(port, first, EcSide::Primary), 1);
    EXPECT_EQ(ec_nic_read_frame(port, second, EcSide::Primary), 1);
    EXPECT_EQ(adapter.ReadCount(), reads);

    platform::SleepFor(700us);
    EXPECT_EQ(ec_nic_wait_frame(port, third, 0), 1) << "even a wait without time looks once";
}

TEST_F(Transport, WaitsWithoutSpinning)
{
    adapter.Unplug();
    uint8_t index = SendRead();
    size_t reads = adapter.ReadCount();
    // A full second with fewer than 20 reads means that the waiter sleeps instead of asking over
    // and over.
    EXPECT_GE(Timed([&] { EXPECT_EQ(ec_nic_wait_frame(port, index, 1'000'000), -1); }), 1s);
    EXPECT_LT(adapter.ReadCount() - reads, 20U);

    // An adapter in error has no handle to sleep on.
    adapter.FailReads();
    index = SendRead();
    reads = adapter.ReadCount();
    EXPECT_EQ(ec_nic_wait_frame(port, index, 1'000'000), -1);
    // About 10,000 reads in a second are one in 100 us: the waiter still pauses between them
    // without a handle to wait on.
    EXPECT_LT(adapter.ReadCount() - reads, 10'100U);
}

// Answers arrive at every moment of a waiter's going to sleep.
TEST_F(Transport, NobodySleepsThroughAnAnswerThatAnotherThreadRead)
{
    // The seed changes both the order of the threads and the delay, from 0 to 39 us.
    for (uint32_t seed = 1; seed <= 80; ++seed)
    {
        segment.ClearFaults();
        segment.Inject(sim::Delay(std::chrono::microseconds(seed % 40)), {.count = kAlways});
        ShuffleThreads(seed);
        const auto read = [&] { EXPECT_EQ(ec_dgram_aprd_word(port, 0, kRam, 2'000), 0x1234); };
        const auto inThreeThreads = [&]
        {
            std::array<platform::Thread, 3> threads;
            for (platform::Thread& thread : threads)
                thread.Start("reader", read);
        };
        // A reader that missed its wake-up would stay until its 2,000 us are over, so 1 ms tells
        // the two apart.
        EXPECT_LT(Timed(inThreeThreads), 1ms) << seed;
    }
    ShuffleThreads(0);
}

TEST_F(Transport, WaitsForAFreeIndexAndLeavesTheReservedOnes)
{
    // With 2 of 16 held back, 14 are left for ordinary callers, and the loop below takes them all.
    ec_nic_reserve_indexes(port, 2);
    std::set<uint8_t> held;
    for (int n = 0; n < 14; ++n)
        held.insert(ec_nic_get_index(port).value());

    std::atomic<int32_t> result = 0;
    platform::Thread caller;
    caller.Start("caller", [&] { result = Read(); });
    // The read allows 2,000 us for its answer, yet after a second it has neither failed nor
    // succeeded: waiting for an index does not count against that time.
    platform::SleepFor(1s);
    EXPECT_EQ(result, 0);

    held.insert(ec_nic_get_reserved_index(port).value());
    held.insert(ec_nic_get_reserved_index(port).value());
    EXPECT_EQ(held.size(), 16U);
    EXPECT_FALSE(ec_nic_get_reserved_index(port));

    // One free index is enough to let the waiting caller go on.
    ec_nic_set_buf_state(port, 5, EcBufState::Empty);
    caller.Join();
    EXPECT_EQ(result, 1);
}

TEST_F(Transport, AClosedPortFailsAtOnceAndOpensAgain)
{
    // The port is already open, and opening it again must replace its two handles and not add two
    // more.
    ASSERT_TRUE(ec_init(ctx, "sim0"));
    EXPECT_EQ(adapter.OpenHandles(), kHandlesPerAdapter);
    ASSERT_TRUE(ToPreOp());
    ec_shutdown(ctx);
    EXPECT_EQ(adapter.OpenHandles(), 0U);

    // Calls that allow a whole second return within 100 us, as no answer can come through a closed
    // port.
    EXPECT_LT(Timed([&] { EXPECT_EQ(Read(1'000'000), -1); }), 100us);
    EXPECT_LT(Timed([&] { EXPECT_EQ(ec_wait_state(ctx, 1, sim::kOp, 1'000'000), 0); }), 100us);
    EXPECT_FALSE(ec_nic_send(port, 0, EcSide::Primary));
    EXPECT_EQ(ec_nic_wait_frame(port, 0, 1'000), -1);

    EXPECT_EQ(Printed([&] { EXPECT_FALSE(ec_init(ctx, "none")); }),
              "interface none could not open with pcap\n");
    // Neither the shutdown nor the failed attempt keeps the port from opening again.
    ASSERT_TRUE(ec_init(ctx, "sim0"));
    EXPECT_EQ(Read(), 1);
}

TEST(Adapters, AreListedWithLongTextsCut)
{
    sim::Adapter first(std::string(200, 'n'));
    sim::Adapter second("eth1");
    first.SetDescription(std::string(200, 'd'));
    second.SetDescription("");

    const std::vector<NetAdapterInfo> list = ec_adapter_list_get();
    ASSERT_EQ(list.size(), 2U);
    // Names and descriptions of 200 characters are cut to 127.
    EXPECT_EQ(list[0].name, std::string(127, 'n'));
    EXPECT_EQ(list[0].description, std::string(127, 'd'));
    EXPECT_STREQ(list[1].name, "eth1");
    EXPECT_STREQ(list[1].description, "");

    sim::FailAdapterList("no driver");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ec_adapter_list_get().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in pcap_findalldevs_ex: no driver\n");
    // The failure is set for the simulator as a whole and not on an object of this test, so it is
    // taken back here.
    sim::FailAdapterList("");
}

TEST(Redundancy, ReachesEverySlaveWhereverTheRingBreaks)
{
    Network net(std::vector(3, sim::IoModule(8, 8).WithLoopback()));
    sim::Adapter far("sim1", net.segment, sim::End::Far);
    // Whichever side fails to open, the other must not stay open, which the handle count shows.
    ASSERT_FALSE(ec_init_redundant(net.ctx, ec_redundant_port, "none", "sim1"));
    ASSERT_FALSE(ec_init_redundant(net.ctx, ec_redundant_port, "sim0", "none"));
    EXPECT_EQ(sim::OpenHandles(), 0U);
    ASSERT_TRUE(ec_init_redundant(net.ctx, ec_redundant_port, "sim0", "sim1"));
    ASSERT_TRUE(net.ToOp());

    // 0 leaves the ring whole; the other values unplug it at one slave after another.
    for (const uint8_t cut : {0, 1, 2, 3})
    {
        if (cut != 0)
            net.segment[cut].Unplug();
        const std::vector<uint8_t> outputs{uint8_t(0x10 + cut), uint8_t(0x20 + cut), uint8_t(0x30 + cut)};
        std::ranges::copy(outputs, net.map.begin());
        EXPECT_EQ(net.Cycle(), 9) << +cut;
        // The loopback may lag a cycle behind, so the inputs are compared after a second cycle
        // with the same outputs. Both must count 9, three for each slave, broken ring or not.
        EXPECT_EQ(net.Cycle(), 9) << +cut;
        EXPECT_THAT(outputs, ElementsAreArray(&net.map[3], 3));
        EXPECT_EQ(ec_read_all_states(net.ctx), sim::kOp);
        if (cut != 0)
            net.segment[cut].Plug();
    }

    // The companion's answer is not the frame's, and the frame's is good without the companion.
    net.segment.Inject(sim::LoseAnswer(), {.when = sim::IsProcessData});
    // The companion is a broadcast read, as the next fault shows, so its return cannot make up for
    // the lost process data.
    EXPECT_EQ(net.Cycle(), 0);
    net.segment.Inject(sim::LoseAnswer(), {.when = sim::Is(sim::Command::Brd)});
    EXPECT_EQ(net.Cycle(), 9);

    EXPECT_EQ(net.BusyIndexes(), 0U);
    ec_shutdown(net.ctx);
    EXPECT_EQ(sim::OpenHandles(), 0U);
}

// The companion of a frame goes out through the redundant side. A sender held up inside that send, as a
// system call can be, holds up nobody else's frames.
TEST(Redundancy, ASenderInsideItsCompanionsSendHoldsUpNoOther)
{
    Network net(std::vector(3, sim::IoModule(8, 8).WithLoopback()));
    sim::Adapter far("sim1", net.segment, sim::End::Far);
    ASSERT_TRUE(ec_init_redundant(net.ctx, ec_redundant_port, "sim0", "sim1"));
    ASSERT_TRUE(net.ToOp());

    constexpr size_t kServicesHandle = 0; // opened first
    platform::Event released;
    std::atomic<bool> first = true;
    std::atomic<bool> holding = false;
    far.OnSend(
        [&](size_t handle)
        {
            // Stops just the first send through the services' handle; later ones and those of the
            // cycle pass.
            if (handle != kServicesHandle || !first.exchange(false))
                return;
            holding = true;
            // The limit lets the test end even if the signal never comes.
            released.WaitUntil(platform::Clock::now() + 10s);
            holding = false;
        });
    platform::Thread service;
    ASSERT_TRUE(service.Start("service", [&] { ec_dgram_fprd_word(net.port, 0x1001, kRam, 1'000'000); }));
    // The cycle must not start before the service is really inside its send, or nothing would be
    // tested.
    ASSERT_TRUE(Eventually([&] { return holding.load(); }));

    EXPECT_EQ(net.Cycle(), 9);
    EXPECT_TRUE(holding) << "the cycle waited for the service to leave its send";
    released.Signal();
    service.Join();
    // The hook refers to locals that are destroyed before the adapter, so it is removed while they
    // still exist.
    far.OnSend({});
    EXPECT_EQ(net.Cycle(), 9);
    ec_shutdown(net.ctx);
}

// 32 callers, each with a word of its own, beside a cycle of three frames.
struct Crowd : testing::TestWithParam<uint32_t>, Network
{
    static constexpr uint16_t kCallers = 32;
    static constexpr size_t kModuleBytes = 600;

    // A frame holds at most two pieces of 600 bytes, so the six pieces, outputs first, make three
    // frames.
    Crowd() : Network(std::vector(3, sim::IoModule(kModuleBytes * 8, kModuleBytes * 8))) {}

    // Neighbours differ only in the station or only in the register.
    void Call(uint16_t caller, int32_t timeout)
    {
        // Caller 7 uses station 0x1002 and register 0x0F84; caller 6 shares its register and
        // caller 4 its station.
        const uint16_t station = 0x1001 + caller % 3;
        const uint16_t reg = kRam + caller / 3 * 2;
        for (uint16_t round = 0; round < 12; ++round)
        {
            // Holds both caller and round, so caller 7 writes 0x0703 in round 3, and a word that
            // strays from another caller or round is noticed.
            const uint16_t written = caller << 8 | round;
            uint16_t read = 0;
            ASSERT_EQ(ec_dgram_fpwr_word(port, station, reg, written, timeout), 1);
            ASSERT_EQ(ec_dgram_fprd(port, station, reg, BytesOf(read), timeout), 1);
            ASSERT_EQ(read, written);
        }
    }

    // Returns how many cycles were complete.
    int Run()
    {
        // Every input byte is the number of its slave, which tells where the data in the map came
        // from.
        for (uint8_t slave = 1; slave <= 3; ++slave)
            segment[slave].SetInputs(sim::Bytes(kModuleBytes, slave));
        ShuffleThreads(GetParam());

        std::atomic<int> running = kCallers;
        std::array<platform::Thread, kCallers> callers;
        for (uint16_t caller = 0; caller < kCallers; ++caller)
        {
            callers[caller].Start("caller",
                                  [&, caller]
                                  {
                                      Call(caller, 100'000);
                                      // Also reached after a failed assertion, which leaves just
                                      // Call, so the cycle thread does not wait for ever.
                                      --running;
                                  });
        }

        // Needs no atomic: the cycle thread alone changes it, and it is read after that thread has
        // been joined.
        int complete = 0;
        platform::Thread cycle;
        cycle.Start(
            "cycle",
            [&]
            {
                for (; running != 0; platform::SleepFor(1ms))
                    complete += CheckedCycle();
            },
            platform::Priority::TimeCritical);
        cycle.Join();
        ShuffleThreads(0);
        return complete;
    }

    bool CheckedCycle()
    {
        // Cleared before each cycle, so data left from the last one cannot pass for new.
        std::fill_n(ctx.groups[0].inputs, 3 * kModuleBytes, 0);
        ec_send_processdata(ctx);
        EXPECT_EQ(ctx.index_stack.pushed, 3) << "the cycle got no index";
        const int32_t wkc = ec_receive_processdata(ctx, 2'000);
        const bool complete = ec_processdata_complete(ctx);
        // The full count of 3 * 3 and the report of a complete cycle must agree, in both
        // directions.
        EXPECT_EQ(wkc == 9, complete);
        for (uint8_t slave = 1; slave <= 3; ++slave)
        {
            const auto own =
                std::count(ctx.slaves[slave].inputs, ctx.slaves[slave].inputs + kModuleBytes, slave);
            const auto untouched =
                std::count(ctx.slaves[slave].inputs, ctx.slaves[slave].inputs + kModuleBytes, 0);
            // A slave's inputs travel in one frame, so after a loss they are all new or all zero.
            // A mixture would mean that part of an answer was copied.
            EXPECT_EQ(complete ? own : std::max(own, untouched), kModuleBytes);
        }
        return complete;
    }
};

TEST_P(Crowd, NobodyGetsAnothersDataOnABadCable)
{
    // Lost frames can leave the outputs without an update for a while, which must not take the
    // slaves out of OP.
    segment.EnableWatchdogs(false);
    ASSERT_TRUE(ToOp());
    uint32_t seed = GetParam() * 100;
    segment.Inject(sim::Delay(60us), {.count = kAlways});
    // Each fault gets its own seed, 201 to 207 when the parameter is 2, so they strike
    // independently but the same in every run. They start after the bring-up, which has a good
    // cable.
    for (const sim::Fault& fault : {sim::LoseRequest(), sim::LoseAnswer(), sim::Delay(700us), sim::Delay(3ms),
                                    sim::Duplicate(), sim::Duplicate(40us), sim::Truncate(27)})
        segment.Inject(fault, {.count = kAlways, .chance = 0.03, .seed = ++seed});

    EXPECT_GT(Run(), 10);
    EXPECT_EQ(BusyIndexes(), 0U);
}

// The end is excluded, so the seeds are 1 to 4.
INSTANTIATE_TEST_SUITE_P(Seeds, Crowd, testing::Range(1U, 5U));

} // namespace
} // namespace ravo::test
