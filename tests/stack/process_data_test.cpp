/*
 * Builds networks of simulated slaves, has the stack lay out their process data in one map, and
 * compares that map bit by bit with what the slaves hold. The central check, ExpectRightBits,
 * works out the packing on its own from the plain list of sizes and shares no code with the
 * stack's mapping. A network must have been brought up and mapped before a cycle carries data, so
 * the tests go through ToOp or take its steps singly when they look at a refusal. Faults injected
 * into the segment then show what a cycle does with answers that are lost, late, doubled or
 * altered.
 */
#include "stack/dc.h"
#include "tests/stack/network.h"
#include "tests/support/allocations.h"

#include <random>

namespace ravo::test
{
namespace
{

using sim::Command;
using testing::ElementsAre;
using testing::HasSubstr;

// The process data of one slave; 0 in a direction means that the slave takes no room there and
// adds nothing to the working counter.
struct Size
{
    size_t outputs; // bits
    size_t inputs;
};

// Slaves are counted from 1, so sizes[n] describes slave n + 1, and slave 0 stands for the network
// as a whole.
std::vector<sim::Device> Modules(const std::vector<Size>& sizes)
{
    std::vector<sim::Device> devices;
    for (const Size& size : sizes)
        devices.push_back(sim::IoModule(size.outputs, size.inputs));
    return devices;
}

// A module with one byte on each sync manager, at the given addresses; the last so many are inputs.
sim::Device Scattered(const std::vector<uint16_t>& starts, size_t inputs)
{
    sim::Device device;
    // With five starts and two inputs, sm 3 and 4 satisfy sm + 2 >= 5 and become inputs, while 0
    // to 2 stay outputs. The object indexes carry sm as an offset, so each sync manager gets a PDO
    // of its own.
    for (uint8_t sm = 0; sm < starts.size(); ++sm)
    {
        const bool input = sm + inputs >= starts.size();
        const sim::PdoEntry entry{uint16_t((input ? 0x6000 : 0x7000) + sm), 1, 8};
        (input ? device.txPdos : device.rxPdos)
            .push_back({uint16_t((input ? 0x1A00 : 0x1600) + sm), {entry}, sm});
        device.syncManagerStarts[sm] = starts[sm];
    }
    return device;
}

// Bits count from the least significant one of each byte: first = 10 and count = 3 give bits 2, 3
// and 4 of byte 1. Both sides of a comparison are brought to this form because a slave's bits may
// start anywhere in a map byte.
std::vector<bool> BitsAt(const uint8_t* bytes, size_t first, size_t count)
{
    std::vector<bool> bits;
    for (size_t bit = first; bit < first + count; ++bit)
        bits.push_back((bytes[bit / 8] >> bit % 8 & 1) != 0);
    return bits;
}

// Sends random data both ways, and expects each slave's bits where the packing rule puts them.
void ExpectRightBits(Network& net, const std::vector<Size>& sizes)
{
    // The fixed seed makes each run send the same bytes, so a failure can be repeated.
    std::mt19937 random(1);
    const auto randomBytes = [&](size_t count)
    {
        sim::Bytes bytes(count);
        std::ranges::generate(bytes, [&] { return static_cast<uint8_t>(random()); });
        return bytes;
    };
    // The input part is filled with random bytes too, so it matches the slaves only after the
    // cycle has overwritten it.
    CopyBytes(net.map, randomBytes(net.map.size()));
    int32_t expectedWkc = 0;
    for (size_t slave = 1; slave <= sizes.size(); ++slave)
    {
        net.segment[slave].SetInputs(randomBytes((sizes[slave - 1].inputs + 7) / 8));
        // A slave that takes outputs adds 2 and one that gives inputs adds 1, so {8, 8} adds 3.
        // The same sum is expected when the cycle is split into LRD and LWR frames.
        expectedWkc += (sizes[slave - 1].outputs != 0 ? 2 : 0) + (sizes[slave - 1].inputs != 0 ? 1 : 0);
    }
    EXPECT_EQ(net.Cycle(), expectedWkc);
    EXPECT_TRUE(ec_processdata_complete(net.ctx));

    // The running position in the map, in bits. Aligning rounds it up to a whole byte: 9 becomes
    // 16, while 8 stays 8.
    size_t bit = 0;
    const auto align = [&] { bit = (bit + 7) / 8 * 8; };
    // The outputs of all slaves come first and the inputs of all slaves follow, so one counter
    // runs through both passes.
    for (const bool outputs : {true, false})
    {
        for (size_t slave = 1; slave <= sizes.size(); ++slave)
        {
            const size_t bits = outputs ? sizes[slave - 1].outputs : sizes[slave - 1].inputs;
            if (bits == 0)
                continue;
            // Data of 8 bits or more starts and ends on a byte boundary, while smaller pieces
            // follow each other without gaps and may cross one. In the case "Six" the outputs of
            // 2, 4, 16, 3 and 7 bits begin at bits 0, 2, 8, 24 and 27 and end at 34, which rounds
            // up to 5 bytes.
            if (bits >= 8)
                align();
            const EcSlave& record = net.ctx.slaves[slave];
            ASSERT_EQ(outputs ? record.outputs : record.inputs, &net.map[bit / 8]) << slave;
            ASSERT_EQ(outputs ? record.output_start_bit : record.input_start_bit, bit % 8) << slave;
            // The byte count is 0 for a slave with fewer than 8 bits, as it owns no whole byte; 12
            // bits count as 2 bytes.
            ASSERT_EQ(outputs ? record.output_bytes : record.input_bytes, bits < 8 ? 0 : (bits + 7) / 8)
                << slave;
            // In the slave's own memory the data begins at bit 0, whatever its start bit in the
            // map.
            const sim::Bytes inSlave = outputs ? net.segment[slave].Outputs() : net.segment[slave].Inputs();
            ASSERT_EQ(BitsAt(net.map.data(), bit, bits), BitsAt(inSlave.data(), 0, bits)) << slave;
            bit += bits;
            if (bits >= 8)
                align();
        }
        // Inputs never share a byte with outputs: the first input starts at the next whole byte.
        align();
    }
    // Slave 0 carries the totals, padding included; for "Six" they are 5 + 5 = 10 bytes.
    EXPECT_EQ(net.ctx.slaves[0].output_bytes + net.ctx.slaves[0].input_bytes, bit / 8);
}

using Part = std::tuple<Command, uint32_t, size_t>; // a frame's command, logical address and bytes

// Notes just the first datagram of each frame, so a further one appended behind the process data
// leaves the list as it is.
std::vector<Part> FramesOfACycle(Network& net)
{
    net.segment.StartLog();
    net.Cycle();
    std::vector<Part> parts;
    for (const sim::Exchange& exchange : net.segment.Log())
    {
        const sim::Datagram first = exchange.request.First();
        parts.emplace_back(first.command, first.LogicalAddress(), first.data.size());
    }
    return parts;
}

// One layout with the frames it should give, once with LRW and once with a slave that blocks LRW.
struct Case
{
    const char* name;
    std::vector<Size> sizes;
    std::vector<Part> frames{}; // not checked when empty
    std::vector<Part> splitFrames{};
};

// Repeats nine kinds that mix shared bytes, whole bytes and empty directions. As 199 = 22 * 9 + 1,
// the last slave is of the first kind again.
std::vector<Size> FullNetwork()
{
    const std::array<Size, 9> kinds{
        {{2, 0}, {7, 3}, {256, 200}, {0, 5}, {0, 0}, {12, 1}, {5, 440}, {320, 0}, {6, 6}}};
    std::vector<Size> sizes;
    for (size_t n = 0; n < 199; ++n)
        sizes.push_back(kinds[n % kinds.size()]);
    return sizes;
}

std::vector<Case> Cases()
{
    constexpr Command lrw = Command::Lrw, lrd = Command::Lrd, lwr = Command::Lwr;
    // A frame carries at most 1,466 bytes of process data, and a cut never goes through a slave's
    // data. 8,000 bits each way are 1,000 + 1,000 bytes, so the inputs open a second frame at
    // 1000. In "BitsAcrossTheCut" the first slave fills 1,465 bytes, and the 13 bits behind it
    // need two more. The 4-bit slave lies across those two bytes, so both go to the second frame
    // and the first ends at 1465.
    return {
        {"One", {{800, 800}}, {{lrw, 0, 200}}, {{lrd, 100, 100}, {lwr, 0, 100}}},
        {"Six",
         {{0, 0}, {2, 0}, {4, 7}, {16, 3}, {3, 12}, {7, 1}},
         {{lrw, 0, 10}},
         {{lrd, 5, 5}, {lwr, 0, 5}}},
        {"Full", FullNetwork()},
        {"OnlyInputs", {{0, 16}, {0, 4}}, {{lrw, 0, 3}}, {{lrd, 0, 3}}},
        {"OnlyOutputs", {{4, 0}}, {{lrw, 0, 1}}, {{lwr, 0, 1}}},
        {"InputsBeginASegment",
         {{8000, 0}, {0, 8000}},
         {{lrw, 0, 1000}, {lrw, 1000, 1000}},
         {{lrd, 1000, 1000}, {lwr, 0, 1000}}},
        {"LargestSlaveBehindASharedByte", {{2, 0}, {11728, 0}}, {{lrw, 0, 1}, {lrw, 1, 1466}}},
        {"BitsAcrossTheCut", {{11720, 0}, {6, 0}, {4, 0}, {3, 0}}, {{lrw, 0, 1465}, {lrw, 1465, 2}}},
    };
}

using Exchange = testing::TestWithParam<std::tuple<Case, bool>>;

TEST_P(Exchange, CarriesTheRightBits)
{
    const auto& [layout, split] = GetParam();
    std::vector<sim::Device> devices = Modules(layout.sizes);
    // One slave that blocks LRW is enough to split the whole cycle, even if it has no process data
    // itself, as the first one in "Six".
    devices[0].blocksLrw = split;
    Network net(devices);
    ASSERT_TRUE(net.ToOp());
    ASSERT_TRUE(ec_dc_configure(net.ctx)); // the system time must fit beside the largest segment
    ExpectRightBits(net, layout.sizes);

    const std::vector<Part> frames = FramesOfACycle(net);
    // A case without a list still has to need more than one frame, or it would not test the cut.
    if (const std::vector<Part>& expected = split ? layout.splitFrames : layout.frames; !expected.empty())
        EXPECT_EQ(frames, expected);
    else
        EXPECT_GT(frames.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(, Exchange, testing::Combine(testing::ValuesIn(Cases()), testing::Bool()),
                         [](const auto& test) {
                             // Both runs of a layout need distinct names, so the second gets a
                             // suffix, as in "SixSplit".
                             return std::get<0>(test.param).name +
                                    std::string(std::get<1>(test.param) ? "Split" : "");
                         });

// Sources that disagree show which of them was used: the first slave's SII lists 8 output bits and
// its CoE objects 24, and 24 is expected.
TEST(Mapping, AsksTheMailboxBeforeTheSii)
{
    sim::Device coe = sim::IoModule(24, 40).WithMailbox(sim::kCoe);
    coe.siiRxPdos = sim::IoModule(8, 0).rxPdos;
    const sim::Device whole = sim::IoModule(16, 8).WithMailbox(sim::kCoe).WithCompleteAccess();
    Network net({coe, whole, sim::SoeDrives(2), sim::IoModule(8, 32).WithMailbox(sim::kFoe)});
    ASSERT_TRUE(net.ToOp());
    ExpectRightBits(net, {{24, 40}, {16, 8}, {128, 96}, {8, 32}});
}

TEST(Mapping, AnAssignmentReadEmptyEmptiesItsSyncManager)
{
    // The SIIs list defaults, while the CoE objects assign no PDO in one direction, or in both.
    sim::Device noOutputs = sim::IoModule(0, 8).WithMailbox(sim::kCoe);
    // If an empty assignment were taken for a missing one, these 8 bits would turn up in the map
    // and shift the slaves behind.
    noOutputs.siiRxPdos = sim::IoModule(8, 0).rxPdos;
    sim::Device nothing = sim::IoModule(0, 0).WithMailbox(sim::kCoe).WithCompleteAccess();
    nothing.siiRxPdos = sim::IoModule(16, 0).rxPdos;
    nothing.siiTxPdos = sim::IoModule(0, 8).txPdos;
    Network net({noOutputs, nothing, sim::IoModule(8, 8)});
    ASSERT_TRUE(net.ToOp());
    ExpectRightBits(net, {{0, 8}, {0, 0}, {8, 8}});
    // SM2 carries the outputs and SM3 the inputs, so slave 1 lacks one direction and slave 2 both.
    for (const auto& [slave, sm] : {std::pair{1, 2}, {2, 2}, {2, 3}})
    {
        EXPECT_EQ(net.ctx.slaves[slave].sm[sm].length, 0) << slave << ", SM" << sm;
        // Each sync manager has 8 bytes of registers from 0x0800 on, with the activation at offset
        // 6; for SM2 that is 0x0816.
        EXPECT_EQ(net.segment[slave].Memory(0x0806 + 8 * sm, 1), sim::Bytes{0}) << "not enabled";
    }
    EXPECT_EQ(net.ctx.slaves[1].fmmu_used, 1);
    EXPECT_EQ(net.ctx.slaves[2].fmmu_used, 0);
}

TEST(Mapping, OnlyAdjacentSyncManagersShareAnFmmu)
{
    // Each module has one input, at the last address, which takes an FMMU of its own. The last
    // case has outputs in three runs, 0x1000 to 0x1001, 0x1010 to 0x1012 and 0x1020 to 0x1021, so
    // 3 + 1 = 4.
    const std::pair<std::vector<uint16_t>, int> cases[] = {
        {{0x1000, 0x1001, 0x1100}, 2},
        {{0x1000, 0x1010, 0x1100}, 3},
        {{0x1010, 0x1000, 0x1100}, 3},
        {{0x1000, 0x1001, 0x1010, 0x1011, 0x1012, 0x1020, 0x1021, 0x1100}, 4}};
    for (const auto& [starts, fmmus] : cases)
    {
        Network net({Scattered(starts, 1)});
        ASSERT_TRUE(net.ToOp());
        EXPECT_EQ(net.ctx.slaves[1].fmmu_used, fmmus);
        ExpectRightBits(net, {{8 * (starts.size() - 1), 8}});
    }
}

TEST(Mapping, RefusesANetworkBeyondALimitAndTouchesNothing)
{
    // Two slaves of 1,000 bytes do not fit in one frame, so these fill 15. The input slave without
    // LRW forces a split, and its LRD would be frame 16.
    std::vector<sim::Device> split(15, sim::IoModule(8000, 0));
    split.push_back(sim::IoModule(0, 8).WithoutLrw());

    // In the first case 2 output bytes and two input bytes fill the 4 bytes exactly, so the single
    // bit of slave 3 is what exceeds them.
    const std::tuple<std::vector<sim::Device>, size_t, const char*> cases[] = {
        {Modules({{16, 8}, {0, 8}, {0, 1}}), 4, "Slave 3 cannot be mapped: it exceeds the limit of 4 bytes"},
        {std::vector(70, sim::IoModule(8000, 0)), 70'000,
         "Slave 16 cannot be mapped: it exceeds the limit of 15 frames"},
        {split, 70'000, "Slave 16 cannot be mapped: it exceeds the limit of 15 frames"}};
    for (const auto& [devices, mapBytes, line] : cases)
    {
        Network net(devices);
        // The map must get its size before the mapping, which is handed the vector as it is then.
        net.map.resize(mapBytes);
        ASSERT_TRUE(net.ToPreOp());
        EXPECT_THAT(Printed([&] { EXPECT_EQ(ec_config_map_group(net.ctx, net.map, 0), kNetworkRefused); }),
                    HasSubstr(line));
        EXPECT_TRUE(net.AllReach(sim::kPreOp));
        // The 16 bytes from 0x0600 are the first FMMU. They are still zero although slave 1 would
        // have fitted, so the limits are checked before anything is written.
        EXPECT_EQ(net.segment[1].Memory(0x0600, 16), sim::Bytes(16));
        EXPECT_EQ(net.ctx.slaves[1].outputs, nullptr);
        EXPECT_FALSE(ec_send_processdata(net.ctx));
    }
}

// A drive may list long texts first in its SII, so that the rest lies beyond the part that is read.
sim::Device WithCategoriesBehindLongStrings(sim::Device device)
{
    // 18 texts of 255 characters come to 4,590 bytes, and the categories behind them move back by
    // at least as much.
    for (char letter = 'a'; letter < 'a' + 18; ++letter)
        device.moreStrings.emplace_back(255, letter);
    return device;
}

// Whatever its place, such a slave cannot be mapped: the others are mapped as if it were not there.
TEST(Mapping, LeavesOutASlaveThatCannotBeMappedOnItsOwn)
{
    sim::Device wraps = sim::IoModule(8, 0); // 65,544 bits, which are 8 in a 16-bit count
    // 255 * 255 + 3 * 173 = 65,544, and 65,544 - 65,536 = 8, so a 16-bit sum would pass for one
    // harmless byte.
    wraps.siiRxPdos = {{0x1600, std::vector(255, sim::PdoEntry{0x7000, 1, 255})},
                       {0x1601, std::vector(3, sim::PdoEntry{0x7001, 1, 173})}};
    sim::Device noSyncManagers = sim::IoModule(8, 8);
    // Without this category the SII describes no sync managers, so there is no room for any PDO,
    // hence the limit of 0 bytes in the message.
    noSyncManagers.omittedCategories = {41};
    // Its outputs fit in three FMMUs, and only its inputs find none left.
    const sim::Device scattered = Scattered({0x1000, 0x1010, 0x1020, 0x1030, 0x1040}, 2);
    const sim::Device behindStrings =
        WithCategoriesBehindLongStrings(sim::IoModule(24, 8).WithMailbox(sim::kCoe));

    // In the first case 11,736 bits are 1,467 bytes, one more than a frame takes.
    const struct
    {
        std::vector<sim::Device> devices;
        uint16_t misfit;
        std::vector<Size> mapped; // the misfit's as none
        const char* line;
    } cases[] = {
        {Modules({{8, 8}, {0, 11736}}),
         2,
         {{8, 8}, {0, 0}},
         "Slave 2 cannot be mapped: it exceeds the limit of 1466 bytes"},
        {{wraps, sim::IoModule(4, 4)},
         1,
         {{0, 0}, {4, 4}},
         "Slave 1 cannot be mapped: it exceeds the limit of 1466 bytes"},
        {{scattered, sim::IoModule(16, 8)},
         1,
         {{0, 0}, {16, 8}},
         "Slave 1 cannot be mapped: it exceeds the limit of 4 FMMUs"},
        {{noSyncManagers, sim::IoModule(16, 8)},
         1,
         {{0, 0}, {16, 8}},
         "Slave 1 cannot be mapped: it exceeds the limit of 0 bytes in its sync managers"},
        {{sim::IoModule(16, 8), behindStrings, sim::IoModule(3, 5)},
         2,
         {{16, 8}, {0, 0}, {3, 5}},
         "Slave 2 cannot be mapped: its sync managers are not in the part of its SII that is read.\n"},
    };
    for (const auto& [devices, misfit, mapped, line] : cases)
    {
        SCOPED_TRACE(line);
        Network net(devices);
        ASSERT_TRUE(net.ToPreOp());
        // A misfit does not fail the call: the result is still above 0, for the bytes of the
        // others.
        EXPECT_THAT(Printed([&] { EXPECT_GT(ec_config_map_group(net.ctx, net.map, 0), 0); }),
                    HasSubstr(line));
        // Waiting on slave 0 passes over the unmapped slave, whereas ec_read_all_states below
        // still counts it and reports PRE-OP.
        ASSERT_EQ(ec_wait_state(net.ctx, 0, sim::kSafeOp, 2'000'000), sim::kSafeOp);
        net.Cycle();
        ec_request_state(net.ctx, 0, sim::kOp);
        ASSERT_EQ(ec_wait_state(net.ctx, 0, sim::kOp, 2'000'000), sim::kOp);
        EXPECT_TRUE(ec_all_in_op(net.ctx));

        EXPECT_EQ(ec_read_all_states(net.ctx), sim::kPreOp);
        EXPECT_EQ(net.segment[misfit].State(), sim::kPreOp);
        // 64 bytes are the four FMMUs of 16 bytes each, so none has been set up, not even for the
        // direction that would have fitted.
        EXPECT_EQ(net.segment[misfit].Memory(0x0600, 64), sim::Bytes(64));
        const EcSlave& record = net.ctx.slaves[misfit];
        EXPECT_TRUE(record.unmapped);
        EXPECT_EQ(record.outputs, nullptr);
        EXPECT_EQ(record.inputs, nullptr);
        EXPECT_EQ(record.output_bytes + record.input_bytes, 0U);
        EXPECT_EQ(record.output_bits + record.input_bits, 0);
        ExpectRightBits(net, mapped);
    }
}

// Some have no PDOs, as a coupler has none; the others are still waited for.
TEST(Mapping, ASlaveWhosePdosMayLieBeyondWhatIsReadIsNamedButMapped)
{
    {
        // This module has no mailbox, so nothing but the SII could tell of its PDOs, and it counts
        // as a slave without process data.
        Network net({sim::IoModule(16, 8), WithCategoriesBehindLongStrings(sim::IoModule(24, 8))});
        ASSERT_TRUE(net.ToPreOp());
        EXPECT_THAT(
            Printed([&] { EXPECT_GT(ec_config_map_group(net.ctx, net.map, 0), 0); }),
            HasSubstr("Slave 2 lists no PDOs in the part of its SII that is read, and is mapped without "
                      "process data.\n"));
        EXPECT_FALSE(net.ctx.slaves[2].unmapped);
        ASSERT_EQ(ec_wait_state(net.ctx, 0, sim::kSafeOp, 2'000'000), sim::kSafeOp);
    }

    Network alone({WithCategoriesBehindLongStrings(sim::ServoDrive(1))});
    ASSERT_TRUE(alone.ToPreOp());
    // Printed is used here just to keep the message out of the test's output.
    Printed([&] { EXPECT_EQ(ec_config_map_group(alone.ctx, alone.map, 0), 0); });
    EXPECT_TRUE(alone.ctx.slaves[1].unmapped);
    EXPECT_EQ(ec_wait_state(alone.ctx, 0, sim::kSafeOp, 2'000'000), sim::kSafeOp)
        << "none is left to wait for";
    EXPECT_EQ(alone.segment[1].State(), sim::kPreOp);
}

TEST(Mapping, FillsTheMapAndTheIndexesToTheLast)
{
    const std::vector<Size> sizes(15, {8000, 0});
    Network net(Modules(sizes));
    // 15 slaves of 1,000 bytes fill the map to its last byte and, one frame each, take 15 of the
    // 16 indexes.
    net.map.resize(15'000);
    ASSERT_TRUE(net.ToOp());
    ExpectRightBits(net, sizes);

    // The frames are left uncollected on purpose, so that they still hold their indexes when the
    // state is read.
    ec_send_processdata(net.ctx);
    EXPECT_EQ(ec_read_all_states(net.ctx), sim::kOp) << "a service gets through beside 15 frames";
}

TEST(Mapping, PutsAnotherGroupAtItsOwnAddresses)
{
    Network net(Modules({{8, 0}, {16, 8}}));
    ASSERT_TRUE(net.ToPreOp());
    // The group has to be set before the mapping, which picks its slaves by it.
    net.ctx.slaves[2].group = 1;
    // No slave belongs to group 2, which gives an empty mapping and not an error.
    EXPECT_EQ(ec_config_map_group(net.ctx, net.map, 2), 0);
    ASSERT_EQ(ec_config_map_group(net.ctx, net.map, 1), 3);
    EXPECT_EQ(net.segment[1].State(), sim::kPreOp);
    // 0x0610 is the logical start address in the second FMMU, here that of the inputs: group 1
    // begins at 0x10000, and its 2 output bytes come first.
    EXPECT_EQ(net.segment[2].Register<uint32_t>(0x0610), 0x10002U);

    // 40 rounds are more than there are indexes, so a round that kept its index would soon stop
    // the cycle.
    for (uint8_t cycle = 0; cycle < 40; ++cycle)
    {
        net.segment[2].SetInputs({cycle});
        ASSERT_TRUE(ec_send_processdata_group(net.ctx, 1));
        ASSERT_EQ(ec_receive_processdata_group(net.ctx, 1, 2'000), 3);
        ASSERT_EQ(net.map[2], cycle);
    }
}

TEST(ProcessData, ALostFrameChangesNothingAndIsReported)
{
    Network net(Modules({{0, 8000}, {0, 8000}}));
    ASSERT_TRUE(net.ToOp());
    net.segment[1].SetInputs({1});
    net.segment[2].SetInputs({2});
    // Each slave's 1,000 bytes travel in a frame of their own. The first answer is lost, so the
    // count is 1 instead of 2 and map[0] keeps its old 0, while map[1000] is new.
    net.segment.Inject(sim::LoseAnswer());
    EXPECT_EQ(net.Cycle(), 1);
    EXPECT_FALSE(ec_processdata_complete(net.ctx));
    EXPECT_EQ(net.map[0], 0);
    EXPECT_EQ(net.map[1000], 2);

    // 20 rounds of two frames need 40 indexes, more than exist, so a new round must give back
    // those of the round before.
    for (int n = 0; n < 20; ++n)
        ec_send_processdata(net.ctx); // never collected
    EXPECT_EQ(net.Cycle(), 2);
    EXPECT_TRUE(ec_processdata_complete(net.ctx));
    EXPECT_EQ(net.BusyIndexes(), 0U);

    ec_shutdown(net.ctx);
    EXPECT_EQ(net.Cycle(), 0);
    EXPECT_FALSE(ec_processdata_complete(net.ctx));
}

// The inputs differ in every cycle, so an answer that comes late, or twice, would show as an old value. The
// services hold all but two indexes, so that the cycle must soon use one again. Some cycles follow each other
// closely and some after a pause, as a cycle may or may not have to empty its handle. Before each long pause
// the answer to a round that was given up comes in after the next round, so that it waits in the cycle's
// handle all through the pause.
TEST(ProcessData, AnOldAnswerNeverPassesForThatOfALaterCycle)
{
    using namespace std::chrono_literals;
    Network net(Modules({{0, 8}}));
    ASSERT_TRUE(net.ToOp());
    std::vector<uint8_t> held;
    // Stops when two indexes are left.
    while (held.size() + 2 < kFrameIndexes)
        held.push_back(*ec_nic_get_index(net.port));
    uint8_t value = 0;
    // The delays start above the 2,000 us that a cycle waits, so the answer comes after its cycle
    // has given up. The varying skip delays a different frame from one pass to the next.
    for (size_t delayUs = 2'100; delayUs < 6'000; delayUs += 130)
    {
        net.segment.Inject(sim::Delay(std::chrono::microseconds(delayUs)), {.skip = delayUs % 7});
        net.segment.Inject(sim::Duplicate(300us), {.skip = 5, .count = 20});
        net.segment.Inject(sim::Delay(60us), {.count = sim::kAlways});
        for (int cycle = 0; cycle < 40; ++cycle)
        {
            net.segment[1].SetInputs({++value});
            // A cycle without an answer is allowed here; what counts is that an accepted answer
            // carries the current value.
            if (net.Cycle() == 1)
            {
                ASSERT_EQ(net.map[0], value) << delayUs << " " << cycle;
            }
            // The pauses go through 0, 1,500 and 3,000 us.
            platform::SleepFor(std::chrono::microseconds(cycle % 3 * 1'500));
        }
        net.segment.ClearFaults();
        net.segment.Inject(sim::Delay(2'500us));
        net.Cycle();
        net.Cycle();
        platform::SleepFor(300ms);
    }
    // These indexes were taken by hand, so nobody else gives them back.
    for (const uint8_t index : held)
        ec_nic_set_buf_state(net.port, index, EcBufState::Empty);
}

TEST(ProcessData, AnAnswerNeverChangesTheOutputs)
{
    Network net(Modules({{16, 8}}));
    ASSERT_TRUE(net.ToOp());
    net.segment[1].SetInputs({9});
    // Ethernet header, EtherCAT header and datagram header take 14 + 2 + 10 bytes, so byte 26 is
    // the first data byte, the returned copy of map[0].
    net.segment.Inject(sim::Corrupt(26));
    ec_send_processdata(net.ctx);
    // Written while the frame is under way: copying the whole answer back would replace this 7
    // with the 0 that was sent.
    net.map[1] = 7;
    EXPECT_EQ(ec_receive_processdata(net.ctx, 2'000), 3);
    EXPECT_THAT((std::array{net.map[0], net.map[1], net.map[2]}), ElementsAre(0, 7, 9));
}

TEST(ProcessData, SendingAndReceivingAllocateNothing)
{
    Network net(Modules({{8000, 8000}, {4, 4}}));
    const size_t atStart = ThreadAllocations();
    ASSERT_TRUE(net.ToOp());
    ec_dc_configure(net.ctx);
    // The bring-up has to raise the count, or equal counts at the end would prove nothing.
    ASSERT_GT(ThreadAllocations(), atStart) << "the counter is blind";

    const auto work = [&]
    {
        for (int cycle = 0; cycle < 100; ++cycle)
        {
            net.Cycle();
            ec_dgram_fprd_word(net.port, 0x1001, 0x0130, 6'000);
        }
    };
    net.segment.Inject(sim::Delay(60us), {.count = sim::kAlways});
    work(); // the simulator's own buffers grow to size
    // Some answers are lost in the measured run, so that it also goes through giving up and
    // sending again.
    net.segment.Inject(sim::LoseAnswer(), {.skip = 50, .count = 7});

    const size_t before = ThreadAllocations();
    work();
    EXPECT_EQ(ThreadAllocations(), before);
}

TEST(ProcessData, BlockingLogicalCommandsReachTheSameData)
{
    Network net({sim::IoModule(8, 8).WithLoopback()});
    ASSERT_TRUE(net.ToOp());
    // The output byte lies at logical address 0 and the input byte at 1. The module returns its
    // outputs as inputs, so the 1 written by LWR comes back through LRD.
    std::array<uint8_t, 2> data{1, 0};
    EXPECT_EQ(ec_dgram_lwr(net.port, 0, Bytes(data).first(1), 2'000), 1);
    EXPECT_EQ(ec_dgram_lrd(net.port, 1, Bytes(data).last(1), 2'000), 1);
    EXPECT_THAT(data, ElementsAre(1, 1));

    data = {2, 0};
    EXPECT_EQ(ec_dgram_lrw(net.port, 0, data, 2'000), 3);
    int64_t time = 0;
    EXPECT_EQ(ec_dgram_lrw_dc(net.port, 0, data, 0x1001, time, 2'000), 3);
    // The inputs are compared after the second exchange with the same output, when the loopback
    // has had a cycle to follow.
    EXPECT_THAT(data, ElementsAre(2, 2));
    EXPECT_NE(time, 0);
}

// Uses the forms without a context argument, which work on shared default tables.
TEST(DefaultForms, BringUpTheDefaultContext)
{
    sim::Segment segment{sim::IoModule(8, 8).WithLoopback()};
    const sim::Adapter adapter("sim0", segment);
    std::array<uint8_t, 2> map{0x42, 0};
    ASSERT_TRUE(ec_init("sim0"));
    // The module needs one byte each way, so a map of one byte is refused, and the next call can
    // start over with a larger one.
    EXPECT_EQ(ec_config_init_and_map(false, Bytes(map).first(1)), kNetworkRefused);
    ASSERT_EQ(ec_config_init_and_map(false, map), 1);
    EXPECT_EQ(ec_wait_state(0, sim::kSafeOp, 100'000), sim::kSafeOp);
    EXPECT_TRUE(ec_send_processdata());
    EXPECT_EQ(ec_receive_processdata(2'000), 3);
    // The 0x42 was in the map before the mapping, which therefore leaves the contents of the map
    // alone.
    EXPECT_THAT(segment[1].ReceivedOutputs(), ElementsAre(0x42));
    ec_shutdown();
    // The tables can still be read after the shutdown.
    EXPECT_EQ(ec_slave_count, 1);
    EXPECT_EQ(ec_slave_table[1].inputs, &map[1]);
    EXPECT_EQ(ec_group_table[0].input_bytes, 1U);
}

} // namespace
} // namespace ravo::test
