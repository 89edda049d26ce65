// The firmware's end of the mailbox: takes requests, queues answers, and lets a test meddle with both.
//
// As on hardware, a request with the counter of the one before is dropped as a repetition, and a repeat
// request brings back the message last read, even when a newer one is waiting, which then follows it.
#pragma once

#include "tests/sim/controller.h"

#include <deque>

namespace sim
{

enum class MailboxType : uint8_t
{
    Error = 0,
    Coe = 3,
    Foe = 4,
    Soe = 5
};

constexpr size_t kMailboxHeaderSize = 6;

// How much of a mailbox is left behind its header and so many bytes more; never nothing.
size_t RoomIn(size_t mailboxSize, size_t headerSize);

// Codes of error replies.
constexpr uint16_t kUnsupportedProtocol = 2;
constexpr uint16_t kInvalidChannel = 3;
constexpr uint16_t kUnsupportedService = 4;
constexpr uint16_t kMessageTooShort = 6;
constexpr uint16_t kNoMoreMemory = 7;
constexpr uint16_t kMessageTooLong = 8;

// Messages are whole, with their header. A counter of 0 is filled in when the message goes out, and nothing
// else is checked or mended, but that a message is cut to the size of the mailbox.
using Messages = std::vector<Bytes>;
Bytes Message(MailboxType type, const Bytes& payload);
Bytes ErrorReply(uint16_t code);
Bytes Emergency(uint16_t code, uint8_t errorRegister = 0, Bytes fiveDataBytes = {});

class Mailbox
{
public:
    using Script = std::function<void(const Bytes& request, Messages& answers)>;

    // Queues a message now, unasked.
    void Post(Bytes message);

    // For one coming request, after `skip` others. The slave acts on the request all the same.
    void PrecedeAnswer(Bytes message, size_t skip = 0);
    void ReplaceAnswer(Messages messages, size_t skip = 0); // {} for silence
    // The mailbox refuses one coming request with this error reply, and the slave never acts on it.
    void Refuse(uint16_t code, size_t skip = 0);
    // For every request: may change, add to or clear the slave's own answers.
    void SetScript(Script script);

    // How long the firmware takes over a request.
    void SetDelay(Nanos delay);
    // While stalled it takes no request, so the write mailbox stays full.
    void Stall(bool stalled = true);

    // The latest 4,096 requests taken, each cut to the length in its header.
    Messages Requests() const;
    void ClearRequests();
    size_t RepeatCount() const;

    // For the firmware.
    using Server = std::function<Messages(MailboxType type, View payload)>;
    Mailbox(const Layout& layout, Server server) : m_layout(layout), m_server(std::move(server)) {}
    void Reset();
    void Run(Controller& controller, Nanos now, bool boot);

private:
    void Take(View buffer, Nanos now);
    Messages Answer(const Bytes& request, size_t claimedSize) const;
    void Repeat(Controller& controller);
    void Offer(Controller& controller, Bytes message);

    const Layout& m_layout;
    bool m_boot = false; // which mailbox it serves
    Server m_server;
    Script m_script;
    std::multimap<size_t, Script> m_onceAtRequest;
    std::map<size_t, uint16_t> m_refusals; // codes by request
    Nanos m_delay{};
    bool m_stalled = false;
    std::deque<Bytes> m_requests;
    size_t m_requestCount = 0;
    size_t m_repeats = 0;

    BusyTime m_work;
    std::deque<Bytes> m_queue;
    std::optional<Bytes> m_offered;
    std::optional<Bytes> m_lastRead;
    uint8_t m_requestCounter = 0;
    uint8_t m_answerCounter = 0;
};

} // namespace sim
