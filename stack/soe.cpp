#include "stack/soe.h"

#include "stack/errors.h"
#include "stack/mailbox_dialog.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace ravo
{
namespace
{

enum class Opcode : uint8_t
{
    ReadRequest = 1,
    ReadResponse = 2,
    WriteRequest = 3,
    WriteResponse = 4
};

constexpr size_t kControlAt = 6;
constexpr uint8_t kOpcodeMask = 0x07;
constexpr uint8_t kIncomplete = 0x08;
constexpr uint8_t kError = 0x10;
constexpr int kDriveShift = 5;
constexpr uint8_t kDrives = 8;
constexpr size_t kElementsAt = 7;
constexpr size_t kIdnAt = 8; // in an incomplete message: the number of fragments to come
constexpr size_t kDataAt = 10;

// A list starts with its current and its greatest length in bytes, each a word. No element is longer.
constexpr size_t kListHeaderBytes = 4;
constexpr size_t kMaxElementBytes = kListHeaderBytes + 0xFFFF;

constexpr uint16_t kIdnOutputList = 24; // MDT configuration
constexpr uint16_t kIdnInputList = 16;  // AT configuration
constexpr size_t kMaxListedIdns = 64;
constexpr int32_t kControlWordBits = 16;
constexpr int kAttributeLengthShift = 16;
constexpr uint32_t kAttributeLengthMask = 0x3;
constexpr uint32_t kAttributeIsList = 1U << 18;

struct Parameter
{
    uint8_t drive;
    uint8_t elements;
    uint16_t idn;
};

MailboxMessage Request(Opcode opcode, const Parameter& parameter, uint8_t flags, uint16_t idnField) noexcept
{
    const auto control =
        static_cast<uint8_t>(static_cast<uint8_t>(opcode) | flags | parameter.drive << kDriveShift);
    return MailboxMessage(MailboxType::Soe).Put(control).Put(parameter.elements).Put(idnField);
}

bool Has(const MailboxMessage& answer, uint8_t flag) noexcept
{
    return (answer.Get<uint8_t>(kControlAt) & flag) != 0;
}

int32_t Fail(MailboxDialog& mailbox, const Parameter& parameter, EcPacketError why) noexcept
{
    ec_packet_error(mailbox.Context(), mailbox.Slave(), parameter.idn, 0, why);
    return 0;
}

// Anything but a good response about the parameter is recorded, and gives 0.
int32_t ReceiveResponse(MailboxDialog& mailbox, Opcode opcode, const Parameter& parameter) noexcept
{
    const int32_t wkc = mailbox.Receive();
    if (wkc <= 0) // a refusal is in the ring already
        return mailbox.Refused() ? 0 : Fail(mailbox, parameter, EcPacketError::NoSoeAnswer);

    const MailboxMessage& answer = mailbox.Answer();
    const auto control = answer.Get<uint8_t>(kControlAt);
    if (!answer.Is(MailboxType::Soe) || answer.Size() < kDataAt ||
        (control & kOpcodeMask) != static_cast<uint8_t>(opcode))
        return Fail(mailbox, parameter, EcPacketError::UnexpectedAnswer);
    if (Has(answer, kError))
    {
        ec_soe_error(mailbox.Context(), mailbox.Slave(), parameter.idn,
                     answer.Get<uint16_t>(answer.Size() - sizeof(uint16_t)));
        if (mailbox.Writes() == 1) // a slave may refuse each fragment of a write
            mailbox.Settle();
        return 0;
    }

    const bool fragment = opcode == Opcode::ReadResponse && Has(answer, kIncomplete);
    const bool ours = control >> kDriveShift == parameter.drive % kDrives &&
                      answer.Get<uint8_t>(kElementsAt) == parameter.elements &&
                      (fragment || answer.Get<uint16_t>(kIdnAt) == parameter.idn);
    return ours && !mailbox.MissedMessage() ? wkc : Fail(mailbox, parameter, EcPacketError::UnexpectedAnswer);
}

// The bits of one drive's process data in one direction; none when part of the answer is missing.
std::optional<int32_t> ListedBits(const MailboxDialog& mailbox, uint8_t drive, uint16_t listIdn) noexcept
{
    size_t size = 0;
    const auto read = [&](uint8_t elements, uint16_t idn, Bytes data)
    {
        return ec_soe_read(mailbox.Context(), mailbox.Slave(), drive, elements, idn, data, size,
                           kTimeoutMailboxReceive) > 0;
    };

    // Every slave has drive 0. For a drive that it lacks, silence is as good as an error.
    std::array<uint8_t, kListHeaderBytes + kMaxListedIdns * sizeof(uint16_t)> list{};
    if (!read(kSoeValue, listIdn, list))
        return drive == 0 && mailbox.AnswerOwed() ? std::nullopt : std::optional(0);
    const size_t count = LoadLe<uint16_t>(list) / sizeof(uint16_t);
    if (size < kListHeaderBytes || count == 0 || count > kMaxListedIdns)
        return 0;
    if (size < kListHeaderBytes + count * sizeof(uint16_t))
        return std::nullopt;

    int32_t bits = kControlWordBits; // or the status word: the list names neither
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t attribute = 0;
        const bool known =
            read(kSoeAttribute, LoadLe<uint16_t>(list, kListHeaderBytes + i * sizeof(uint16_t)),
                 BytesOf(attribute));
        if (known ? size != sizeof attribute : mailbox.AnswerOwed())
            return std::nullopt;
        if (known && (attribute & kAttributeIsList) == 0)
            bits += 8 << (attribute >> kAttributeLengthShift & kAttributeLengthMask);
    }
    return bits;
}

} // namespace

int32_t ec_soe_read(EcContext& ctx, uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn, Bytes data,
                    size_t& size, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!mailbox.Holds(kDataAt + 1) || !mailbox.Prepare())
        return 0;

    const Parameter parameter{drive, elements, idn};
    int32_t wkc = mailbox.Send(Request(Opcode::ReadRequest, parameter, 0, idn));
    uint16_t toCome = UINT16_MAX;
    for (size_t received = 0; wkc > 0;)
    {
        wkc = ReceiveResponse(mailbox, Opcode::ReadResponse, parameter);
        if (wkc <= 0)
            break;
        const ConstBytes fragment = mailbox.Answer().From(kDataAt);
        CopyBytes(Slice(data, received), fragment);
        received += fragment.size();

        if (!Has(mailbox.Answer(), kIncomplete))
        {
            mailbox.Settle();
            size = std::min(received, data.size());
            break;
        }

        // A count that rises gives away a second copy of an earlier fragment.
        const uint16_t before = std::exchange(toCome, mailbox.Answer().Get<uint16_t>(kIdnAt));
        if (toCome > before || fragment.empty() || received > kMaxElementBytes)
            return Fail(mailbox, parameter, EcPacketError::UnexpectedAnswer);
    }
    return wkc;
}

int32_t ec_soe_write(EcContext& ctx, uint16_t slave, uint8_t drive, uint8_t elements, uint16_t idn,
                     ConstBytes data, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!mailbox.Holds(kDataAt + 1) || !mailbox.Prepare())
        return 0;

    const Parameter parameter{drive, elements, idn};
    const size_t fullFragment = mailbox.WriteLength() - kDataAt;
    for (; data.size() > fullFragment; data = data.subspan(fullFragment))
    {
        const auto toCome = static_cast<uint16_t>((data.size() - 1) / fullFragment);
        const int32_t wkc = mailbox.Send(
            Request(Opcode::WriteRequest, parameter, kIncomplete, toCome).PutBytes(data.first(fullFragment)));
        if (wkc <= 0)
            return wkc;
        if (mailbox.WaitEmpty(mailbox.AnswerTimer()))
            continue;

        // The slave takes no more. It may say why, but it cannot confirm what it has not got.
        if (ReceiveResponse(mailbox, Opcode::WriteResponse, parameter) > 0)
            Fail(mailbox, parameter, EcPacketError::UnexpectedAnswer);
        return 0;
    }

    int32_t wkc = mailbox.Send(Request(Opcode::WriteRequest, parameter, 0, idn).PutBytes(data));
    if (wkc > 0)
        wkc = ReceiveResponse(mailbox, Opcode::WriteResponse, parameter);
    if (wkc > 0)
        mailbox.Settle();
    return wkc;
}

bool ec_soe_map_read(EcContext& ctx, uint16_t slave, int32_t& outputBits, int32_t& inputBits) noexcept
{
    // Keeps other services out between the reads.
    const MailboxDialog mailbox(ctx, slave, kTimeoutMailboxReceive);
    outputBits = inputBits = 0;
    for (uint8_t drive = 0; drive < kDrives; ++drive)
    {
        const auto outputs = ListedBits(mailbox, drive, kIdnOutputList);
        const auto inputs = outputs ? ListedBits(mailbox, drive, kIdnInputList) : std::nullopt;
        if (!inputs)
        {
            outputBits = inputBits = 0;
            break;
        }
        outputBits += *outputs;
        inputBits += *inputs;
    }
    return outputBits > 0 || inputBits > 0;
}

} // namespace ravo
