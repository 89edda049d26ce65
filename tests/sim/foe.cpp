/*
 * Serves FoE transfers one mailbox message at a time. Serve first lets Meddle play the
 * disturbances that a test has ordered, then opens a transfer or carries on the one that
 * m_activity names. Between messages, m_content holds the file's bytes and m_packet the number of
 * the last data packet taken or sent. Fail answers with an error and also ends the transfer.
 */
#include "tests/sim/foe.h"

namespace sim
{
namespace
{

constexpr uint8_t kRead = 1;
constexpr uint8_t kWrite = 2;
constexpr uint8_t kData = 3;
constexpr uint8_t kAcknowledge = 4;
constexpr uint8_t kError = 5;
constexpr uint8_t kBusy = 6;
constexpr size_t kHeaderSize = 6;

constexpr uint32_t kNotFound = 0x8001;
constexpr uint32_t kAccessDenied = 0x8002;
constexpr uint32_t kIllegal = 0x8004;
constexpr uint32_t kWrongPacket = 0x8005;

constexpr uint32_t kHalfDone = 0x0064'0032; // 50 of 100

Messages Reply(uint8_t opcode, uint32_t number, View data = {})
{
    return {Message(MailboxType::Foe, Join({{opcode, 0}, Le<uint32_t>(number), Copy(data)}))};
}

} // namespace

Foe::Foe(const Layout& layout) : m_layout(layout) {}

std::map<std::string, Bytes> Foe::Files() const
{
    const auto lock = Lock();
    return m_files;
}

void Foe::SetFile(const std::string& name, Bytes content)
{
    const auto lock = Lock();
    m_files[name] = std::move(content);
}

void Foe::RequirePassword(uint32_t password)
{
    const auto lock = Lock();
    m_password = password;
}

std::string Foe::LastName() const
{
    const auto lock = Lock();
    return m_name;
}

uint32_t Foe::LastPassword() const
{
    const auto lock = Lock();
    return m_lastPassword;
}

void Foe::BusyAt(uint32_t packet, size_t times)
{
    const auto lock = Lock();
    m_busyAt[packet] = times;
}

void Foe::BusyFor(uint32_t packet, Nanos time)
{
    const auto lock = Lock();
    m_busyFor[packet] = time;
}

void Foe::FailAt(uint32_t packet, uint32_t code)
{
    const auto lock = Lock();
    m_failAt[packet] = code;
}

Messages Foe::Serve(View payload, bool boot)
{
    m_receiveSize = RoomIn(m_layout.MailboxChannel(0, boot).size, kHeaderSize);
    m_sendSize = RoomIn(m_layout.MailboxChannel(1, boot).size, kHeaderSize);
    if (payload.size() < kHeaderSize)
        return {ErrorReply(kMessageTooShort)};
    const uint8_t opcode = payload[0];
    const auto number = Get<uint32_t>(payload, 2);
    const View data = Part(payload, kHeaderSize);
    if (opcode == kError)
    {
        Reset();
        return {};
    }

    const bool opens = opcode == kRead || opcode == kWrite;
    // A request carries a password where other packets have their number, so it counts as packet
    // 0; otherwise a password of 3 would set off what was arranged for packet 3.
    if (auto answer = Meddle(opens ? 0 : number))
        return *answer;
    if (opens)
        return Open(opcode == kWrite, number, data);
    if (opcode == kData && m_activity == Activity::Receiving)
        return Receive(number, data);
    if (opcode == kAcknowledge && m_activity == Activity::Sending)
        return SendAfter(number);
    return Fail(kIllegal);
}

std::optional<Messages> Foe::Meddle(uint32_t packet)
{
    // The first coming turns the duration into a deadline, and repeats are held against that. With
    // 5 ms set and a first coming at 100 ms, a repeat at 103 is still busy and one at 105 goes on.
    // m_packet stays untouched, so the repeat has the number that is expected.
    if (const auto busy = m_busyFor.extract(packet))
        m_busyUntil[packet] = Now() + busy.mapped();
    if (const auto busy = m_busyUntil.find(packet); busy != m_busyUntil.end())
    {
        if (Now() < busy->second)
            return Reply(kBusy, kHalfDone);
        m_busyUntil.erase(busy);
    }
    if (const auto busy = m_busyAt.find(packet); busy != m_busyAt.end() && busy->second > 0)
    {
        --busy->second;
        return Reply(kBusy, kHalfDone);
    }
    if (const auto failure = m_failAt.extract(packet))
        return Fail(failure.mapped());
    return std::nullopt;
}

Messages Foe::Open(bool write, uint32_t password, View name)
{
    m_name.assign(name.begin(), name.end());
    m_lastPassword = password;
    m_packet = 0;
    if (m_password && password != *m_password)
        return Fail(kAccessDenied);
    if (!write && !m_files.contains(m_name))
        return Fail(kNotFound);

    m_activity = write ? Activity::Receiving : Activity::Sending;
    // A read works on a copy, so SetFile cannot change a file halfway through.
    m_content = write ? Bytes{} : m_files[m_name];
    return write ? Reply(kAcknowledge, 0) : SendAfter(0);
}

Messages Foe::Receive(uint32_t packet, View data)
{
    // Open set m_packet to 0, so data starts at 1.
    if (packet != ++m_packet)
        return Fail(kWrongPacket);
    Append(m_content, data);
    if (data.size() < m_receiveSize)
    {
        m_files[m_name] = m_content;
        Reset();
    }
    return Reply(kAcknowledge, packet);
}

Messages Foe::SendAfter(uint32_t packet)
{
    if (packet != m_packet)
        return Fail(kWrongPacket);
    const size_t at = packet * m_sendSize;
    // Equality counts too: a file that fills its packets exactly needs an empty one to end it.
    // With 200 bytes and room for 100, acknowledge 2 gives at = 200 and an empty packet 3;
    // acknowledge 3 gives 300, and the transfer ends without an answer.
    if (at <= m_content.size())
        return Reply(kData, ++m_packet, Part(m_content, at, m_sendSize));
    Reset();
    return {};
}

Messages Foe::Fail(uint32_t code)
{
    Reset();
    return Reply(kError, code);
}

} // namespace sim
