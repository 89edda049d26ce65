/*
 * Carries one PDO per call through the mailbox: a send that ends with the write, and a request
 * that waits for the PDO and copies it out.
 */
#include "stack/coe_mailbox_pdo.h"

#include "stack/coe_message.h"
#include "stack/errors.h"

namespace ravo
{

int32_t ec_coe_rxpdo_send(EcContext& ctx, uint16_t slave, uint16_t pdoNumber, ConstBytes data) noexcept
{
    MailboxDialog mailbox(ctx, slave, 0);
    if (!mailbox.Holds(MailboxMessage::kCoeHeaderEnd) ||
        !Fits(mailbox.WriteLength(), MailboxMessage::kCoeHeaderEnd, data.size()))
        return 0;
    mailbox.DropWaiting();
    // It has no answer, but the mailbox may refuse it, and the refusal must not pass for the next answer.
    return mailbox.Send(MailboxMessage(CoeService::RxPdo, pdoNumber).PutBytes(data));
}

int32_t ec_coe_txpdo_request(EcContext& ctx, uint16_t slave, uint16_t pdoNumber, Bytes data, size_t& size,
                             int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    if (!sdo::Begin(mailbox))
        return 0;

    const int32_t wkc = mailbox.Exchange(MailboxMessage(CoeService::TxPdoRequest, pdoNumber));
    if (wkc <= 0)
        return wkc;
    // The request names no object, so 0:0 stands for it, and RejectAnswer settles only an abort
    // whose index is 0.
    if (!mailbox.Answer().Is(CoeService::TxPdo))
        return sdo::RejectAnswer(mailbox, {0, 0});

    // Settled before the size check, because the answer has arrived even if `data` cannot hold it.
    mailbox.Settle();
    const ConstBytes pdo = mailbox.Answer().From(MailboxMessage::kCoeHeaderEnd);
    // Nothing is cut to fit: `data` and `size` stay untouched.
    if (pdo.size() > data.size())
    {
        ec_packet_error(ctx, slave, 0, 0, EcPacketError::DataTooLarge);
        return 0;
    }
    size = CopyBytes(data, pdo);
    return wkc;
}

} // namespace ravo
