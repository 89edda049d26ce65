#include "stack/foe.h"
#include "stack/soe.h"
#include "tests/stack/mailbox_fixture.h"
#include "tests/support/virtual_time.h"

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// ---- FoE

class Foe : public MailboxTest
{
protected:
    static int32_t Write(const sim::Bytes& content)
    {
        return ec_foe_write(1, "app.bin", 0xC0FFEE, content, kTimeout);
    }

    int32_t Read(size_t room = 1000)
    {
        m_read.resize(room);
        size_t size = 0;
        const int32_t result = ec_foe_read(1, "app.bin", 0xC0FFEE, m_read, size, kTimeout);
        m_read.resize(size);
        return result;
    }

    sim::Bytes Stored() { return Slave().Foe().Files()["app.bin"]; }

    sim::Bytes m_read;
};

TEST_F(Foe, FilesOfEverySizeGoBothWaysThroughUnequalMailboxes)
{
    for (const auto& [write, read] : {std::pair{32, 32}, {32, 50}, {50, 32}})
    {
        Start(Module(write, read)).Foe().RequirePassword(0xC0FFEE);
        for (size_t size = 1; size <= 120; ++size)
        {
            SCOPED_TRACE(testing::Message() << size << " bytes through " << write << " and " << read);
            ASSERT_GT(Write(Pattern(size, size)), 0);
            ASSERT_EQ(Stored(), Pattern(size, size));
            ASSERT_GT(Read(size), 0);
            ASSERT_EQ(m_read, Pattern(size, size));
        }
    }
}

TEST_F(Foe, AnEmptyFileIsOnlyAnnouncedAndALongNameIsCut)
{
    Start(Module(20, 20));
    EXPECT_GT(ec_foe_write(1, "0123456789", 0, {}, kTimeout), 0);
    EXPECT_EQ(Slave().Foe().LastName(), "01234567");
    EXPECT_THAT(TakeRequestBytes(6), ElementsAre(2));
}

TEST_F(Foe, TheHookHearsOfEveryAcknowledgedPacket)
{
    static std::vector<std::pair<int32_t, int32_t>> calls;
    Start();
    ec_foe_set_hook([](uint16_t, int32_t packet, int32_t size)
                    { return calls.emplace_back(packet, size).first; });
    EXPECT_GT(Write(Pattern(232)), 0);
    EXPECT_THAT(std::exchange(calls, {}), ElementsAre(Pair(0, 232), Pair(1, 116), Pair(2, 0), Pair(3, 0)));
    EXPECT_GT(Read(), 0);
    EXPECT_THAT(std::exchange(calls, {}), ElementsAre(Pair(1, 116), Pair(2, 232), Pair(3, 232)));
    ec_foe_set_hook(nullptr);
}

// Each busy answer gives the slave the time-out anew, for 30 time-outs at most.
TEST_F(Foe, ABusySlaveGetsThePacketAgainForThirtyTimeOuts)
{
    for (const uint32_t packet : {0, 1, 2, 3}) // the request, two full packets and the empty one
    {
        Start().Foe().BusyAt(packet, 5);
        EXPECT_GT(Write(Pattern(232)), 0);
        EXPECT_EQ(Stored(), Pattern(232));

        Start().Foe().BusyAt(packet, 1'000'000);
        const auto start = VirtualNow();
        EXPECT_EQ(Write(Pattern(232)), 0);
        EXPECT_GE(VirtualNow() - start, 3000ms);
        EXPECT_LT(VirtualNow() - start, 3010ms);
    }
}

TEST_F(Foe, ATransferThatStopsEarlySaysWhy)
{
    const struct
    {
        const char* what;
        std::function<void(sim::Messages&)> edit;
        int32_t write;
        int32_t read;
    } cases[] = {
        {"silence", [](sim::Messages& m) { m.clear(); }, 0, 0},
        {"error", [](sim::Messages& m) { m[0][6] = 5; }, -5, -5},
        {"wrong number", [](sim::Messages& m) { ++m[0][8]; }, -7, -6},
        {"wrong opcode", [](sim::Messages& m) { m[0][6] = 1; }, -3, -3},
        {"wrong protocol", [](sim::Messages& m) { m[0][5] = 5; }, -3, -3},
        {"too short", [](sim::Messages& m) { m[0][0] = 5; }, -3, -3},
        {"longer than the mailbox", [](sim::Messages& m) { m[0][0] = 123; }, -3, -3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start();
        EditAnswers(1, c.edit);
        EXPECT_EQ(Write(Pattern(300)), c.write);
        EXPECT_THAT(Stored(), IsEmpty());

        Slave().Foe().SetFile("app.bin", Pattern(300));
        EditAnswers(1, c.edit);
        EXPECT_EQ(Read(), c.read);
        EXPECT_EQ(m_read, Pattern(116));
        EXPECT_THAT(TakeErrors(), IsEmpty());
    }
    EXPECT_EQ(Read(299), -6);
}

// ---- SoE

class Soe : public MailboxTest
{
protected:
    static sim::Bytes List(size_t size)
    {
        return sim::Join({sim::Le<uint16_t>(size - 4), sim::Le<uint16_t>(1000), Pattern(size - 4, size)});
    }

    static bool Write(uint16_t idn, const sim::Bytes& value, uint8_t drive = 0)
    {
        return ec_soe_write(1, drive, 0x40, idn, value, kTimeout) > 0;
    }

    static std::optional<sim::Bytes> Read(uint16_t idn, size_t room = 1000, uint8_t drive = 0)
    {
        sim::Bytes data(room);
        size_t size = 0;
        if (ec_soe_read(1, drive, 0x40, idn, data, size, kTimeout) <= 0)
            return std::nullopt;
        data.resize(size);
        return data;
    }

    static std::pair<int32_t, int32_t> Bits()
    {
        std::pair<int32_t, int32_t> bits{-1, -1};
        const bool found = ec_soe_map_read(1, bits.first, bits.second);
        EXPECT_EQ(found, bits != std::pair(0, 0));
        return bits;
    }
};

TEST_F(Soe, ValuesGoBothWaysInFragments)
{
    Start(sim::SoeDrives(3));
    ASSERT_TRUE(Write(142, List(300), 2));
    std::vector<sim::Bytes> heads;
    for (const sim::Bytes& request : Slave().Mailbox().Requests())
        heads.push_back({request[0], request[6], request[7], request[8], request[9]});
    EXPECT_THAT(heads, ElementsAre(sim::Bytes{122, 0x4B, 0x40, 2, 0}, sim::Bytes{122, 0x4B, 0x40, 1, 0},
                                   sim::Bytes{68, 0x43, 0x40, 142, 0}));

    for (const size_t size : {4, 117, 118, 119, 236, 237, 900})
    {
        ASSERT_TRUE(Write(142, List(size), 1));
        EXPECT_EQ(Slave().Soe().Value(1, 142), List(size));
        EXPECT_EQ(Read(142, 1000, 1), List(size));
    }
    EXPECT_EQ(Read(142, 130, 2), sim::Copy(sim::Part(List(300), 0, 130)));
    EXPECT_THAT(TakeErrors(), IsEmpty());
}

TEST_F(Soe, TheSlavesErrorsAreRecorded)
{
    Start().Soe().Set({.number = 30, .value = {1, 2}, .writable = false});
    EXPECT_FALSE(Write(30, {3, 4}));
    EXPECT_FALSE(Read(999));
    EXPECT_THAT(TakeErrors(),
                ElementsAre("SoE slave:1 IDN:001e error:7004 Operation data cannot be changed (read only)",
                            "SoE slave:1 IDN:03e7 error:1001 No IDN"));
}

TEST_F(Soe, AMissingOrForeignAnswerFails)
{
    const std::tuple<const char*, std::function<void(sim::Messages&)>, int> cases[] = {
        {"silence", [](sim::Messages& m) { m.clear(); }, 4},
        {"other drive", [](sim::Messages& m) { m[0][6] |= 0x20; }, 1},
        {"other opcode", [](sim::Messages& m) { m[0][6] ^= 0x06; }, 1},
        {"other element", [](sim::Messages& m) { m[0][7] = 0x04; }, 1},
        {"other IDN", [](sim::Messages& m) { m[0][8] = 48; }, 1},
        {"too short", [](sim::Messages& m) { m[0][0] = 3; }, 1},
    };
    Start();
    for (const auto& [what, edit, error] : cases)
    {
        SCOPED_TRACE(what);
        EditAnswers(0, edit);
        EXPECT_FALSE(Read(47));
        EditAnswers(0, edit);
        EXPECT_FALSE(Write(47, {1, 2, 3, 4}));
        EXPECT_EQ(TakeErrors(), Lines(2, "PACKET slave:1 index:002f.00 error:" + std::to_string(error)));
    }
}

TEST_F(Soe, ARefusalIsRecordedAsTheMailboxsErrorAlone)
{
    Start();
    Slave().Mailbox().Refuse(sim::kNoMoreMemory);
    EXPECT_FALSE(Read(47));
    EXPECT_THAT(TakeErrors(), ElementsAre("MBX slave:1 error:0007 No more memory in slave"));
}

TEST_F(Soe, ALateAnswerIsNotTakenForTheNext)
{
    Start().Mailbox().SetDelay(150ms);
    EXPECT_FALSE(Write(47, {5, 6, 7, 8}));
    Slave().Mailbox().SetDelay(1ms);
    EXPECT_FALSE(Write(47, {9})); // too short
    EXPECT_EQ(Read(47), (sim::Bytes{5, 6, 7, 8}));
}

TEST_F(Soe, AWriteThatTheSlaveStopsTakingFailsEvenIfConfirmed)
{
    Start().Mailbox().Stall();
    m_segment.OnFrame(
        [&, isWrite = MailboxWrite()](const sim::Exchange& exchange)
        {
            if (isWrite(exchange.request))
                Slave().Mailbox().Post(sim::Message(sim::MailboxType::Soe, {0x04, 0x40, 142, 0}));
        });
    m_segment.StartLog(MailboxWrite());
    EXPECT_FALSE(Write(142, List(300)));
    EXPECT_EQ(m_segment.Log().size(), 1U);
}

TEST_F(Soe, SizingSumsAllDrivesOrGivesNothing)
{
    Start(sim::SoeDrives(2));
    EXPECT_EQ(Bits(), std::pair(128, 96));

    Slave().Soe().Set({.drive = 1, .number = 51, .value = List(8), .isList = true});
    EXPECT_EQ(Bits(), std::pair(128, 64));

    Slave().Mailbox().ReplaceAnswer({}, 2);
    EXPECT_EQ(Bits(), std::pair(0, 0));

    Slave().Soe().Set({.drive = 1, .number = 24, .value = {6, 0, 6, 0, 47, 0}, .isList = true});
    EXPECT_EQ(Bits(), std::pair(0, 0)) << "the list claims three IDNs and brings one";
}

} // namespace
} // namespace ravo::test
