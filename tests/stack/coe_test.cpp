/*
 * Runs the CoE services against a simulated slave: SDO transfers, PDOs sent by mailbox, the sizing
 * of process data from the slave's objects, and SDO information. A test starts the slave, often
 * replaces, edits, delays or refuses one of its messages, and then calls the service. It judges
 * the result, the errors recorded and the requests or aborts that reached the slave. Many tests
 * end with a plain upload, which shows that the failure left neither an open transfer nor a stale
 * answer behind.
 */
#include "stack/coe_mailbox_pdo.h"
#include "stack/coe_pdo_map.h"
#include "stack/coe_sdo.h"
#include "stack/coe_sdo_info.h"
#include "tests/stack/mailbox_fixture.h"
#include "tests/support/virtual_time.h"

#include <memory>

namespace ravo::test
{
namespace
{

using testing::_;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using AbortRequest = sim::Coe::AbortRequest;
using Object = sim::Coe::Object;

// The SDO command follows the mailbox header of 6 bytes and the CoE header of 2.
constexpr size_t kCommand = 8;

// ---- SDO

using Sdo = MailboxTest;

TEST_F(Sdo, EverySizeGoesBothWaysThroughEveryMailbox)
{
    // The sizes are those of the write and the read mailbox. The pair 17 and 40 catches code that
    // takes one for the other.
    for (const auto& [write, read] : {std::pair{16, 16}, {17, 40}, {128, 128}, {1486, 1486}})
    {
        Start(Module(write, read));
        // Small mailboxes get every size from 0 to three times their own, which crosses each
        // segment border. For 1486 bytes that would be thousands of transfers, so steps of 163
        // leave 28 of them.
        const size_t step = write > 128 ? 163 : 1;
        for (size_t size = 0; size <= 3U * write; size += step)
        {
            SCOPED_TRACE(testing::Message() << size << " bytes through " << write);
            const sim::Bytes data = Pattern(size, size);
            ASSERT_TRUE(Download(kString, data));
            ASSERT_EQ(Slave().Objects().Value(kString), data);
            ASSERT_EQ(Upload(kString, 0, size), data);
        }
        EXPECT_THAT(TakeErrors(), IsEmpty());
    }
}

TEST_F(Sdo, TheSizeChoosesTheCommands)
{
    Start();
    // With 128 bytes of mailbox the first message carries 112 and each segment up to 119. So 113
    // bytes leave one for a segment: 0x0D is the last-segment bit and 6 unused bytes of the least
    // 7. 355 bytes are 112, 119, 119 and 5: the toggle bit makes the second segment 0x10, and the
    // third is 0x05, last with 2 unused. No bytes at all take the normal form, since the short one
    // holds 1 to 4.
    const std::pair<size_t, sim::Bytes> downloads[] = {
        {0, {0x21}},   {1, {0x2F}},         {4, {0x23}},         {5, {0x21}},
        {112, {0x21}}, {113, {0x21, 0x0D}}, {231, {0x21, 0x01}}, {355, {0x21, 0x00, 0x10, 0x05}},
    };
    for (const auto& [size, commands] : downloads)
    {
        EXPECT_TRUE(Download(kString, Pattern(size)));
        EXPECT_EQ(TakeRequestBytes(kCommand), commands) << size;
    }
    EXPECT_TRUE(Upload(kString));
    // Reads back the 355 bytes left by the last download: one request to start and three for
    // segments, whose toggle bit alternates between 0x60 and 0x70.
    EXPECT_THAT(TakeRequestBytes(kCommand), ElementsAre(0x40, 0x60, 0x70, 0x60));
}

TEST_F(Sdo, CompleteAccessStartsAtSubindexZeroOrOne)
{
    Start(Module().WithObject({0x3000, 1, {1, 2}}).WithObject({0x3000, 2, {3, 4}}));
    // From subindex 0 the count comes first, filled up to 16 bits: 2, 0. Any other subindex is
    // sent as 1, so asking for 5 gives the entries without the count.
    EXPECT_EQ(Upload(0x3000, 0, 16, true), (sim::Bytes{2, 0, 1, 2, 3, 4}));
    EXPECT_EQ(Upload(0x3000, 5, 16, true), (sim::Bytes{1, 2, 3, 4}));
    // Starts at subindex 1 likewise: 5 and 6 go to the first entry, 7 and 8 to the second.
    EXPECT_GT(ec_sdo_download(1, 0x3000, 5, true, sim::Bytes{5, 6, 7, 8}, kTimeout), 0);
    EXPECT_EQ(Slave().Objects().Value(0x3000, 2), (sim::Bytes{7, 8}));
    EXPECT_THAT(TakeRequestBytes(kCommand), ElementsAre(0x50, 0x50, 0x31));
}

TEST_F(Sdo, AnAbortIsRecordedWhicheverServiceCarriesIt)
{
    Start();
    for (const uint8_t service : {2, 3})
    {
        // The index, 0x2001, and the code, 0x06020000, stand with their low byte first. Services 2
        // and 3 are SDO request and SDO response; an abort counts in both.
        const sim::Bytes abort = CoeMessage(service, {0x80, 0x01, 0x20, 0, 0x00, 0x00, 0x02, 0x06});
        // In place of the last answer, so that the slave, like one that aborts, holds no transfer open.
        for (const auto& [goodAnswers, size] : {std::pair{0, 4}, {2, 300}})
        {
            // 4 bytes need one answer, which the abort replaces. 300 bytes need three, so after
            // two good ones the abort takes the place of the last. Each transfer therefore sends 1
            // or 3 requests, and one more would be an abort sent back.
            Slave().Objects().SetValue(kString, 0, Pattern(size));
            Slave().Mailbox().ReplaceAnswer({abort}, goodAnswers);
            EXPECT_FALSE(Upload(kString));
            Slave().Mailbox().ReplaceAnswer({abort}, goodAnswers);
            EXPECT_FALSE(Download(kString, Pattern(size)));
            EXPECT_EQ(TakeErrors(), Lines(2, "SDO slave:1 index:2001.00 error:06020000 The object does not "
                                             "exist in the object directory"));
            EXPECT_EQ(TakeRequestBytes(kCommand).size(), 2 * (goodAnswers + 1)) << "no abort in return";
        }
    }
}

TEST_F(Sdo, AnUploadLargerThanTheBufferFailsAndStoresNothing)
{
    Start();
    // One size for each way an upload can come: 2 bytes inside the short answer, 50 whole in the
    // first message, 300 in segments. The buffer is a byte too small each time, and the 77 shows
    // that the size is left alone on failure.
    for (const size_t objectSize : {2, 50, 300})
    {
        Slave().Objects().SetValue(kString, 0, Pattern(objectSize));
        sim::Bytes room(objectSize - 1);
        size_t size = 77;
        EXPECT_EQ(ec_sdo_upload(1, kString, 0, false, room, size, kTimeout), 0);
        EXPECT_EQ(size, 77U);
        EXPECT_THAT(room, testing::Each(0));
        EXPECT_THAT(TakeErrors(), ElementsAre("PACKET slave:1 index:2001.00 error:3"));
        EXPECT_EQ(Slave().Coe().OpenTransfer(), std::nullopt);
    }
    // Only the object that did not fit into the first answer left a transfer to abort.
    EXPECT_THAT(Slave().Coe().AbortRequests(), ElementsAre(AbortRequest{{kString, 0}, 0x05040005, true}));
    EXPECT_EQ(Upload(kString), Pattern(300));
}

TEST_F(Sdo, AnAnswerThatDoesNotFitTheTransferFailsIt)
{
    // The object has 300 bytes: 112 in the first message, then segments of 119 and 69.
    const struct
    {
        const char* what;
        bool upload;
        // Counted from 0, the answer to the start of the transfer. The next two fields choose a
        // byte of that message and the bits to turn over in it.
        size_t answer;
        size_t byte;
        uint8_t flip;
        int error;
        uint32_t abort; // that the master sends, for the slave may still hold the transfer open
    } cases[] = {
        {"other protocol", true, 0, 5, 0x07, 1, 0x05040001},
        {"other service", true, 0, 7, 0x70, 1, 0x05040001},
        {"download response", true, 0, 8, 0x20, 1, 0x05040001},
        {"other index", true, 0, 9, 0x01, 1, 0x05040001},
        {"other subindex", true, 0, 11, 0x01, 1, 0x05040001},
        {"longer than the mailbox", true, 0, 1, 0x01, 1, 0x05040001},
        {"too short for its size", true, 0, 0, 0x72, 1, 0x05040001},
        {"announces more than comes", true, 0, 12, 0x01, 1, 0x06070013},
        {"announces less than comes", true, 0, 12, 0x04, 3, 0x06070012},
        {"wrong toggle", true, 1, 8, 0x10, 1, 0x05030000},
        {"ends early", true, 1, 8, 0x01, 1, 0x06070013},
        {"empty segment", true, 1, 0, 0x79, 1, 0x05040001},
        {"upload response", false, 0, 8, 0x20, 1, 0x05040001},
        {"other subindex", false, 0, 11, 0x01, 1, 0x05040001},
        {"wrong toggle", false, 2, 8, 0x10, 1, 0x05030000},
    };
    // Traced for some cases: the mailbox length is 122, or 0x7A, so 0x72 makes it 8, and 0x79
    // makes it 3, just the headers and a command. The size 300 is 0x012C; turning 0x01 in its low
    // byte announces 301, turning 0x04 announces 296. In byte 8 of a segment, 0x10 is the toggle
    // and 0x01 the mark of the last one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new slave for each case, so that no abort or counter of the case before is found in
        // this one.
        Start().Objects().SetValue(kString, 0, Pattern(300));
        EditAnswers(c.answer, [&](sim::Messages& answers) { answers.at(0).at(c.byte) ^= c.flip; });
        EXPECT_FALSE(c.upload ? Upload(kString).has_value() : Download(kString, Pattern(300)));
        EXPECT_THAT(TakeErrors(),
                    ElementsAre("PACKET slave:1 index:2001.00 error:" + std::to_string(c.error)));
        EXPECT_THAT(Slave().Coe().AbortRequests(), ElementsAre(FieldsAre(Object{kString, 0}, c.abort, _)));
        EXPECT_EQ(Slave().Coe().OpenTransfer(), std::nullopt);
        EXPECT_EQ(Upload(kString), Pattern(300));
    }
}

TEST_F(Sdo, NoSegmentFollowsAnUnansweredOne)
{
    // The answer to the first segment is dropped. 500 bytes would need four segments, but after
    // the unanswered 0x00 only the abort, 0x80, may follow: a further segment could not know which
    // toggle the slave expects.
    Start().Mailbox().ReplaceAnswer({}, 1);
    EXPECT_FALSE(Download(kString, Pattern(500)));
    EXPECT_THAT(TakeRequestBytes(kCommand), ElementsAre(0x21, 0x00, 0x80));
    EXPECT_THAT(Slave().Coe().AbortRequests(), ElementsAre(AbortRequest{{kString, 0}, 0x05040000, true}));
}

// An error reply is the slave's answer to a request that its mailbox refuses, which the slave never sees.
TEST_F(Sdo, ARefusalEndsTheTransferAtOnceAndOnlyOneUnderWayIsAborted)
{
    constexpr int32_t kSdoTimeout = 700'000; // as the slave services give it
    const std::vector<AbortRequest> none;
    const std::vector<AbortRequest> oneOpen{{{kString, 0}, 0x08000000, true}};
    // The object has 300 bytes: 112 in the first message, then segments of 119 and 69.
    const struct
    {
        const char* what;
        bool upload;
        size_t refused; // request
        // Before the first answer the slave has nothing open, so a refused start needs no abort.
        // Once segments are under way, the slave waits for more and has to be told.
        const std::vector<AbortRequest>& aborts;
    } cases[] = {
        {"upload", true, 0, none},
        {"download", false, 0, none},
        {"upload segment", true, 1, oneOpen},
        {"download segment", false, 2, oneOpen},
    };
    Start().Objects().SetValue(kString, 0, Pattern(300));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Slave().Mailbox().Refuse(sim::kNoMoreMemory, c.refused);
        sim::Bytes room(300);
        size_t size = 0;
        const auto start = VirtualNow();
        // The download offers a different pattern from the one stored, so the upload at the end of
        // the loop would show even a part of it.
        EXPECT_EQ(c.upload ? ec_sdo_upload(1, kString, 0, false, room, size, kSdoTimeout)
                           : ec_sdo_download(1, kString, 0, false, Pattern(300, 1), kSdoTimeout),
                  0);
        // The failure must come within a tenth of the time-out, 70 ms of virtual time; waiting for
        // the time-out would end with the same result and pass unnoticed.
        EXPECT_LT((VirtualNow() - start) * 10, std::chrono::microseconds(kSdoTimeout));
        EXPECT_THAT(TakeErrors(), ElementsAre("MBX slave:1 error:0007 No more memory in slave"));
        EXPECT_EQ(Slave().Coe().AbortRequests(), c.aborts);
        Slave().Coe().ClearAbortRequests();
        EXPECT_EQ(Upload(kString), Pattern(300)) << "nothing held open, nothing written";
    }
}

// ---- PDOs through the mailbox

using MailboxPdo = MailboxTest;

TEST_F(MailboxPdo, GoesWholeOrNotAtAll)
{
    Start();
    // 120 bytes are what 128 leave after the two headers. One more is refused, and the check of
    // the received PDO further down shows that no part of it was sent.
    EXPECT_GT(ec_coe_rxpdo_send(1, 0x105, Pattern(120)), 0);
    EXPECT_EQ(ec_coe_rxpdo_send(1, 0x105, Pattern(121, 1)), 0);

    const sim::Bytes offered{0x80, 2, 3}; // data, although it starts like an abort
    Slave().Coe().OfferPdo(7, offered);
    sim::Bytes room(3);
    size_t size = 0;
    EXPECT_GT(ec_coe_txpdo_request(1, 7, room, size, kTimeout), 0);
    EXPECT_EQ(size, 3U);
    EXPECT_EQ(room, offered);
    EXPECT_EQ(Slave().Coe().ReceivedPdo(0x105), Pattern(120));

    EXPECT_EQ(ec_coe_txpdo_request(1, 7, Bytes(room).first(2), size, kTimeout), 0);
    EXPECT_THAT(TakeErrors(), ElementsAre("PACKET slave:1 index:0000.00 error:3"));
}

// A refusal tells no request by name: it may come late, or answer a message that has no answer.
using LateRefusal = MailboxTest;

TEST_F(LateRefusal, DoesNotFailTheNextUpload)
{
    Start().Objects().SetValue(kString, 0, Pattern(4));
    Slave().Mailbox().SetDelay(std::chrono::milliseconds(5));
    Slave().Mailbox().Refuse(sim::kNoMoreMemory);
    sim::Bytes room(16);
    size_t size = 0;
    // The refusal comes after 5 ms but the call waits only 1 ms, so it is still on its way when
    // the next upload starts. That upload must pass over it and wait for its own answer.
    EXPECT_EQ(ec_sdo_upload(1, kString, 0, false, room, size, 1000), 0) << "its time-out is shorter";
    EXPECT_EQ(Upload(kString), Pattern(4));
}

TEST_F(LateRefusal, OfAPostedMessageIsNotTakenForTheNextAnswer)
{
    Start().Objects().SetValue(kString, 0, Pattern(4, 1));
    Slave().Mailbox().SetDelay(std::chrono::milliseconds(5));
    Slave().Mailbox().Refuse(sim::kNoMoreMemory);
    // This message has no answer, so its refusal arrives while the upload waits. The second
    // upload, with a new value, shows that the answers have not slipped by one: a leftover would
    // give the pattern before.
    EXPECT_GT(ec_coe_rxpdo_send(1, 1, sim::Bytes{1, 2}), 0);
    EXPECT_EQ(Upload(kString), Pattern(4, 1));
    Slave().Objects().SetValue(kString, 0, Pattern(4, 2));
    EXPECT_EQ(Upload(kString), Pattern(4, 2));
}

// ---- PDO sizing, entry by entry and with complete access

class PdoSizing : public MailboxTest, public testing::WithParamInterface<bool>
{
protected:
    PdoSizing()
    {
        sim::Device device = Module();
        device.wires = {};
        // Outputs are 16 + 1 + 8 = 25 bits, for the PDO 0x1602 is not assigned. Inputs are 32 and
        // a gap of 8, an entry without an object that still takes up room, so 40 bits.
        device.rxPdos = {{0x1600, {{0x7000, 1, 16}, {0x7000, 2, 1}}},
                         {0x1601, {{0x7010, 1, 8}}},
                         {0x1602, {{0x7020, 1, 32}}, sim::Pdo::kUnassigned}};
        device.txPdos = {{0x1A00, {{0x6000, 1, 32}, {0, 0, 8}}}};
        Start(device);
        // Marks the sync managers from 2 on with a length of 99 and the enable bit, 0x10000, set,
        // so that a test can see which of them the sizing has changed.
        for (EcSm& sm : std::span(m_record.sm).subspan(2))
            sm = {.start = 0x1800, .length = 99, .flags = 0x10064};
        m_record.sm_type = {1, 2};
    }

    void SetTypes(const sim::Bytes& types)
    {
        // Subindex 0 holds the count, and sync manager n has its type at subindex n + 1.
        for (size_t n = 0; n < types.size(); ++n)
            Slave().Objects().SetValue(0x1C00, n + 1, {types[n]});
        Slave().Objects().SetValue(0x1C00, 0, {static_cast<uint8_t>(types.size())});
    }

    static std::pair<int32_t, int32_t> Bits()
    {
        // Starts from -1 so that a function which leaves a result unwritten is noticed. Its return
        // value must be false exactly when both directions are 0.
        std::pair<int32_t, int32_t> bits{-1, -1};
        const bool found = GetParam() ? ec_pdo_map_read_ca(1, bits.first, bits.second)
                                      : ec_pdo_map_read(1, bits.first, bits.second);
        EXPECT_EQ(found, bits != std::pair(0, 0));
        return bits;
    }

    EcSlave& m_record = ec_slave_table[1];
};

TEST_P(PdoSizing, SumsTheAssignedPdosIntoTheRecord)
{
    // Both lists must give the same record: one that numbers the types from 0 is shifted up by
    // one. 25 bits round up to 4 bytes and 40 make 5. Sync manager 4 has no type and loses its
    // enable bit; 5 is not in the list and keeps its own.
    for (const sim::Bytes& types : {sim::Bytes{1, 2, 3, 4, 0}, sim::Bytes{0, 1, 2, 3, 0}})
    {
        SetTypes(types);
        EXPECT_EQ(Bits(), std::pair(25, 40));
        EXPECT_THAT(m_record.sm_type, ElementsAre(1, 2, 3, 4, 0, 0, 0, 0));
        EXPECT_EQ(m_record.sm[2].length, 4);
        EXPECT_EQ(m_record.sm[3].length, 5);
        EXPECT_EQ(m_record.sm[4].flags, 0x64U);
        EXPECT_EQ(m_record.sm[5].flags, 0x10064U);
    }
    EXPECT_EQ(GetParam() ? ec_pdo_assign_bits_ca(1, 0x1C13) : ec_pdo_assign_bits(1, 0x1C13), 40);

    // Sync managers 2 and 3 have no type here. Entry by entry the sizes are still found, while
    // complete access reports nothing.
    SetTypes({1, 2, 0, 0});
    EXPECT_EQ(Bits(), GetParam() ? std::pair(0, 0) : std::pair(25, 40));
}

TEST_P(PdoSizing, AMissingAssignmentIsAnEmptyDirection)
{
    Slave().Objects().AbortWith(0x1C12, 0, 0x06020000);
    EXPECT_EQ(Bits(), std::pair(0, 40));
}

TEST_P(PdoSizing, AMappingReadOnlyInPartGivesNothing)
{
    const auto expectNothing = [&]
    {
        EXPECT_EQ(Bits(), std::pair(0, 0));
        EXPECT_EQ(m_record.sm[2].length, 99);
    };
    // Drops one answer at a time, from the first to the sixth. The plain upload before each round
    // shows that the mailbox has recovered from the last loss, and the length of 99 that the
    // record was not touched.
    for (size_t answer = 0; answer < 6; ++answer)
    {
        ASSERT_TRUE(Upload(kNumber));
        Slave().Mailbox().ReplaceAnswer({}, answer);
        expectNothing();
    }
    Slave().Objects().AbortWith(0x1A00, 0, 0x06020000);
    expectNothing();
}

TEST_P(PdoSizing, SyncManagersEndAtSeven)
{
    // Ten types are announced, and sync manager 8, whose assignment is 0x1C18, is given PDO 0x1600
    // once more. Were it counted, its 17 bits would raise the outputs from 25 to 42.
    SetTypes({1, 2, 3, 4, 0, 0, 0, 0, 3, 3});
    Slave().Objects().SetValue(0x1C18, 1, {0x00, 0x16});
    Slave().Objects().SetValue(0x1C18, 0, {1});
    // The answer claims 9 types but its 10 bytes hold the padded count and only 8 of them. The
    // sizes must still come out, with one error recorded.
    if (GetParam()) // a count beyond the entries that come with it
        Slave().Mailbox().ReplaceAnswer(
            {CoeMessage(3, {0x51, 0x00, 0x1C, 0, 10, 0, 0, 0, 9, 0, 1, 2, 3, 4, 0, 0, 0, 0})});
    EXPECT_EQ(Bits(), std::pair(25, 40));
    EXPECT_EQ(TakeErrors(), Lines(GetParam() ? 1 : 0, "PACKET slave:1 index:0000.00 error:10"));
}

// Runs each sizing test twice: false reads entry by entry, true uses complete access.
INSTANTIATE_TEST_SUITE_P(CompleteAccess, PdoSizing, testing::Bool());

// ---- SDO information

class SdoInfo : public MailboxTest
{
protected:
    void StartWithObjects(uint16_t count)
    {
        Start();
        for (uint16_t n = 0; n < count; ++n)
            Slave().Objects().SetValue(0x4000 + n, 0, {1});
    }

    std::vector<uint16_t> Listed() const
    {
        return {m_list->index.begin(), m_list->index.begin() + m_list->entries};
    }

    std::unique_ptr<EcObjDictList> m_list = std::make_unique<EcObjDictList>();
    std::unique_ptr<EcObjEntryList> m_entries = std::make_unique<EcObjEntryList>();
};

TEST_F(SdoInfo, TheListIsJoinedFromItsFragmentsUpToItsCapacity)
{
    StartWithObjects(200);
    EXPECT_GT(ec_od_list_read(1, *m_list), 0);
    EXPECT_EQ(Listed(), Slave().Objects().Indexes());

    // More objects than the 1024 places of the list: the call still succeeds and keeps the first
    // 1024, and the error is the only sign that some are missing.
    StartWithObjects(1300);
    EXPECT_GT(ec_od_list_read(1, *m_list), 0);
    std::vector<uint16_t> first = Slave().Objects().Indexes();
    first.resize(1024);
    EXPECT_EQ(Listed(), first);
    EXPECT_THAT(TakeErrors(), ElementsAre(HasSubstr("error:0f000000")));
}

TEST_F(SdoInfo, AListWithAHoleFails)
{
    StartWithObjects(200);
    EditAnswers(0,
                [](sim::Messages& answers)
                {
                    // Writes 1, 2, 3 and so on into the counter bits of the mailbox header and
                    // then takes out the second fragment, so that 1 is followed by 3. The list
                    // must fail as a whole instead of being joined across the gap.
                    for (size_t n = 0; n < answers.size(); ++n)
                        answers[n][5] |= (n + 1) << 4;
                    answers.erase(answers.begin() + 1);
                });
    EXPECT_EQ(ec_od_list_read(1, *m_list), 0);
    EXPECT_THAT(TakeErrors(), ElementsAre("PACKET slave:1 index:0000.00 error:1"));
}

TEST_F(SdoInfo, DescribesAnObjectAndTheEntriesItHas)
{
    const std::string longName(80, 'n');
    Start(Module()
              .WithObject({0x3000, 0, {3}, 5, "Limits", false})
              .WithObject({0x3000, 1, {0, 0}, 3, "Lower"})
              .WithObject({0x3000, 3, {0, 0, 0, 0}, 4, longName}));
    // The description needs the slave and the index from the list, which are set by hand here as
    // if a list had been read.
    m_list->slave = 1;
    m_list->index[5] = 0x3000;
    ASSERT_GT(ec_od_desc_read(5, *m_list), 0);
    EXPECT_STREQ(m_list->name[5].data(), "Limits");
    EXPECT_EQ(m_list->max_subindex[5], 3);

    ASSERT_GT(ec_oe_read_all(5, *m_list, *m_entries), 0);
    // Subindex 2 does not exist. It leaves zeros in its place and one error, but does not fail the
    // call, so the count is 3 although the highest subindex is also 3. The name of 80 characters
    // is cut to 62.
    EXPECT_EQ(m_entries->entries, 3);
    EXPECT_THAT(std::span(m_entries->data_type).first(4), ElementsAre(5, 3, 0, 4));
    EXPECT_THAT(std::span(m_entries->bit_length).first(4), ElementsAre(8, 16, 0, 32));
    EXPECT_THAT(std::span(m_entries->access).first(2), ElementsAre(0x07, 0x3F));
    EXPECT_STREQ(m_entries->name[1].data(), "Lower");
    EXPECT_EQ(m_entries->name[3].data(), longName.substr(0, 62));
    EXPECT_THAT(TakeErrors(),
                ElementsAre("SDO slave:1 index:3000.02 error:06090011 Subindex does not exist"));

    // A lost answer, unlike a missing subindex, fails the whole read.
    Slave().Mailbox().ReplaceAnswer({}, 1);
    EXPECT_EQ(ec_oe_read_all(5, *m_list, *m_entries), 0);
    // The places run from 0 to 1023, so 1024 is the first that must be turned down.
    EXPECT_EQ(ec_od_desc_read(1024, *m_list), 0);
}

} // namespace
} // namespace ravo::test
