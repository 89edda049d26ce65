#include "stack/foe.h"

#include "stack/mailbox_dialog.h"

#include <algorithm>
#include <limits>

namespace ravo
{
namespace
{

enum class Opcode : uint8_t
{
    ReadRequest = 1,
    WriteRequest = 2,
    Data = 3,
    Acknowledge = 4,
    Error = 5,
    Busy = 6
};

constexpr size_t kOpcodeAt = 6;
constexpr size_t kNumberAt = 8; // the password of a request, else the packet number
constexpr size_t kDataAt = 12;
constexpr uint32_t kBusyPauseUs = 1'000;
// A slave that erases its flash may stay busy with a packet for many seconds, and each busy answer shows that
// it works on; one that is busy with it for so many time-outs, a minute in a firmware download, has hung.
constexpr int64_t kMaxBusyTimeouts = 30;

MailboxMessage Packet(Opcode opcode, uint32_t number) noexcept
{
    return MailboxMessage(MailboxType::Foe).Put(opcode).PadTo(kNumberAt).Put(number);
}

MailboxMessage Request(const MailboxDialog& mailbox, Opcode opcode, std::string_view fileName,
                       uint32_t password) noexcept
{
    MailboxMessage request = Packet(opcode, password);
    for (const char character : fileName.substr(0, mailbox.WriteLength() - kDataAt))
        request.Put(character);
    return request;
}

bool Begin(MailboxDialog& mailbox) noexcept
{
    return mailbox.Holds(kDataAt + 1) && mailbox.Prepare();
}

bool Has(const MailboxMessage& answer, Opcode opcode) noexcept
{
    return answer.Is(MailboxType::Foe) && answer.Get<Opcode>(kOpcodeAt) == opcode;
}

bool IsNumbered(const MailboxMessage& answer, Opcode opcode) noexcept
{
    return Has(answer, opcode) && answer.Size() >= kDataAt;
}

int32_t RejectAnswer(MailboxDialog& mailbox) noexcept
{
    if (!Has(mailbox.Answer(), Opcode::Error))
        return kFoeUnexpectedAnswer;
    mailbox.Settle();
    return kFoeSlaveError;
}

void ReportProgress(const MailboxDialog& mailbox, uint32_t packet, size_t bytes) noexcept
{
    if (const EcFoeHook hook = mailbox.Context().foe_hook)
        hook(mailbox.Slave(), static_cast<int32_t>(packet), static_cast<int32_t>(bytes));
}

// Sends a packet until the slave acknowledges it. Each busy answer gives the slave the time-out anew.
int32_t Deliver(MailboxDialog& mailbox, const MailboxMessage& packet, uint32_t number) noexcept
{
    const EcTimer busyLimit = StartTimer(static_cast<int32_t>(
        std::min<int64_t>(kMaxBusyTimeouts * mailbox.Timeout(), std::numeric_limits<int32_t>::max())));
    for (;;)
    {
        const bool givenUp = ec_os_timer_expired(busyLimit);
        int32_t wkc = mailbox.Send(packet);
        if (wkc > 0)
            wkc = mailbox.Receive(mailbox.AnswerTimer());
        if (wkc <= 0)
            return wkc;

        const MailboxMessage& answer = mailbox.Answer();
        if (IsNumbered(answer, Opcode::Acknowledge))
            return answer.Get<uint32_t>(kNumberAt) == number ? wkc : kFoeBadAcknowledge;
        if (!Has(answer, Opcode::Busy))
            return RejectAnswer(mailbox);
        if (givenUp)
            return 0;
        ec_os_sleep_us(kBusyPauseUs);
    }
}

} // namespace

int32_t ec_foe_set_hook(EcContext& ctx, EcFoeHook hook) noexcept
{
    ctx.foe_hook = hook;
    return 1;
}

int32_t ec_foe_read(EcContext& ctx, uint16_t slave, std::string_view fileName, uint32_t password, Bytes data,
                    size_t& size, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!Begin(mailbox))
        return 0;

    int32_t wkc = mailbox.Send(Request(mailbox, Opcode::ReadRequest, fileName, password));
    size_t received = 0;
    for (uint32_t packet = 1; wkc > 0; ++packet)
    {
        wkc = mailbox.Receive();
        if (wkc <= 0)
            break;
        size = received;
        const MailboxMessage& answer = mailbox.Answer();
        if (!IsNumbered(answer, Opcode::Data))
            return RejectAnswer(mailbox);
        const ConstBytes part = answer.From(kDataAt);
        if (answer.Get<uint32_t>(kNumberAt) != packet || !Fits(data.size(), received, part.size()))
            return kFoeBadData;
        size = received += CopyBytes(Slice(data, received), part);

        wkc = mailbox.Send(Packet(Opcode::Acknowledge, packet));
        if (wkc <= 0)
            break;
        ReportProgress(mailbox, packet, received);

        // The slave's packets fill the read mailbox; the first that does not ends the file.
        if (answer.Size() < mailbox.ReadLength())
        {
            mailbox.Settle();
            break;
        }
    }
    return wkc;
}

int32_t ec_foe_write(EcContext& ctx, uint16_t slave, std::string_view fileName, uint32_t password,
                     ConstBytes data, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!Begin(mailbox))
        return 0;

    const size_t fullPacket = mailbox.WriteLength() - kDataAt;
    bool more = !data.empty();
    int32_t wkc = Deliver(mailbox, Request(mailbox, Opcode::WriteRequest, fileName, password), 0);
    for (uint32_t acknowledged = 0; wkc > 0; ++acknowledged)
    {
        ReportProgress(mailbox, acknowledged, data.size());
        if (!more)
        {
            mailbox.Settle();
            break;
        }

        // Only a short packet ends the file, so a full last one is followed by an empty one.
        const ConstBytes part = Slice(data, 0, fullPacket);
        data = Slice(data, part.size());
        more = part.size() == fullPacket;
        wkc = Deliver(mailbox, Packet(Opcode::Data, acknowledged + 1).PutBytes(part), acknowledged + 1);
    }
    return wkc;
}

} // namespace ravo
