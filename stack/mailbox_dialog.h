// One service's use of a slave's mailbox. It holds the slave's lock for as long as it lives.
//
//     MailboxDialog mailbox(ctx, slave, timeout);
//     if (!mailbox.Holds(kSmallestMessage) || !mailbox.Prepare())
//         return 0;
//     const int32_t wkc = mailbox.Exchange(request);
//     if (wkc > 0 && IsTheAnswer(mailbox.Answer()))
//         mailbox.Settle();
//
// An answer does not say which request it belongs to, so one that comes after its time-out could pass for the
// answer to the next request. From a request until Settle the slave therefore counts as owing an answer, and
// a service that finds it so clears the mailbox before it asks anything.
#pragma once

#include "stack/context.h"
#include "stack/mailbox_message.h"
#include "stack/os.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ravo
{

class MailboxDialog
{
public:
    // A slave beyond the table counts as record 0, which has no mailbox. The time-out holds for each answer.
    MailboxDialog(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept;

    EcContext& Context() const noexcept { return m_ctx; }
    uint16_t Slave() const noexcept { return m_slave; }
    EcSlave& Record() const noexcept { return m_record; }
    EcTimer AnswerTimer() const noexcept;
    int32_t Timeout() const noexcept { return m_timeout; }

    // Whether the slave has both mailboxes, and each takes a message of that size.
    bool Holds(size_t messageBytes) const noexcept;
    size_t WriteLength() const noexcept { return m_record.mbx_length; }
    size_t ReadLength() const noexcept { return m_record.mbx_read_length; }

    bool AnswerOwed() const noexcept { return m_record.mbx_state.answer_owed; }
    void Settle() noexcept { m_record.mbx_state.answer_owed = false; }

    // Drops what waits in the read mailbox.
    void DropWaiting() noexcept;

    // The same, but an owed answer is waited for until the slave has been silent for the time-out. False when
    // it never falls silent.
    bool Prepare() noexcept;

    // These give a working counter above 0 on success. Each message that goes out takes the next counter; one
    // that is posted has no answer. An error reply is the slave's answer to a request that it refuses: it
    // ends the wait with 0. Since it does not tell which request it refuses, the answer stays owed.
    int32_t Post(MailboxMessage message) noexcept;
    int32_t Send(const MailboxMessage& request) noexcept;
    int32_t Receive() noexcept { return Receive(AnswerTimer()); }
    int32_t Receive(const EcTimer& timer) noexcept;
    int32_t Exchange(const MailboxMessage& request) noexcept;
    size_t Writes() const noexcept { return m_writes; }

    // The message last received. One that claims more bytes than the mailbox has is cut down to its header.
    const MailboxMessage& Answer() const noexcept { return m_answer; }

    // Whether the slave's counter has jumped since the last request.
    bool MissedMessage() const noexcept { return m_missedMessage; }

    // Whether the last receive ended at an error reply.
    bool Refused() const noexcept { return m_refused; }

    bool WaitEmpty(const EcTimer& timer) noexcept;
    int32_t Write(const EcMbxBuf& message, const EcTimer& timer) noexcept;

private:
    bool ReadRegister(uint16_t reg, Bytes data) noexcept;
    bool WaitFull(const EcTimer& timer) noexcept;
    int32_t ReadOne(const EcTimer& timer) noexcept;
    void RequestRepeat(const EcTimer& timer) noexcept;
    bool IsSecondCopy(const EcTimer& timer) noexcept;
    void FollowCounter() noexcept;
    bool RecordIfError() noexcept;

    EcContext& m_ctx;
    uint16_t m_slave;
    EcSlave& m_record;
    std::scoped_lock<platform::Mutex> m_lock;
    int32_t m_timeout;

    MailboxMessage m_answer;
    uint16_t m_readStatus = 0; // SM1's status and activate registers, as last read
    size_t m_writes = 0;
    uint8_t m_slaveCounter = 0; // of its last message in this dialog
    bool m_missedMessage = false;
    bool m_refused = false;
};

} // namespace ravo
