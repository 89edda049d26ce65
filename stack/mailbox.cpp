#include "stack/mailbox.h"

#include "stack/mailbox_dialog.h"

namespace ravo
{

bool ec_mailbox_wait_empty(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    return mailbox.WaitEmpty(mailbox.AnswerTimer());
}

int32_t ec_mailbox_send(EcContext& ctx, uint16_t slave, const EcMbxBuf& message, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    return mailbox.Write(message, mailbox.AnswerTimer());
}

int32_t ec_mailbox_receive(EcContext& ctx, uint16_t slave, EcMbxBuf& message, int32_t timeout) noexcept
{
    MailboxDialog mailbox(ctx, slave, timeout);
    const int32_t wkc = mailbox.Receive();
    if (wkc > 0)
        message = mailbox.Answer().Buffer();
    return wkc;
}

} // namespace ravo
