#include "stack/context.h"
#include "tests/slave/files.h"
#include "tests/support/engine_fixture.h"

namespace ravo::test
{
namespace
{

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr size_t kPacketBytes = 128 - 12;

// Slave 2 gets the firmware, while the cycle and automatic recovery run.
class Firmware : public EngineTest
{
protected:
    void SetUp() override { StartWith(sim::FirmwareModule()); }

    void StartWith(const sim::Device& device)
    {
        WriteMakerSection("FirmwarePassword=305419896\n");
        Start({sim::IoModule(8, 8).WithFirmware(), device});
        segment[2].Foe().RequirePassword(0x12345678);
        console.Take();
    }

    uint8_t Download(const std::string& path, uint16_t slave = 2)
    {
        return ecSlv_WriteFwFile_A(kNet, slave, path.c_str(), &err);
    }

    bool Recovers(size_t slave)
    {
        return Eventually([&] { return segment[slave].State() == sim::kOp; });
    }
};

TEST_F(Firmware, ArrivesByteForByte)
{
    for (const size_t size : {size_t{1}, kPacketBytes, 40 * kPacketBytes, size_t{28'000}})
    {
        const sim::Bytes firmware = Noise(size);
        EXPECT_CALL_GIVES(Download(MakeFile("image.bin", firmware)), 1, 0);
        EXPECT_EQ(segment[2].Foe().Files()["image.bin"], firmware) << size;
    }
    EXPECT_THAT(
        console.Take(),
        ContainsRegex(
            "Starting firmware image.bin update\nRequest init state for slave 2\nSlave 2 state to INIT.\n"
            " SM0 A:1000 L: 128 F:00010026\n SM1 A:1080 L: 128 F:00010022\n"
            "Request BOOT state for slave 2\nSlave 2 state to BOOT.\nFile read OK, 1 bytes.\n"
            "File read OK, 1 bytes. FoE write...result SUCCESS, wkc = 1\n"
            "Request init state for slave 2\nEnd of firmware image.bin update\n"));
    EXPECT_EQ(segment[1].State(), sim::kOp);
}

TEST_F(Firmware, RecoveryWaitsForTheEndOfASlowDownload)
{
    const sim::Bytes firmware = Noise(200 * kPacketBytes);
    for (uint32_t packet = 1; packet <= 200; ++packet)
        segment[2].Foe().BusyAt(packet, 3);
    segment.Inject(sim::Delay(1500us), {.when = sim::Is(sim::Command::Fpwr), .count = sim::kAlways});
    const size_t statesBefore = segment[2].StateHistory().size();
    const auto start = VirtualNow();

    EXPECT_CALL_GIVES(Download(MakeFile("slow.bin", firmware)), 1, 0);
    EXPECT_GT(VirtualNow() - start, 1100ms) << "too quick to meet the watch thread";
    EXPECT_EQ(segment[2].Foe().Files()["slow.bin"], firmware);
    const auto states = segment[2].StateHistory();
    EXPECT_THAT(std::span(states).subspan(statesBefore), ElementsAre(sim::kInit, sim::kBoot, sim::kInit));
    segment.ClearFaults();
    EXPECT_TRUE(Recovers(2));
}

// Each busy answer gives it the packet's time-out of 2 s anew.
TEST_F(Firmware, WaitsForASlaveThatErasesItsFlashLongerThanAPacketsTimeOut)
{
    const sim::Bytes firmware = Noise(10 * kPacketBytes);
    segment[2].Foe().BusyFor(1, 5s);
    EXPECT_CALL_GIVES(Download(MakeFile("image.bin", firmware)), 1, 0);
    EXPECT_EQ(segment[2].Foe().Files()["image.bin"], firmware);
}

TEST_F(Firmware, AFileThatCannotBeSentLeavesTheSlaveInBoot)
{
    EXPECT_CALL_GIVES(Download("c:\\fw\\missing.bin"), 0, -50013);
    EXPECT_THAT(console.Take(), HasSubstr("File not read OK.\nEnd of firmware missing.bin update\n"));
    EXPECT_EQ(segment[2].State(), sim::kBoot);

    EXPECT_CALL_GIVES(Download(MakeFile("large.bin", Noise(28'001))), 0, -50011);
    EXPECT_EQ(segment[2].State(), sim::kBoot);
    EXPECT_EQ(segment[2].Foe().LastName(), "");
}

TEST_F(Firmware, ASlaveThatFailsOrVanishesHalfWayGivesAnError)
{
    const std::string path = MakeFile("image.bin", Noise(20 * kPacketBytes));
    segment[2].Foe().FailAt(10);
    EXPECT_CALL_GIVES(Download(path), 0, -50012);
    EXPECT_EQ(segment[2].State(), sim::kInit);

    int messages = 0;
    segment.OnFrame(
        [&](const sim::Exchange& exchange)
        {
            if (sim::Is(sim::Command::Fpwr, 0x1000)(exchange.request) && ++messages == 10)
                segment[2].Unplug();
        });
    EXPECT_CALL_GIVES(Download(path), 0, -50012);
    segment.OnFrame({});
    EXPECT_THAT(console.Take(), HasSubstr("result FAIL, wkc = 0.\n"));
    EXPECT_TRUE(segment[2].Foe().Files().empty());
}

TEST_F(Firmware, ASlaveWithoutAMailboxTimesOutAndKeepsItsProcessData)
{
    const auto start = VirtualNow();
    EXPECT_CALL_GIVES(Download(MakeFile("image.bin", Noise(10)), 1), 0, -50014);
    EXPECT_EQ(ec_slave_table[1].mbx_length, 0);
    EXPECT_GE(VirtualNow() - start, 20s);
    EXPECT_THAT(console.Take(), HasSubstr("Timeout : Request BOOT state for slave 1\n"));

    ASSERT_TRUE(Recovers(1));
    ecNet_OutPDO_SetData_B(kNet, 0, 0x5A, &err);
    Cycles(600);
    EXPECT_THAT(segment[1].Outputs(), ElementsAre(0x5A));
}

// A bootloader that serves a larger mailbox of its own refuses BOOT while the sync managers show the other.
class BootMailbox : public Firmware
{
protected:
    void SetUp() override { StartWith(sim::FirmwareModule().WithBootMailbox({0x1800, 512, 0x1C00, 512})); }
};

TEST_F(BootMailbox, TakesTheFileAndHandsTheStandardMailboxBack)
{
    const sim::Bytes firmware = Noise(40 * kPacketBytes);
    EXPECT_CALL_GIVES(Download(MakeFile("image.bin", firmware)), 1, 0);
    EXPECT_EQ(segment[2].Foe().Files()["image.bin"], firmware);
    EXPECT_THAT(console.Take(), HasSubstr(" SM0 A:1800 L: 512 F:00010026\n SM1 A:1c00 L: 512 F:00010022\n"));

    // Back in INIT, so that a plain request takes it up again.
    EXPECT_EQ(segment[2].State(), sim::kInit);
    EXPECT_EQ(segment[2].Register<uint16_t>(0x0800), 0x1000);
    EXPECT_EQ(segment[2].Register<uint16_t>(0x0808), 0x1080);
    EXPECT_TRUE(Recovers(2));
}

TEST_F(BootMailbox, ASlaveLeftInBootIsRepairedAllTheSame)
{
    // It keeps the bootstrap mailbox, and the call returns at once.
    const auto start = VirtualNow();
    EXPECT_CALL_GIVES(Download("missing.bin"), 0, -50013);
    EXPECT_LT(VirtualNow() - start, 1s);
    EXPECT_EQ(segment[2].State(), sim::kBoot);
    EXPECT_EQ(segment[2].Register<uint16_t>(0x0800), 0x1800);
    EXPECT_TRUE(Recovers(2));
}

TEST_F(BootMailbox, AStandardMailboxThatIsNotTakenBackFailsTheDownloadAndIsRepaired)
{
    // The first write to SM0's activation is the one before BOOT; the four after it disable SM0 for the
    // hand-back.
    segment.Inject(sim::LoseRequest(), {.when = sim::Is(sim::Command::Fpwr, 0x0806), .skip = 1, .count = 4});
    const sim::Bytes firmware = Noise(10 * kPacketBytes);
    EXPECT_CALL_GIVES(Download(MakeFile("image.bin", firmware)), 0, -50018);
    EXPECT_THAT(console.Take(), HasSubstr("Slave 2 does not take its mailbox back.\nEnd of firmware"));
    EXPECT_EQ(segment[2].Foe().Files()["image.bin"], firmware);
    EXPECT_EQ(segment[2].Register<uint16_t>(0x0800), 0x1800);

    EXPECT_TRUE(Recovers(2));
    EXPECT_EQ(segment[2].Register<uint16_t>(0x0800), 0x1000);
    EXPECT_CALL_GIVES(Download(MakeFile("image.bin", firmware)), 1, 0);
    EXPECT_TRUE(Recovers(2));
}

} // namespace
} // namespace ravo::test
