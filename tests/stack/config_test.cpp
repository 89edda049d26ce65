/*
 * Brings up simulated EtherCAT networks and compares the master's records in net.ctx with what the
 * slaves' own registers hold in net.segment. A test describes its devices, builds a Network from
 * them and runs ec_config_init and ec_config_map_group, directly or through ToPreOp, ToSafeOp and
 * ToOp. Both sides count slaves from 1 in the order of the device list, while ctx.slaves[0] stands
 * for the network as a whole. Faults injected into the segment stay until their count is used up
 * or ClearFaults is called, so they also shape the calls that follow. The later tests start from a
 * running network and cover state reading and the return of a lost slave.
 */
#include "stack/known_devices.h"
#include "stack/recovery.h"
#include "tests/stack/network.h"

namespace ravo::test
{
namespace
{

using sim::kAlways;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Config, DescribesEachSlave)
{
    // The same module is plugged in twice, as slaves 1 and 3, so that the second can take its
    // description from the first. Sums over the network must still count both: two slaves that
    // block LRW, and a bus current of 2 * -120 = -240.
    sim::Device module = sim::IoModule(8, 8)
                             .WithIdentity(0x11, 0x22, 0x33)
                             .WithName("Valves")
                             .WithAlias(7)
                             .WithoutDc()
                             .WithoutLrw();
    module.busCurrent = -120;
    sim::Device drive = sim::ServoDrive(2).With8ByteEeprom();
    // The read mailbox is made smaller than the write mailbox, 64 against 128 bytes, so that a
    // mix-up of the two lengths shows.
    drive.readMailboxSize = 64;
    sim::Device nameless = sim::Coupler().WithIdentity(2, 0x044C2C52);
    // Category 10 holds the strings. Without it there is no name to read, and the record gets one
    // composed of the vendor and product numbers in hex.
    nameless.omittedCategories = {10};
    Network net({module, drive, module, nameless});
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(net.ToPreOp()); }), "ec_config_init 0\nCopy SII slave 3 from 1.\n");

    for (const uint16_t slave : {1, 3})
    {
        const EcSlave& record = net.ctx.slaves[slave];
        EXPECT_EQ(record.station_address, 0x1000 + slave);
        EXPECT_EQ(net.segment[slave].Register<uint16_t>(0x0010), 0x1000 + slave);
        // Only the first slave has the bit set that drops frames which are not EtherCAT; the
        // others are told to forward them.
        EXPECT_EQ(net.segment[slave].Register<uint8_t>(0x0100), slave == 1 ? 1 : 0);
        EXPECT_THAT((std::array{record.vendor_id, record.product_code, record.revision}),
                    ElementsAre(0x11, 0x22, 0x33));
        EXPECT_STREQ(record.name.data(), "Valves");
        EXPECT_EQ(record.alias, 7);
        EXPECT_EQ(record.mbx_length, 0);
        EXPECT_FALSE(record.dc_supported || record.eeprom_8byte);
    }
    EXPECT_LT(net.segment[3].Eeprom().ReadCount(), 8U) << "a twin's categories are not read";
    EXPECT_EQ(net.ctx.slaves[0].lrw_blocking, 2);
    EXPECT_EQ(net.ctx.slaves[0].bus_current, -240);

    const EcSlave& servo = net.ctx.slaves[2];
    EXPECT_THAT(
        (std::array{servo.mbx_write_offset, servo.mbx_length, servo.mbx_read_length, servo.mbx_protocols}),
        ElementsAre(0x1000, 128, 64, 4));
    EXPECT_TRUE(servo.dc_supported && servo.eeprom_8byte && (servo.coe_details & 0x20) != 0);
    EXPECT_STREQ(net.ctx.slaves[4].name.data(), "? M:00000002 I:044c2c52");
}

TEST(Config, FindsNoSlavesOrTooMany)
{
    Network net(std::vector(200, sim::Coupler()));
    const std::string text = Printed([&] { EXPECT_EQ(ec_config_init(net.ctx, false), kNetworkRefused); });
    EXPECT_THAT(text, HasSubstr("200 slaves found, the limit is 199"));
    EXPECT_EQ(net.ctx.slave_count, 0);

    // Without slave 2 the line ends after slave 1, so the same context that was just refused finds
    // exactly one slave.
    net.segment[2].Unplug();
    EXPECT_EQ(ec_config_init(net.ctx, false), 1);
    net.adapter.Unplug();
    EXPECT_EQ(ec_config_init(net.ctx, false), -1);
    EXPECT_EQ(net.ctx.slave_count, 0);
    // The failed search must also wipe the slave found by the search before it, or the application
    // would go on with a stale record. Group 1 keeps its logical start, and mapping the empty
    // network gives a size of 0 and no error.
    EXPECT_EQ(net.ctx.slaves[1].station_address, 0);
    EXPECT_EQ(net.ctx.groups[1].logical_start, 0x10000U);
    EXPECT_EQ(ec_config_map_group(net.ctx, net.map, 0), 0);
}

TEST(Config, IsNotMisledByWhatAnEarlierMasterLeft)
{
    Network net({sim::IoModule(8, 0).WithAlias(1), sim::IoModule(0, 8).WithAlias(2)});
    // Each slave adds one to a position address and the one that sees 0 is meant, so 0xFFFF
    // reaches the second slave. It now holds 0x1001, the address the master is about to give the
    // first. If it kept it, both would answer there and slave 1 could be recorded with alias 2.
    ec_dgram_apwr_word(net.port, 0xFFFF, 0x0010, 0x1001, 2'000);
    const std::array<uint8_t, 13> fmmu{0, 0, 0, 0, 1, 0, 0, 7, 0, 0x10, 0, 1, 1};
    const std::array<uint8_t, 7> sm{0, 0x10, 1, 0, 0x20, 0, 1};
    // A broadcast write is counted once by each slave that takes it, hence 2. The last byte of
    // each block is the activate byte: 0x0630 + 12 = 0x063C and 0x0838 + 6 = 0x083E, the registers
    // checked at the end. This small network has no use for these units, so bring-up must switch
    // them off even though it does not set them up anew.
    ASSERT_EQ(ec_dgram_bwr(net.port, 0, 0x0630, fmmu, 2'000), 2);
    ASSERT_EQ(ec_dgram_bwr(net.port, 0, 0x0838, sm, 2'000), 2);

    ASSERT_TRUE(net.ToOp());
    EXPECT_EQ(net.ctx.slaves[1].alias, 1);
    EXPECT_EQ(net.segment[1].Register<uint8_t>(0x063C), 0);
    EXPECT_EQ(net.segment[1].Register<uint8_t>(0x083E), 0);
}

TEST(Config, RefusesASlaveWhoseIdentityOrMailboxCannotBeRead)
{
    for (const uint32_t word : {0x08, 0x0A, 0x0C, 0x18, 0x1A, 0x1C})
    {
        SCOPED_TRACE(word);
        Network net({sim::Coupler(), sim::FirmwareModule().WithIdentity(5, 6)});
        // One refused read is tried again and must not fail the bring-up. Vendor 5 and product 6
        // differ so that data left over from the preceding read cannot pass for the product code.
        net.segment[2].Eeprom().Nack(word, 1);
        ASSERT_TRUE(net.ToPreOp());
        EXPECT_EQ(net.ctx.slaves[2].product_code, 6U) << "not the word read before";

        // Without a count the refusal lasts. One unreadable slave then makes the whole network be
        // refused, the healthy coupler included.
        net.segment[2].Eeprom().Nack(word);
        EXPECT_THAT(Printed([&] { EXPECT_EQ(ec_config_init(net.ctx, false), kNetworkRefused); }),
                    HasSubstr("Slave 2 cannot be configured: its SII cannot be read.\n"));
        EXPECT_EQ(net.ctx.slave_count, 0);
    }
}

TEST(Config, TakesAnSiiThatEndsWithItsEepromAndABlankOne)
{
    sim::Device endless = sim::IoModule(8, 0); // the search for its inputs meets no end mark
    endless.sii = sim::MakeSii(endless);
    // Walks the categories in bytes: a type word, a length in words, then the content. A category
    // of 10 words thus takes 4 + 2 * 10 = 24 bytes. The walk stops at the end mark 0xFFFF.
    size_t end = 0x80;
    while (LoadLe<uint16_t>(endless.sii, end) != 0xFFFF)
        end += 4 + 2 * LoadLe<uint16_t>(endless.sii, end + 2);
    // Overwrites the end mark with the header of one more category, type 0x0800 and 0x20 words
    // long, since the low half is stored first.
    StoreLe<uint32_t>(endless.sii, end, 0x00200800);
    Network net({endless, sim::Coupler()});
    // EEPROM addresses count words. With the header at byte 0x100, which is word 0x80, the next
    // header would be at 0x80 + 2 + 0x20 = 0xA2, and that read is refused. A search that gets
    // there must take it as the end of the categories, not as a failed slave.
    net.segment[1].Eeprom().Nack(end / 2 + 2 + 0x20);
    net.segment[2].Eeprom().SetImage(sim::Bytes(2048, 0xFF));

    ASSERT_EQ(ec_config_init(net.ctx, false), 2);
    // The 8 outputs of the first slave make up the one byte of the map; the blank slave adds
    // nothing.
    EXPECT_EQ(ec_config_map_group(net.ctx, net.map, 0), 1);
}

TEST(Config, AnOutageAnywhereFailsTheBringUpOrLeavesItRight)
{
    size_t refused = 0;
    // Moves an outage of 30 frames through the bring-up, two frames later each round and on a
    // fresh network. The loop ends with the first round in which the outage starts after the last
    // frame and strikes nothing.
    for (size_t frames = 0;; frames += 2)
    {
        SCOPED_TRACE(frames);
        sim::Device terminal = sim::IoModule(8, 16); // it would not notice a missing sync manager
        terminal.checksSyncManagers = false;
        Network net({terminal, terminal});
        net.segment.Inject(sim::LoseRequest(), {.skip = frames, .count = 30});
        bool mapped = false;
        Printed(
            [&] {
                mapped = ec_config_init(net.ctx, false) > 0 && ec_config_map_group(net.ctx, net.map, 0) >= 0;
            });
        if (net.segment.FaultsStruck() == 0)
            break;
        refused += mapped ? 0 : 1;
        // A round may fail, but one that reports success must have everything right. The two
        // terminals are identical, so this also covers a description copied from slave 1 to slave
        // 2. Their 8 outputs and 16 inputs give 1 and 2 bytes.
        for (uint16_t slave = 1; mapped && slave <= 2; ++slave)
        {
            const EcSlave& record = net.ctx.slaves[slave];
            ASSERT_THAT(
                (std::array{record.vendor_id, record.product_code, record.output_bytes, record.input_bytes}),
                ElementsAre(terminal.vendor, terminal.product, 1, 2));
            for (const uint16_t activate : {0x0806, 0x080E, 0x060C, 0x061C}) // two sync managers, two FMMUs
                ASSERT_EQ(net.segment[slave].Register<uint8_t>(activate), 1) << activate;
        }
    }
    // Makes sure that the outage did hurt in at least one round; otherwise the checks above would
    // prove little.
    EXPECT_GT(refused, 0U);
}

// The other bits of the SII's enable byte are for the master: in the activate register the second one asks
// for a repeat of the last mailbox message.
TEST(Config, EnablesASyncManagerWithTheFirstBitOfItsSiiEnableByteAlone)
{
    sim::Device device = sim::FirmwareModule();
    // 0x0A sets bits 1 and 3. Copied as it stands, bit 1 would land on the repeat request, so the
    // registers must read exactly 1 and the mailbox must have seen no repeat.
    device.syncManagerInfo = 0x0A; // fixed content, OP only
    Network net({device});
    Printed([&] { EXPECT_TRUE(net.ToSafeOp()); });
    for (const uint16_t activate : {0x0806, 0x080E, 0x0816, 0x081E})
        EXPECT_EQ(net.segment[1].Register<uint8_t>(activate), 1) << activate;
    EXPECT_EQ(net.segment[1].Mailbox().RepeatCount(), 0U);
}

TEST(Config, UsesTheDefaultMailboxWhereTheSiiGivesNoAddress)
{
    sim::Device device = sim::FirmwareModule();
    // Category 41 describes the sync managers and would offer another source for the mailbox
    // addresses. It has to be left out before MakeSii builds the image. Bytes 0x30 and 0x34 are
    // words 0x18 and 0x1A of the SII, the addresses of the write and the read mailbox.
    device.omittedCategories = {41};
    device.sii = sim::MakeSii(device);
    StoreLe<uint16_t>(device.sii, 0x30, 0);
    StoreLe<uint16_t>(device.sii, 0x34, 0);
    Network net({device});
    EXPECT_THAT(Printed([&] { EXPECT_TRUE(net.ToPreOp()); }),
                HasSubstr("Slave 1 has no proper mailbox in configuration, try default.\n"
                          "Slave 1 has no proper mailbox out configuration, try default.\n"));
    EXPECT_EQ(net.ctx.slaves[1].mbx_write_offset, 0x1000);
    EXPECT_EQ(net.ctx.slaves[1].mbx_read_offset, 0x1080);
}

TEST(Config, DescribesKnownDevicesFromTheTableWhenAsked)
{
    EXPECT_EQ(ec_known_device_find(0x66F, 0x515050A1), 23);
    // Row 0 means that the device is not in the table, which is also what slave 4 gets below.
    EXPECT_EQ(ec_known_device_find(0, 0), 0);

    const auto terminal =
        [](uint32_t product, size_t outputs, size_t inputs, std::map<size_t, uint16_t> starts)
    {
        sim::Device device = sim::IoModule(outputs, inputs).WithIdentity(2, product);
        device.syncManagerStarts = std::move(starts);
        device.checksSyncManagers = false;
        return device;
    };
    Network net({terminal(0x07D43052, 4, 0, {{0, 0x0F00}}), terminal(0x03EA3052, 0, 2, {{0, 0x1000}}),
                 terminal(0x13ED3052, 24, 40, {{2, 0x1000}, {3, 0x1100}}), sim::IoModule(8, 0)});
    ASSERT_TRUE(net.ToSafeOp(true));

    const auto& slaves = net.ctx.slaves;
    EXPECT_STREQ(slaves[1].name.data(), "EL2004");
    EXPECT_EQ(slaves[1].device_type, 3);
    // Start address, length and control byte of sync manager 0: 4 outputs still take a whole byte.
    // The 2 inputs of slave 2 end at bit 1 in the same way.
    EXPECT_EQ(net.segment[1].Memory(0x0800, 5), (sim::Bytes{0x00, 0x0F, 1, 0, 0x44}));
    EXPECT_EQ(slaves[2].fmmu[0].physical_start, 0x1000);
    EXPECT_EQ(slaves[2].fmmu[0].logical_end_bit, 1);
    // Sync manager 2 is at 0x0800 + 2 * 8. The 24 outputs give it 3 bytes, and the 40 inputs give
    // sync manager 3 its 5 bytes.
    EXPECT_EQ(net.segment[3].Memory(0x0810, 5), (sim::Bytes{0x00, 0x10, 3, 0, 0x24}));
    EXPECT_EQ(net.segment[3].Memory(0x0818, 5), (sim::Bytes{0x00, 0x11, 5, 0, 0x20}));
    EXPECT_EQ(slaves[4].known_device_row, 0);
    EXPECT_EQ(slaves[4].output_bits, 8);

    // A scan without the table must forget the row found by the scan before.
    ASSERT_TRUE(net.ToPreOp(false));
    EXPECT_EQ(slaves[1].known_device_row, 0);
}

TEST(Config, FramesPerSlaveDoNotGrowWithTheNetwork)
{
    const auto frames = [](uint32_t slaves)
    {
        Network net({});
        // Each module gets its own product code, so none can be copied from a twin and every SII
        // has to be read.
        for (uint32_t n = 0; n < slaves; ++n)
            net.segment.Add(sim::IoModule(8, 8).WithIdentity(1, n));
        Printed([&] { EXPECT_TRUE(net.ToOp()); });
        return net.segment.FrameCount();
    };
    // A fixed cost plus a constant cost per slave stays within this bound. A cost that grows with
    // the square would give 100 times the frames for 10 times the slaves.
    EXPECT_LE(frames(100), 10 * frames(10));
}

TEST(Config, EndsWhateverTheSlavesAnswer)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Network net({sim::IoModule(4, 12), sim::ServoDrive(1), sim::SoeDrives()});
        // The chance of a corrupted frame rises from 0.02 to 0.8 over the 40 rounds, and the seed
        // makes each round repeatable. Whether OP is reached does not matter: the calls must
        // return, counts and sizes must stay within their limits, and no frame index may remain
        // taken.
        net.segment.Inject(sim::CorruptAnywhere(), {.count = kAlways, .chance = 0.02 * seed, .seed = seed});
        Printed([&] { std::ignore = net.ToOp(); });
        net.Cycle();
        EXPECT_LE(net.ctx.slave_count, 199);
        EXPECT_LE(net.ctx.groups[0].output_bytes + net.ctx.groups[0].input_bytes, net.map.size());
        EXPECT_EQ(net.BusyIndexes(), 0U);
    }
}

TEST(AlState, TheNetworkReadsAsItsLowestStateWithAnyErrorOfThatState)
{
    Network net(std::vector(130, sim::Coupler()));
    Printed([&] { EXPECT_TRUE(net.ToOp()); });

    net.segment[130].DropTo(sim::kSafeOp, 0x1B);
    const size_t frames = net.segment.FrameCount();
    // SAFE_OP is 4 and the error flag 0x10. One slave in that state is enough, although the other
    // 129 are in OP.
    EXPECT_EQ(ec_read_all_states(net.ctx), 0x14);
    EXPECT_EQ(net.segment.FrameCount() - frames, 3U);
    EXPECT_EQ(net.ctx.slaves[129].state, 8);
    EXPECT_EQ(net.ctx.slaves[130].al_status_code, 0x1B);

    net.segment[1].DropTo(sim::kSafeOp, 0);
    net.segment[64].DropTo(sim::kSafeOp, 0x24);
    EXPECT_EQ(ec_read_all_states(net.ctx), 0x14);
    // Slave 0 gathers the status codes of all slaves bit by bit: 0x1B | 0x24 = 0x3F.
    EXPECT_EQ(net.ctx.slaves[0].al_status_code, 0x3F);

    net.segment[65].DropTo(sim::kPreOp, 0);
    // The errors belong to slaves in SAFE_OP, so they no longer count once a slave without an
    // error is in PRE_OP, which is lower.
    EXPECT_EQ(ec_read_all_states(net.ctx), 2);
    net.segment[130].Unplug();
    // A slave that does not answer makes the whole network read as 0, whatever the others report.
    EXPECT_EQ(ec_read_all_states(net.ctx), 0);
    EXPECT_EQ(net.ctx.slaves[0].state, 0);
}

TEST(AlState, AWaitStoresOnlyItsLastReading)
{
    Network net({sim::Coupler(), sim::Coupler().WithFirmware()});
    ASSERT_TRUE(net.ToOp());
    // The first three readings are lost. The hook looks at the record on every frame, so a failed
    // reading stored in between would be caught.
    net.segment.Inject(sim::LoseAnswer(), {.count = 3});
    net.segment.OnFrame([&](const sim::Exchange&) { EXPECT_EQ(net.ctx.slaves[1].state, 8); });
    EXPECT_EQ(ec_wait_state(net.ctx, 1, 8, 20'000), 8);
    EXPECT_LT(Timed([&] { ec_wait_state(net.ctx, 1, 8, 20'000); }), 500us);

    net.segment[2].RefuseState(sim::kBoot, 0x13);
    net.ctx.slaves[2].state = sim::kInit;
    // Without a state argument the request takes the one stored in the record, which is why it is
    // set to INIT first.
    EXPECT_EQ(ec_request_state(net.ctx, 2), 1);
    EXPECT_EQ(ec_wait_state(net.ctx, 2, sim::kInit, 20'000), 1);
    ec_request_state(net.ctx, 2, sim::kBoot);
    // A refused change uses up the whole timeout. The return value is the bare state 1, while the
    // record keeps the error flag as well, 0x11.
    EXPECT_GE(Timed([&] { EXPECT_EQ(ec_wait_state(net.ctx, 2, sim::kBoot, 20'000), 1); }), 20ms);
    EXPECT_EQ(net.ctx.slaves[2].state, 0x11);
    EXPECT_EQ(net.ctx.slaves[2].al_status_code, 0x13);
    EXPECT_EQ(ec_wait_state(net.ctx, 3, 8, 20'000), 0);
}

struct Recovery : testing::Test, Network
{
    // Has an alias besides its identity because recovery compares both before it accepts a device.
    static sim::Device Module() { return sim::FirmwareModule().WithIdentity(1, 2, 3).WithAlias(4); }

    Recovery() : Network({sim::Coupler(), Module()}) { EXPECT_TRUE(ToOp()); }

    uint16_t Station() { return segment[2].Register<uint16_t>(0x0010); }
};

TEST_F(Recovery, BringsBackASlaveThatLostPower)
{
    const size_t frames = segment.FrameCount();
    EXPECT_TRUE(ec_slave_recover(ctx, 2, 500));
    EXPECT_EQ(segment.FrameCount() - frames, 1U) << "it still had its address";

    segment[2].PowerOff();
    EXPECT_FALSE(ec_slave_recover(ctx, 2, 500));
    EXPECT_EQ(ec_slave_reconfigure(ctx, 2, 500), 0);

    segment[2].PowerOn();
    segment.OnFrame([&](const sim::Exchange&) { EXPECT_EQ(ctx.slaves[2].station_address, 0x1002); });
    ASSERT_TRUE(ec_slave_recover(ctx, 2, 500));
    EXPECT_EQ(Station(), 0x1002);

    // Static, so that the hook can write to it without a capture.
    static uint16_t hooked;
    ctx.slaves[2].setup_hook = [](uint16_t slave) -> int32_t { return hooked = slave; };
    ASSERT_EQ(ec_slave_reconfigure(ctx, 2, 500), sim::kSafeOp);
    EXPECT_EQ(hooked, 2);
    EXPECT_EQ(segment[2].Register<uint8_t>(0x0500), 1) << "the EEPROM is back with the PDI";

    map[0] = 0x5A;
    Cycle();
    ec_request_state(ctx, 2, sim::kOp);
    ASSERT_TRUE(AllReach(sim::kOp));
    // The input is the output of an earlier cycle, so one cycle delivers the value and the next
    // brings it back. The full count is 3: 2 for the outputs written and 1 for the inputs read.
    Cycle();
    EXPECT_EQ(Cycle(), 3);
    EXPECT_EQ(map[1], 0x5A);
}

TEST_F(Recovery, RefusesAnotherDevice)
{
    for (const sim::Device& other : {Module().WithIdentity(9, 2, 3), Module().WithIdentity(1, 9, 3),
                                     Module().WithIdentity(1, 2, 9), Module().WithAlias(9)})
    {
        segment[2].Replace(other);
        EXPECT_FALSE(ec_slave_recover(ctx, 2, 500));
        // A refused device must be left without a station address, or it would answer to frames
        // meant for slave 2.
        EXPECT_EQ(Station(), 0);
    }
}

// A device plugged in ahead of the slave moves it down a position, and is the same kind of device.
TEST_F(Recovery, WaitsWhileMoreSlavesAnswerThanTheScanFound)
{
    // A frame leaves a slave by port 3 before port 1, so the newcomer on port 3 of slave 1 takes
    // position 2.
    sim::Slave& newcomer = segment.Add(Module().WithParent(1, 3));
    segment[2].PowerCycle();
    EXPECT_FALSE(ec_slave_recover(ctx, 2, 500));
    EXPECT_EQ(newcomer.Register<uint16_t>(0x0010), 0);
    EXPECT_EQ(Station(), 0);

    newcomer.Unplug();
    EXPECT_TRUE(ec_slave_recover(ctx, 2, 500));
    EXPECT_EQ(Station(), 0x1002);
}

TEST_F(Recovery, SucceedsAfterAnAttemptThatWasCutShortAnywhere)
{
    for (size_t frames = 0; frames < 20; ++frames)
    {
        segment[2].PowerCycle();
        segment.Inject(sim::LoseRequest(), {.skip = frames, .count = kAlways});
        // The result is left open, since a late cut may come after the last frame needed. What
        // counts is that the next attempt succeeds from whatever this one left behind.
        ec_slave_recover(ctx, 2, 500);
        segment.ClearFaults();
        EXPECT_TRUE(ec_slave_recover(ctx, 2, 500)) << frames;
        EXPECT_EQ(Station(), 0x1002);
    }
}

// Where no other slave of the scan could pass for it, a slave is found at its position while others are away.
TEST(RecoveryByPosition, TrustsASlaveThatHasNoDouble)
{
    const sim::Device module = sim::FirmwareModule().WithIdentity(1, 2, 3);
    Network net({sim::Coupler(), module, sim::IoModule(8, 8)});
    ASSERT_TRUE(net.ToOp());
    net.segment[3].Unplug();
    net.segment[2].PowerCycle();
    EXPECT_TRUE(ec_slave_recover(net.ctx, 2, 500));
    EXPECT_EQ(net.segment[2].Register<uint16_t>(0x0010), 0x1002);
}

TEST_F(Recovery, AReconfigurationReportsHowFarItGot)
{
    for (const uint16_t reg : {0x0610, 0x0818}) // an FMMU, a sync manager
    {
        segment.Inject(sim::LoseRequest(), {.when = sim::Is(sim::Command::Fpwr, reg), .count = kAlways});
        EXPECT_EQ(ec_slave_reconfigure(ctx, 2, 500), 0);
        EXPECT_EQ(segment[2].State(), sim::kInit);
        segment.ClearFaults();
    }

    // The return value is the last state reached: PRE_OP when SAFE_OP does not come, INIT when
    // PRE_OP is refused.
    segment[2].IgnoreState(sim::kSafeOp);
    EXPECT_EQ(ec_slave_reconfigure(ctx, 2, 500), sim::kPreOp);
    segment[2].RefuseState(sim::kPreOp);
    EXPECT_EQ(ec_slave_reconfigure(ctx, 2, 500), sim::kInit);
}

} // namespace
} // namespace ravo::test
