/*
 * Talks to the mailbox of a simulated slave byte by byte and checks the handshake, the error
 * replies, and the CoE and FoE services behind it. Post writes a message to the receive mailbox at
 * 0x1000 and Fetch reads the answer from the send mailbox right after it; Ask joins the two, and
 * Sdo and AbortOf add the CoE layer. An answer has to be fetched before the next one can be seen.
 */
#include "tests/sim/tests/by_hand.h"

namespace sim
{
namespace
{

class SimMailbox : public ByHand
{
protected:
    static constexpr uint16_t kSize = 24;

    // Writes the 6-byte mailbox header and the payload, filled up to the full 24 bytes, because
    // the slave takes a message over when the last byte is written. The type is in the low half of
    // typeAndCounter, the counter in the high half.
    int Post(uint8_t typeAndCounter, const Bytes& payload)
    {
        Bytes buffer = Join({Le<uint16_t>(payload.size()), {0, 0, 0, typeAndCounter}, payload});
        buffer.resize(kSize);
        return Write(0x1000, buffer);
    }

    // The payload; empty when the mailbox is.
    Bytes Fetch()
    {
        const Bytes buffer = Read(0x1000 + kSize, kSize).data;
        return Copy(Part(buffer, 6, Get<uint16_t>(buffer)));
    }

    Bytes Ask(uint8_t type, const Bytes& payload)
    {
        Post(type, payload);
        return Fetch();
    }

    // Without the CoE header on either side.
    Bytes Sdo(Bytes request)
    {
        request.resize(std::max<size_t>(request.size(), 8));
        // Type 3 leaves the counter at 0, which is exempt from the check for repeats, so the same
        // request may be sent twice in a row. The prefix 00 20 marks an SDO request, and an SDO
        // has at least 8 bytes.
        return Copy(Part(Ask(3, Join({{0x00, 0x20}, request})), 2));
    }

    uint32_t AbortOf(const Bytes& request)
    {
        const Bytes answer = Sdo(request);
        return Get<uint8_t>(answer) == 0x80 ? Get<uint32_t>(answer, 4) : 0;
    }

    Slave& slave = StartMailbox(FirmwareModule().WithMailbox(kCoe, kSize));
    const Bytes readNumber{0x00, 0x20, 0x40, 0x00, 0x20, 0, 0, 0, 0, 0};
};

TEST_F(SimMailbox, KeepsToTheHandshake)
{
    EXPECT_EQ(Read(0x1000 + kSize, kSize).count, 0) << "empty";
    EXPECT_EQ(Write(0x1001, Bytes(kSize - 1)), 0) << "not from the first byte";
    EXPECT_EQ(Write(0x1000, Bytes(kSize - 1)), 1);
    EXPECT_THAT(slave.Mailbox().Requests(), testing::IsEmpty()) << "not to the last byte";

    // While the slave is stalled the message stays in the mailbox, which shows as the full bit
    // 0x08 and makes the next write count 0.
    slave.Mailbox().Stall();
    EXPECT_EQ(Post(0x13, readNumber), 1);
    EXPECT_EQ(Read(0x0805, 1).data, Bytes{0x08});
    EXPECT_EQ(Post(0x23, readNumber), 0) << "full";
    slave.Mailbox().Stall(false);
    const Bytes answer = Fetch();
    EXPECT_EQ(answer, (Bytes{0x00, 0x30, 0x43, 0x00, 0x20, 0, 0, 0, 0, 0}));
    EXPECT_THAT(Ask(0x13, readNumber), testing::IsEmpty()) << "the same counter again";

    // Changing the repeat bit 0x02 in the activation byte of sync manager 1 asks for the last
    // answer again. The slave shows the same bit in the third byte read, once the mailbox is full
    // again.
    Write(0x080E, {0x03});
    EXPECT_EQ(Read(0x080D, 3).data, (Bytes{0x08, 0x03, 0x02}));
    EXPECT_EQ(Fetch(), answer);
    EXPECT_EQ(Ask(5, Bytes(4)), (Bytes{1, 0, 2, 0})) << "no SoE";
}

// The answer to a request that the mailbox refuses, and the only one.
TEST_F(SimMailbox, RefusesWhatItCannotTakeWithAnErrorReply)
{
    const auto header = [](uint16_t length, uint8_t channel, uint8_t type) {
        return Join({Le<uint16_t>(length), {0, 0, channel, type}});
    };
    const struct
    {
        const char* what;
        Bytes message;
        uint16_t code;
    } cases[] = {
        {"no such protocol", header(4, 0, 0x01), 2},
        {"the vendor's own", header(4, 0, 0x0F), 2},
        {"an error reply", header(4, 0, 0x00), 2},
        {"no SoE here", header(4, 0, 0x05), 2},
        {"no CoE header", header(0, 0, 0x03), 6},
        {"a CoE emergency", Join({header(10, 0, 0x03), {0x00, 0x10}}), 4},
        {"an SDO of two bytes", Join({header(4, 0, 0x03), {0x00, 0x20, 0x40, 0x00}}), 6},
        {"longer than the mailbox", Join({header(kSize - 5, 0, 0x03), readNumber}), 8},
        {"another channel", Join({header(10, 0x01, 0x03), readNumber}), 3},
    };
    for (uint8_t counter = 0; const auto& c : cases)
    {
        Bytes message = c.message;
        // Runs 1 to 7 and then 1 again. It skips 0 and differs from the message before, so no case
        // can be dropped as a repeat.
        counter = counter % 7 + 1;
        message[5] |= counter << 4;
        message.resize(kSize);
        ASSERT_EQ(Write(0x1000, message), 1) << c.what;
        EXPECT_EQ(Fetch(), Join({Le<uint16_t>(1), Le<uint16_t>(c.code)})) << c.what;
        EXPECT_EQ(Read(0x080D, 1).data, Bytes{0}) << c.what << ": nothing follows";
    }

    // One that the slave could serve, but that the mailbox has no room for, never reaches the dictionary.
    slave.Mailbox().Refuse(kNoMoreMemory);
    EXPECT_EQ(Ask(0x13, {0x00, 0x20, 0x23, 0x00, 0x20, 0, 1, 2, 3, 4}), (Bytes{1, 0, 7, 0}));
    EXPECT_EQ(slave.Objects().Value(0x2000), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Ask(0x23, readNumber).at(2), 0x43);
}

TEST_F(SimMailbox, TransfersSegmentsAndChecksTheirToggle)
{
    // The mailbox holds 24 - 6 - 2 - 8 = 8 bytes of data beside the headers of a first message,
    // and 24 - 6 - 2 - 1 = 15 in a segment. So 25 bytes travel as 8, 15 and 2.
    const Bytes start = Join({{0x21, 0x01, 0x20, 0, 25, 0, 0, 0}, Text("abcdefgh")});
    EXPECT_EQ(Sdo(start), (Bytes{0x60, 0x01, 0x20, 0, 0, 0, 0, 0}));
    // The first segment must have toggle 0, and 0x10 has it set. The abort ends the transfer, so
    // it has to be started anew.
    EXPECT_EQ(AbortOf(Join({{0x10}, Text("ijklmnopqrstuvw")})), 0x05030000U);
    Sdo(start);
    EXPECT_EQ(Sdo(Join({{0x00}, Text("ijklmnopqrstuvw")})).at(0), 0x20);
    // 0x1B is the toggle 0x10, the last-segment flag 0x01 and 5 unused bytes of the smallest
    // segment of 7, shifted left by one: 0x0A.
    EXPECT_EQ(Sdo(Join({{0x1B}, Text("xy")})).at(0), 0x30);
    EXPECT_EQ(slave.Objects().Value(0x2001), Text("abcdefghijklmnopqrstuvwxy"));

    EXPECT_EQ(Sdo({0x40, 0x01, 0x20, 0}), Join({{0x41, 0x01, 0x20, 0, 25, 0, 0, 0}, Text("abcdefgh")}));
    EXPECT_EQ(Sdo({0x60}), Join({{0x00}, Text("ijklmnopqrstuvw")}));
    EXPECT_EQ(Sdo({0x70}), Join({{0x1B}, Text("xy"), Bytes(5)}));
}

TEST_F(SimMailbox, KeepsATransferOpenUntilItEndsOrIsAborted)
{
    const Bytes start = Join({{0x21, 0x01, 0x20, 0, 25, 0, 0, 0}, Text("abcdefgh")});
    const Bytes readVendor{0x40, 0x18, 0x10, 1};
    Sdo(start);
    EXPECT_EQ(slave.Coe().OpenTransfer(), (Coe::Object{0x2001, 0}));
    EXPECT_EQ(Sdo(readVendor), (Bytes{0x80, 0x01, 0x20, 0, 0x01, 0x00, 0x04, 0x05}))
        << "the open transfer aborted, the new one not begun";
    EXPECT_EQ(slave.Coe().OpenTransfer(), std::nullopt);
    EXPECT_EQ(Sdo(readVendor).at(0), 0x43);

    Sdo(start);
    const Bytes abort{0x80, 0x01, 0x20, 0, 0x05, 0x00, 0x04, 0x05};
    EXPECT_THAT(Sdo(abort), testing::IsEmpty()) << "an abort has no answer";
    EXPECT_EQ(slave.Coe().OpenTransfer(), std::nullopt);
    EXPECT_EQ(Sdo(readVendor).at(0), 0x43);
    // Nothing is open any more, which the history records as false in the second entry.
    Sdo(abort);
    EXPECT_THAT(slave.Coe().AbortRequests(),
                testing::ElementsAre(Coe::AbortRequest{{0x2001, 0}, 0x05040005, true},
                                     Coe::AbortRequest{{0x2001, 0}, 0x05040005, false}));
    EXPECT_EQ(slave.Objects().Value(0x2001), Text("text")) << "nothing written";
}

TEST_F(SimMailbox, AbortsWhatARealDictionaryWould)
{
    const std::vector<std::pair<Bytes, uint32_t>> cases{
        {{0x40, 0x34, 0x12, 0}, 0x06020000},             // no such object
        {{0x40, 0x18, 0x10, 5}, 0x06090011},             // no such subindex
        {{0x50, 0x18, 0x10, 0}, 0x06010000},             // no complete access
        {{0x23, 0x18, 0x10, 1}, 0x06010002},             // read only
        {{0x2B, 0x00, 0x20, 0}, 0x06070013},             // too short
        {{0x2B, 0x12, 0x1C, 1, 0x00, 0x16}, 0x06010003}, // an assignment that is in use
        {{0x60}, 0x05040001}};                           // a segment out of the blue
    for (const auto& [request, code] : cases)
        EXPECT_EQ(AbortOf(request), code);
}

TEST_F(SimMailbox, KeepsAFileOnlyWhenItIsWhole)
{
    const auto foe = [&](uint8_t opcode, uint32_t number, const Bytes& data) {
        return Ask(4, Join({{opcode, 0}, Le<uint32_t>(number), data}));
    };

    EXPECT_EQ(foe(2, 0, Text("a")), (Bytes{4, 0, 0, 0, 0, 0}));
    // Data packets count from 1, so starting with 2 is an error and the write has to be requested
    // again. A packet holds 24 - 6 - 6 = 12 bytes; a full one means that more follows, so a file
    // of exactly 12 bytes is complete after an empty second packet.
    EXPECT_EQ(foe(3, 2, Bytes(12)), (Bytes{5, 0, 0x05, 0x80, 0, 0}));
    foe(2, 0, Text("a"));
    EXPECT_EQ(foe(3, 1, Bytes(12, 7)), (Bytes{4, 0, 1, 0, 0, 0}));
    EXPECT_THAT(slave.Foe().Files(), testing::IsEmpty());
    foe(3, 2, {});
    EXPECT_EQ(slave.Foe().Files().at("a"), Bytes(12, 7));
}

} // namespace
} // namespace sim
