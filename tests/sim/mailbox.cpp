/*
 * Moves requests out of the write mailbox and answers into the read mailbox. Run drives it: it
 * notes whether the last answer was read, serves a repeat request, takes a new request, and at
 * last offers one queued message. Take asks the server for answers, lets the test's script and
 * one-time changes alter them, and queues the rest. The methods for tests lock for themselves,
 * whereas Reset and Run take no lock of their own.
 */
#include "tests/sim/mailbox.h"

#include "tests/sim/records.h"

namespace sim
{
namespace
{

constexpr size_t kRequests = 0; // the sync managers
constexpr size_t kAnswers = 1;

constexpr size_t kChannelAt = 4;
constexpr uint8_t kChannelMask = 0x3F; // the priority above it is free
constexpr size_t kTypeAt = 5;
constexpr uint8_t kTypeMask = 0x0F;
constexpr uint8_t kCounterMask = 0x70;
constexpr uint8_t kCounterStep = 0x10;

} // namespace

// A mailbox of 128 bytes leaves 112 behind a further header of 10, while one of 16 leaves nothing
// and so gives 1.
size_t RoomIn(size_t mailboxSize, size_t headerSize)
{
    const size_t used = kMailboxHeaderSize + headerSize;
    return mailboxSize > used ? mailboxSize - used : 1;
}

Bytes Message(MailboxType type, const Bytes& payload)
{
    // The length counts the payload alone. The counter bits beside the type stay 0, so that Run
    // numbers the message.
    return Join({Le<uint16_t>(payload.size()), {0, 0, 0, static_cast<uint8_t>(type)}, payload});
}

Bytes ErrorReply(uint16_t code)
{
    constexpr uint16_t kMailboxCommand = 1;
    return Message(MailboxType::Error, Join({Le<uint16_t>(kMailboxCommand), Le<uint16_t>(code)}));
}

Bytes Emergency(uint16_t code, uint8_t errorRegister, Bytes fiveDataBytes)
{
    constexpr uint16_t kEmergencyService = 0x1000;
    // Pads with zeros or cuts, so the message has the same length whatever was given.
    fiveDataBytes.resize(5);
    return Message(
        MailboxType::Coe,
        Join({Le<uint16_t>(kEmergencyService), Le<uint16_t>(code), {errorRegister}, fiveDataBytes}));
}

void Mailbox::Post(Bytes message)
{
    const auto lock = Lock();
    m_queue.push_back(std::move(message));
}

void Mailbox::PrecedeAnswer(Bytes message, size_t skip)
{
    const auto lock = Lock();
    // Requests are numbered from 0 as they are taken. After 5 of them, a skip of 2 picks number 7.
    // Repetitions that Take drops don't count, and Reset doesn't restart the numbers.
    m_onceAtRequest.emplace(m_requestCount + skip,
                            [message = std::move(message)](const Bytes&, Messages& answers)
                            { answers.insert(answers.begin(), message); });
}

void Mailbox::ReplaceAnswer(Messages messages, size_t skip)
{
    const auto lock = Lock();
    m_onceAtRequest.emplace(m_requestCount + skip,
                            [messages = std::move(messages)](const Bytes&, Messages& answers)
                            { answers = messages; });
}

void Mailbox::Refuse(uint16_t code, size_t skip)
{
    const auto lock = Lock();
    // A second refusal for the same request replaces the first.
    m_refusals[m_requestCount + skip] = code;
}

void Mailbox::SetScript(Script script)
{
    const auto lock = Lock();
    m_script = std::move(script);
}

void Mailbox::SetDelay(Nanos delay)
{
    const auto lock = Lock();
    m_delay = delay;
}

void Mailbox::Stall(bool stalled)
{
    const auto lock = Lock();
    m_stalled = stalled;
}

Messages Mailbox::Requests() const
{
    const auto lock = Lock();
    return {m_requests.begin(), m_requests.end()};
}

void Mailbox::ClearRequests()
{
    const auto lock = Lock();
    Forget(m_requests);
}

size_t Mailbox::RepeatCount() const
{
    const auto lock = Lock();
    return m_repeats;
}

void Mailbox::Reset()
{
    m_queue.clear();
    m_offered.reset();
    m_lastRead.reset();
    m_work = {};
    // With 0 here, the first request after a reset can't pass for a repetition. Scripts, delay,
    // stall and records outlast the reset.
    m_requestCounter = 0;
}

void Mailbox::Run(Controller& controller, Nanos now, bool boot)
{
    m_boot = boot;
    // An empty buffer means that the master has read the message. This has to come before the
    // repeat check, or an older message would be repeated.
    if (m_offered && !controller.IsFull(kAnswers))
        m_lastRead = std::exchange(m_offered, std::nullopt);
    if (controller.IsRepeatRequested(kAnswers))
        Repeat(controller);
    if (controller.IsFull(kRequests) && !m_stalled)
    {
        controller.SetFull(kRequests, false);
        Take(controller.Buffer(m_layout.MailboxChannel(kRequests, m_boot)), now);
    }
    // One message at a time: the next waits until the last is read and the delay is over, even if
    // it was posted unasked.
    if (m_offered || m_queue.empty() || !m_work.IsOver(now))
        return;

    Bytes message = std::move(m_queue.front());
    m_queue.pop_front();
    if (message.size() > kTypeAt && (message[kTypeAt] & kCounterMask) == 0)
    {
        // Steps from 0x10 to 0x70 and back to 0x10, leaving out 0.
        m_answerCounter = m_answerCounter % kCounterMask + kCounterStep;
        message[kTypeAt] |= m_answerCounter;
    }
    Offer(controller, std::move(message));
}

void Mailbox::Take(View buffer, Nanos now)
{
    const uint8_t counter = Get<uint8_t>(buffer, kTypeAt) & kCounterMask;
    // The new counter is stored in either case. A counter of 0 never marks a repetition.
    if (std::exchange(m_requestCounter, counter) == counter && counter != 0)
        return;

    const size_t claimedSize = kMailboxHeaderSize + Get<uint16_t>(buffer);
    const Bytes request = Copy(Part(buffer, 0, claimedSize));
    Keep(m_requests, request);

    const size_t number = m_requestCount++;
    const auto refusal = m_refusals.extract(number);
    // A refused request doesn't reach the server, but the script and the one-time changes still
    // see the error reply.
    Messages answers = refusal ? Messages{ErrorReply(refusal.mapped())} : Answer(request, claimedSize);
    // A copy, since a script may put another in its place.
    if (const Script script = m_script)
        script(request, answers);
    // These run after the script and have the last word. Of two messages set to precede the same
    // answer, the one set later goes out first.
    while (const auto once = m_onceAtRequest.extract(number))
        once.mapped()(request, answers);
    m_queue.insert(m_queue.end(), answers.begin(), answers.end());
    m_work.Start(now, m_delay);
}

Messages Mailbox::Answer(const Bytes& request, size_t claimedSize) const
{
    // Has to come first: once it passes, the request holds at least its 6 header bytes, which the
    // lines below read.
    if (claimedSize > request.size())
        return {ErrorReply(kMessageTooLong)};
    // No channel is defined but the first.
    if ((request[kChannelAt] & kChannelMask) != 0)
        return {ErrorReply(kInvalidChannel)};
    return m_server(static_cast<MailboxType>(request[kTypeAt] & kTypeMask),
                    Part(request, kMailboxHeaderSize));
}

void Mailbox::Repeat(Controller& controller)
{
    ++m_repeats;
    controller.AcknowledgeRepeat(kAnswers);
    if (!m_lastRead)
        return;
    // The unread message goes back to the head of the queue, so it follows the repeated one.
    if (m_offered)
        m_queue.push_front(std::move(*m_offered));
    Offer(controller, *std::exchange(m_lastRead, std::nullopt));
}

// What lies behind the message in the buffer stays, as on hardware.
void Mailbox::Offer(Controller& controller, Bytes message)
{
    CopyBits(controller.Buffer(m_layout.MailboxChannel(kAnswers, m_boot)), 0, message, 0, message.size() * 8);
    controller.SetFull(kAnswers, true);
    m_offered = std::move(message);
}

} // namespace sim
