#include "stack/coe_message.h"

#include "stack/errors.h"

namespace ravo::sdo
{
namespace
{

// Two entries that every CoE slave has and that never change.
constexpr Entry kDeviceType{0x1000, 0};
constexpr Entry kVendorId{0x1018, 1};

// A slave answers in order. Once it has answered a harmless upload, nothing older can come, however late it
// was. The entry changes after each success, so that a late answer to an earlier upload proves nothing.
bool FlushOwedAnswers(MailboxDialog& mailbox) noexcept
{
    bool& useVendorId = mailbox.Record().mbx_state.flush_with_vendor_id;
    const Entry marker = useVendorId ? kVendorId : kDeviceType;
    if (mailbox.Send(Request(kUploadRequest, marker).PadTo(kDataAt)) <= 0)
        return false;

    const EcTimer timer = mailbox.AnswerTimer();
    for (bool expired = false; !expired;)
    {
        expired = ec_os_timer_expired(timer);
        if (mailbox.Receive(timer) <= 0 && !mailbox.Refused())
            return false;
        const MailboxMessage& answer = mailbox.Answer();
        if (!mailbox.Refused() && (IsResponse(answer, kUploadResponse) || IsAbort(answer)) &&
            Names(answer, marker))
        {
            useVendorId = !useVendorId;
            mailbox.Settle();
            return true;
        }
    }
    return false;
}

} // namespace

MailboxMessage Request(uint8_t command, Entry entry) noexcept
{
    return MailboxMessage(CoeService::SdoRequest).Put(command).Put(entry.index).Put(entry.subindex);
}

bool IsResponse(const MailboxMessage& answer, uint8_t specifier) noexcept
{
    return answer.Is(CoeService::SdoResponse) && answer.Size() > kCommandAt &&
           (answer.Get<uint8_t>(kCommandAt) & kSpecifierMask) == specifier;
}

// Slaves send an abort as a request or as a response.
bool IsAbort(const MailboxMessage& answer) noexcept
{
    return answer.Is(MailboxType::Coe) && answer.Get<uint8_t>(kCommandAt) == kAbort;
}

// Not every slave names the object in an abort. One that names another is not our answer.
bool IsAbortOf(const MailboxMessage& answer, Entry entry) noexcept
{
    const auto named = answer.Get<uint16_t>(kIndexAt);
    return IsAbort(answer) && (named == entry.index || named == 0);
}

bool Names(const MailboxMessage& answer, Entry entry) noexcept
{
    return answer.Size() >= kValueAt && answer.Get<uint16_t>(kIndexAt) == entry.index &&
           answer.Get<uint8_t>(kSubindexAt) == entry.subindex;
}

bool Begin(MailboxDialog& mailbox) noexcept
{
    if (!mailbox.Holds(kDataAt))
        return false;
    mailbox.DropWaiting();
    return !mailbox.AnswerOwed() || FlushOwedAnswers(mailbox);
}

int32_t RejectAnswer(MailboxDialog& mailbox, Entry entry) noexcept
{
    const MailboxMessage& answer = mailbox.Answer();
    if (!IsAbort(answer))
    {
        ec_packet_error(mailbox.Context(), mailbox.Slave(), entry.index, entry.subindex,
                        EcPacketError::UnexpectedAnswer);
        return 0;
    }

    ec_sdo_error(mailbox.Context(), mailbox.Slave(), entry.index, entry.subindex,
                 answer.Get<uint32_t>(kValueAt));
    if (IsAbortOf(answer, entry))
        mailbox.Settle();
    return 0;
}

} // namespace ravo::sdo
