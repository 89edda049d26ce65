// The transport, mostly seen through the services: what they report must be true whatever the wire does.
#include "stack/mailbox.h"

#include "platform/thread.h"
#include "stack/coe_mailbox_pdo.h"
#include "stack/coe_pdo_map.h"
#include "stack/coe_sdo_info.h"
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

using Mailbox = MailboxTest;

TEST_F(Mailbox, CarriesAHandMadeMessageAndItsAnswer)
{
    Start().Objects().SetValue(kNumber, 0, {1, 2, 3, 4});
    EcMbxBuf message{10, 0, 0, 0, 0, 0x13, 0x00, 0x20, 0x40, 0x00, 0x20};
    EXPECT_EQ(ec_mailbox_receive(1, message, 0), 0);
    ASSERT_EQ(ec_mailbox_send(1, message, kTimeout), 1);
    ASSERT_EQ(ec_mailbox_receive(1, message, kTimeout), 1);
    EXPECT_THAT(std::span(message).subspan(6, 10), ElementsAre(0x00, 0x30, 0x43, 0x00, 0x20, 0, 1, 2, 3, 4));

    Slave().Mailbox().Stall();
    EXPECT_EQ(ec_mailbox_send(1, message, kTimeout), 1);
    EXPECT_FALSE(ec_mailbox_wait_empty(1, kTimeout));
    EXPECT_EQ(ec_mailbox_send(1, message, kTimeout), 0);
}

TEST_F(Mailbox, CounterRunsFromOneToSeven)
{
    Start();
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Upload(kNumber));
    EXPECT_THAT(TakeRequestBytes(5), ElementsAre(0x13, 0x23, 0x33, 0x43, 0x53, 0x63, 0x73, 0x13, 0x23));

    // Messages that could not go out must not bring the counter round to the one that the slave saw last.
    Slave().Unplug();
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(ec_coe_rxpdo_send(1, 1, Pattern(4)), 0);
    Slave().Plug();
    EXPECT_GT(ec_coe_rxpdo_send(1, 1, Pattern(4)), 0);
    EXPECT_THAT(TakeRequestBytes(5), ElementsAre(0x33));
}

// An error reply, in turn, is the answer itself (see the SDO's tests).
TEST_F(Mailbox, EmergenciesAheadOfTheAnswerAreRecordedOnceAndTheAnswerStillArrives)
{
    Start().Mailbox().Post(sim::Emergency(0x1234));
    EditAnswers(0,
                [](sim::Messages& answers) {
                    answers.insert(answers.begin(), sim::Emergency(0x8130, 0x11, {1, 2, 3, 4, 5}));
                });
    m_segment.Inject(sim::LoseRequest(),
                     {.when = MailboxRead(), .skip = 2}); // makes the slave repeat the emergency
    EXPECT_TRUE(Download(kNumber, {1, 2, 3, 4}));

    EcError error;
    ASSERT_TRUE(ec_error_pop(error));
    EXPECT_EQ(error.code, 0x1234U);
    ASSERT_TRUE(ec_error_pop(error));
    EXPECT_THAT(error.emergency, testing::FieldsAre(0x11, 1, 0x0302, 0x0504));
    EXPECT_THAT(TakeErrors(), IsEmpty());
}

TEST_F(Mailbox, ALostAnswerIsFetchedAgainAndALostWriteTakesEffectOnce)
{
    Start();
    m_segment.Inject(sim::LoseAnswer(), {.when = MailboxRead(), .count = 2});
    m_segment.Inject(sim::LoseAnswer(), {.when = MailboxWrite(), .count = 4});
    EXPECT_TRUE(Download(kNumber, {1, 2, 3, 4}));
    EXPECT_EQ(Slave().Mailbox().RepeatCount(), 2U);
    EXPECT_EQ(Slave().Coe().Downloads().size(), 1U);
}

TEST_F(Mailbox, ARepeatedOldConfirmationDoesNotHideAnAbort)
{
    Start();
    ASSERT_TRUE(Download(kNumber, {1, 2, 3, 4}));
    Slave().Objects().AbortWith(kNumber, 0, 0x06090031);
    m_segment.Inject(sim::LoseRequest(), {.when = MailboxRead()});
    EXPECT_FALSE(Download(kNumber, {9, 9, 9, 9}));
    EXPECT_THAT(TakeErrors(), ElementsAre(testing::HasSubstr("error:06090031")));
}

TEST_F(Mailbox, AnAnswerAfterItsTimeOutNeverPassesForALaterOne)
{
    for (const auto delay : {120ms, 190ms, 250ms, 730ms})
    {
        SCOPED_TRACE(delay.count());
        Start().Mailbox().SetDelay(delay);
        ASSERT_FALSE(Download(kNumber, {1, 1, 1, 1}));

        // The confirmation is still to come, while the slave refuses every further write.
        Slave().Mailbox().SetScript(
            [](const sim::Bytes& request, sim::Messages& answers)
            {
                if (request[12] == 2)
                    answers = {CoeMessage(2, {0x80, 0x00, 0x20, 0, 0, 0, 0, 0x08})};
            });
        Slave().Mailbox().SetDelay(1ms);
        for (int i = 0; i < 30; ++i)
            EXPECT_FALSE(Download(kNumber, {2, 2, 2, 2}));
        EXPECT_TRUE(Download(kNumber, {3, 3, 3, 3}));
    }
}

TEST_F(Mailbox, ServesAgainAfterAnAnswerThatNeverCame)
{
    Start().Mailbox().ReplaceAnswer({});
    EXPECT_FALSE(Upload(kNumber));
    EXPECT_TRUE(Download(kNumber, {1, 2, 3, 4}));

    Slave().Mailbox().ReplaceAnswer({});
    EXPECT_FALSE(Upload(kNumber));
    EXPECT_GT(ec_foe_write(1, "a", 0, Pattern(10), kTimeout), 0);
    EXPECT_THAT(TakeErrors(), IsEmpty());
}

TEST_F(Mailbox, EveryTransferIsWholeOnABadCable)
{
    Start(Module(64, 48));
    uint32_t seed = 0;
    for (const sim::Fault& fault :
         {sim::LoseRequest(), sim::LoseAnswer(), sim::Delay(2500us), sim::Duplicate(700us)})
        m_segment.Inject(fault, {.count = sim::kAlways, .chance = 0.04, .seed = ++seed});

    int failures = 0;
    const auto succeeded = [&](bool success)
    {
        failures += success ? 0 : 1;
        return success;
    };
    for (size_t round = 0; round < 150; ++round)
    {
        SCOPED_TRACE(round);
        const sim::Bytes data = Pattern(1 + round * 2, round);
        const sim::Bytes list = sim::Join({sim::Le<uint16_t>(data.size()), sim::Le<uint16_t>(400), data});
        sim::Bytes room(400);
        size_t size = 0;

        if (succeeded(Download(kString, data)))
        {
            ASSERT_EQ(Slave().Objects().Value(kString), data);
        }
        if (const auto read = Upload(kString); succeeded(read.has_value()))
        {
            ASSERT_EQ(read, Slave().Objects().Value(kString));
        }
        if (succeeded(ec_foe_write(1, "f", 0, data, kTimeout) > 0))
        {
            ASSERT_EQ(Slave().Foe().Files()["f"], data);
        }
        if (succeeded(ec_foe_read(1, "f", 0, room, size, kTimeout) > 0))
        {
            ASSERT_EQ(sim::Copy(sim::Part(room, 0, size)), Slave().Foe().Files()["f"]);
        }
        if (succeeded(ec_soe_write(1, 0, kSoeValue, 142, list, kTimeout) > 0))
        {
            ASSERT_EQ(Slave().Soe().Value(0, 142), list);
        }
        if (succeeded(ec_soe_read(1, 0, kSoeValue, 142, room, size, kTimeout) > 0))
        {
            ASSERT_EQ(sim::Copy(sim::Part(room, 0, size)), Slave().Soe().Value(0, 142));
        }
    }
    EXPECT_GT(Slave().Mailbox().RepeatCount(), 100U);
    EXPECT_LE(failures, 18); // of 900: where a stray copy of a frame leaves a doubt
}

TEST_F(Mailbox, ThreadsTakeTurnsAtOneSlave)
{
    Start(Module(32, 32));
    ShuffleThreads(3);
    std::array<platform::Thread, 4> threads;
    for (uint8_t n = 0; n < threads.size(); ++n)
    {
        Slave().Objects().Add(
            {.index = 0x3000, .subindex = static_cast<uint8_t>(n + 1), .dataType = sim::kOctetString});
        threads[n].Start("sdo",
                         [n]
                         {
                             for (size_t round = 0; round < 10; ++round)
                             {
                                 EXPECT_TRUE(Download(0x3000, Pattern(70, n + round), n + 1));
                                 EXPECT_EQ(Upload(0x3000, n + 1), Pattern(70, n + round));
                             }
                         });
    }
    for (platform::Thread& thread : threads)
        thread.Join();
    ShuffleThreads(0);
}

// How many of all the services report success.
int RunEveryService(uint16_t slave)
{
    constexpr int32_t kShort = 5'000;
    static EcObjDictList objects;
    static EcObjEntryList entries;
    sim::Bytes room(300);
    size_t size = 0;
    int32_t outputs = 0;
    int32_t inputs = 0;
    const std::function<int32_t()> services[] = {
        [&] { return ec_sdo_upload(slave, 0x2001, 0, false, room, size, kShort); },
        [&] { return ec_sdo_download(slave, 0x2001, 0, false, room, kShort); },
        [&] { return ec_coe_txpdo_request(slave, 1, room, size, kShort); },
        [&] { return ec_pdo_map_read(slave, outputs, inputs); },
        [&] { return ec_pdo_map_read_ca(slave, outputs, inputs); },
        [&] { return ec_od_list_read(slave, objects); },
        [&] { return ec_od_desc_read(0, objects); },
        [&] { return ec_oe_read_all(0, objects, entries); },
        [&] { return ec_foe_write(slave, "f", 0, room, kShort); },
        [&] { return ec_foe_read(slave, "f", 0, room, size, kShort); },
        [&] { return ec_soe_read(slave, 0, kSoeValue, 47, room, size, kShort); },
        [&] { return ec_soe_write(slave, 0, kSoeValue, 142, room, kShort); },
        [&] { return ec_soe_map_read(slave, outputs, inputs); },
    };
    int successes = 0;
    for (const auto& service : services)
    {
        ec_slave_table[1].mbx_state = {}; // or one failure would keep the next service from asking at all
        successes += service() > 0 ? 1 : 0;
    }
    return successes;
}

TEST_F(Mailbox, WithoutAUsableMailboxEveryServiceFailsAndSendsNothing)
{
    Start();
    const size_t frames = m_segment.FrameCount();
    EcSlave& record = ec_slave_table[1];
    for (const auto& [write, read] : {std::pair{0, 0}, {10, 128}, {128, 10}, {1487, 128}, {128, 65535}})
    {
        record.mbx_length = write;
        record.mbx_read_length = read;
        EXPECT_EQ(RunEveryService(1), 0);
    }
    for (const uint16_t slave : {0, 2, 200, 65535})
        EXPECT_EQ(RunEveryService(slave), 0);
    EXPECT_EQ(m_segment.FrameCount(), frames);
}

TEST_F(Mailbox, EveryServiceEndsWhenTheSlaveNeverStopsTalking)
{
    const sim::Bytes endless[] = {
        sim::Emergency(0x8130),
        CoeMessage(8, {0x82, 0, 1, 0, 1, 0, 0x00, 0x10}),        // one more fragment of the object list
        sim::Message(sim::MailboxType::Soe, {0x0A, 0x40, 1, 0}), // an empty fragment
        sim::Message(sim::MailboxType::Soe, sim::Join({{0x0A, 0x40, 1, 0}, Pattern(118)})),
        sim::Message(sim::MailboxType::Foe, {6, 0, 0, 0, 0, 0}), // busy
    };
    for (const sim::Bytes& message : endless)
    {
        Start().Mailbox().SetScript([&](const sim::Bytes&, sim::Messages& answers) { answers = {message}; });
        m_segment.OnFrame(
            [&, isRead = MailboxRead()](const sim::Exchange& exchange)
            {
                if (isRead(exchange.request))
                    Slave().Mailbox().Post(message);
            });
        EXPECT_EQ(RunEveryService(1), 0);
        m_segment.OnFrame({});
    }
}

// With every index spent on a late frame, the answer to an earlier read of the mailbox could pass for a new
// one.
TEST_F(Mailbox, AVeryLateFrameNeverBringsAnOldValue)
{
    Start();
    int uploads = 0;
    for (uint32_t value = 1; value <= 1500; ++value)
    {
        m_segment.ClearFaults();
        m_segment.Inject(sim::Delay(std::chrono::microseconds(23'000 + value * 7)),
                         {.count = sim::kAlways, .chance = 0.6, .seed = value});
        Slave().Objects().SetValue(kNumber, 0, sim::Le<uint32_t>(value));
        const auto read = Upload(kNumber);
        ASSERT_TRUE(!read || *read == sim::Le<uint32_t>(value)) << value;
        uploads += read ? 1 : 0;
    }
    EXPECT_GT(uploads, 100);
}

} // namespace
} // namespace ravo::test
