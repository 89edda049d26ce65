#include "stack/mailbox_dialog.h"

#include "stack/datagram.h"
#include "stack/errors.h"
#include "stack/registers.h"

#include <algorithm>
#include <utility>

namespace ravo
{
namespace
{

constexpr uint16_t kRegWriteStatus = RegSmStatus(0);
constexpr uint16_t kRegReadStatus = RegSmStatus(1); // the activate register follows it
constexpr uint16_t kRegReadPdiControl = RegSmStatus(1) + 2;
constexpr uint8_t kMailboxFull = 0x08;
constexpr uint16_t kRepeatRequest = 0x0200; // in the word of status and activate
constexpr uint8_t kRepeatAcknowledge = 0x02;

constexpr uint32_t kPollPauseUs = 200;

// Short enough that the frame is never sent twice: a second read could take the slave's next message and so
// hide the loss of the first.
constexpr int32_t kTimeoutSingleTry = kTimeoutFrame - 1;

// How much is dropped before a slave is taken to talk without end.
constexpr int kMaxWaitingMessages = 8;
constexpr int kMaxLateMessages = 64;

constexpr size_t kErrorCodeAt = 8; // of an error reply and of an emergency
constexpr size_t kErrorRegisterAt = 10;
constexpr size_t kDataByteAt = 11;
constexpr size_t kWord1At = 12;
constexpr size_t kWord2At = 14;

bool IsMailboxLength(size_t length) noexcept
{
    return length > 0 && length <= kMaxMailboxBytes;
}

// FNV-1a.
uint32_t Hash(ConstBytes bytes) noexcept
{
    uint32_t hash = 0x811C9DC5;
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x01000193;
    return hash;
}

} // namespace

MailboxDialog::MailboxDialog(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept
    : m_ctx(ctx), m_slave(slave < ctx.slaves.size() ? slave : 0), m_record(ctx.slaves[m_slave]),
      m_lock(LockSlave(ctx, m_slave)), m_timeout(timeout)
{
}

EcTimer MailboxDialog::AnswerTimer() const noexcept
{
    return StartTimer(m_timeout);
}

bool MailboxDialog::Holds(size_t messageBytes) const noexcept
{
    return IsMailboxLength(WriteLength()) && IsMailboxLength(ReadLength()) &&
           std::min(WriteLength(), ReadLength()) >= messageBytes;
}

void MailboxDialog::DropWaiting() noexcept
{
    const EcTimer expired = StartTimer(0);
    for (int dropped = 0; dropped < kMaxWaitingMessages && WaitFull(expired); ++dropped)
        ReadOne(expired);
    m_slaveCounter = 0; // these may be from before the slave's last start
}

bool MailboxDialog::Prepare() noexcept
{
    if (!AnswerOwed())
    {
        DropWaiting();
        return true;
    }
    for (int dropped = 0; dropped < kMaxLateMessages; ++dropped)
    {
        if (Receive() <= 0 && !Refused())
        {
            Settle();
            return true;
        }
    }
    return false;
}

// A message that never goes out takes no counter. Else, after six of them, the slave would see its last
// counter again and silently drop a new message.
int32_t MailboxDialog::Post(MailboxMessage message) noexcept
{
    const uint8_t counter = ec_mailbox_next_counter(m_record.mbx_counter);
    message.SetCounter(counter);
    const size_t writesBefore = m_writes;
    const int32_t wkc = Write(message.Buffer(), StartTimer(kTimeoutMailboxSend));
    if (m_writes != writesBefore)
        m_record.mbx_counter = counter;
    return wkc;
}

int32_t MailboxDialog::Send(const MailboxMessage& request) noexcept
{
    m_record.mbx_state.answer_owed = true;
    m_missedMessage = false;
    return Post(request);
}

int32_t MailboxDialog::Receive(const EcTimer& timer) noexcept
{
    m_refused = false;
    if (!IsMailboxLength(ReadLength()))
        return 0;
    for (;;)
    {
        const bool expired = ec_os_timer_expired(timer);
        if (!WaitFull(timer))
            return 0;
        // No answer follows a refusal. But it need not be the refusal of this request, so the answer stays
        // owed until the next service has cleared the mailbox.
        const int32_t wkc = ReadOne(timer);
        if (m_refused)
            return 0;
        if (wkc > 0 || expired)
            return wkc;
    }
}

int32_t MailboxDialog::Exchange(const MailboxMessage& request) noexcept
{
    const int32_t wkc = Send(request);
    return wkc > 0 ? Receive() : wkc;
}

bool MailboxDialog::ReadRegister(uint16_t reg, Bytes data) noexcept
{
    return ec_dgram_fprd(m_ctx.port, m_record.station_address, reg, data, kTimeoutFrame) > 0;
}

bool MailboxDialog::WaitEmpty(const EcTimer& timer) noexcept
{
    uint8_t status = 0;
    return Poll(timer, kPollPauseUs,
                [&]
                { return ReadRegister(kRegWriteStatus, BytesOf(status)) && (status & kMailboxFull) == 0; });
}

// A write that is not confirmed may have arrived all the same: when its answer is lost, the frame's second
// copy finds the mailbox full. Writing again is safe, since a slave drops a message whose counter repeats.
int32_t MailboxDialog::Write(const EcMbxBuf& message, const EcTimer& timer) noexcept
{
    if (!IsMailboxLength(WriteLength()))
        return 0;
    for (;;)
    {
        const bool expired = ec_os_timer_expired(timer);
        if (!WaitEmpty(timer))
            return 0;
        ++m_writes;
        const int32_t wkc = ec_dgram_fpwr(m_ctx.port, m_record.station_address, m_record.mbx_write_offset,
                                          Slice(ConstBytes(message), 0, WriteLength()), kTimeoutRegister);
        if (wkc > 0 || expired)
            return wkc;
    }
}

bool MailboxDialog::WaitFull(const EcTimer& timer) noexcept
{
    const auto full = [&]
    { return ReadRegister(kRegReadStatus, BytesOf(m_readStatus)) && (m_readStatus & kMailboxFull) != 0; };
    return Poll(timer, kPollPauseUs, full);
}

// Empties the full read mailbox. 0 when that brought nothing for the service.
int32_t MailboxDialog::ReadOne(const EcTimer& timer) noexcept
{
    m_refused = false;
    EcMbxBuf& buffer = m_answer.Buffer();
    ec_mailbox_clear(buffer);
    const int32_t wkc = ReadFresh(m_ctx.port, m_record.station_address, m_record.mbx_read_offset,
                                  Slice(Bytes(buffer), 0, ReadLength()), kTimeoutSingleTry);
    if (wkc <= 0)
    {
        RequestRepeat(timer);
        return 0;
    }

    if (m_answer.Size() > ReadLength())
        StoreLe<uint16_t>(buffer, 0, 0);
    if (IsSecondCopy(timer))
        return 0;
    FollowCounter();
    return RecordIfError() ? 0 : wkc;
}

// Asks the slave to put the message that was read last into the mailbox again.
void MailboxDialog::RequestRepeat(const EcTimer& timer) noexcept
{
    m_record.mbx_state.repeat_requested = true;
    const auto request = static_cast<uint16_t>(m_readStatus ^ kRepeatRequest);
    const auto written = [&]
    {
        return ec_dgram_fpwr_word(m_ctx.port, m_record.station_address, kRegReadStatus, request,
                                  kTimeoutFrame) > 0;
    };
    const auto acknowledged = [&]
    {
        uint8_t control = 0;
        return ReadRegister(kRegReadPdiControl, BytesOf(control)) &&
               ((control & kRepeatAcknowledge) != 0) == ((request & kRepeatRequest) != 0);
    };
    if (Poll(timer, kPollPauseUs, written))
        Poll(timer, kPollPauseUs, acknowledged);
}

bool MailboxDialog::IsSecondCopy(const EcTimer& timer) noexcept
{
    EcMailboxState& state = m_record.mbx_state;
    const uint32_t hash = Hash(m_answer.From(0));
    const bool same = std::exchange(state.last_message_hash, hash) == hash;

    // When the lost read never reached the slave, what it repeats is the message before, which we have.
    if (std::exchange(state.repeat_requested, false))
        return same;

    // Unasked, a counted message comes twice only as a doubled frame, which stood in for the true answer.
    if (!same || m_slaveCounter == 0)
        return false;
    RequestRepeat(timer);
    return true;
}

// Some slaves do not count, or give every answer the counter of its request.
void MailboxDialog::FollowCounter() noexcept
{
    const uint8_t counter = m_answer.Counter();
    if (m_slaveCounter != 0 && counter != 0 && counter != m_slaveCounter &&
        counter != ec_mailbox_next_counter(m_slaveCounter))
        m_missedMessage = true;
    m_slaveCounter = counter;
}

bool MailboxDialog::RecordIfError() noexcept
{
    const auto code = m_answer.Get<uint16_t>(kErrorCodeAt);
    m_refused = m_answer.Is(MailboxType::ErrorReply);
    if (m_refused)
        ec_mailbox_error(m_ctx, m_slave, code);
    else if (m_answer.Is(CoeService::Emergency))
        ec_emergency_error(m_ctx, m_slave, code,
                           {m_answer.Get<uint8_t>(kErrorRegisterAt), m_answer.Get<uint8_t>(kDataByteAt),
                            m_answer.Get<uint16_t>(kWord1At), m_answer.Get<uint16_t>(kWord2At)});
    else
        return false;
    return true;
}

} // namespace ravo
