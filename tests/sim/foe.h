// The FoE server: a store of files, served wherever the mailbox works.
#pragma once

#include "tests/sim/layout.h"
#include "tests/sim/mailbox.h"

namespace sim
{

class Foe
{
public:
    explicit Foe(const Layout& layout);

    // A written file appears only once its last, short packet has come.
    std::map<std::string, Bytes> Files() const;
    void SetFile(const std::string& name, Bytes content);

    // Without one, any password is taken.
    void RequirePassword(uint32_t password);
    // Of the latest read or write request.
    std::string LastName() const;
    uint32_t LastPassword() const;

    // A packet is the master's data packet or acknowledge of that number; 0 is its request.
    // Answers "busy" so many times, and each time expects the packet again.
    void BusyAt(uint32_t packet, size_t times = 1);
    // Answers "busy" for so long from the packet's first coming, as while it erases its flash.
    void BusyFor(uint32_t packet, Nanos time);
    // Ends the transfer with an error, once.
    void FailAt(uint32_t packet, uint32_t code = 0x8003);

    // For the firmware. Packets fill the mailbox that serves, which in BOOT may be another.
    Messages Serve(View payload, bool boot);
    void Reset() { m_activity = Activity::Idle; }

private:
    enum class Activity
    {
        Idle,
        Receiving,
        Sending
    };

    std::optional<Messages> Meddle(uint32_t packet);
    Messages Open(bool write, uint32_t password, View name);
    Messages Receive(uint32_t packet, View data);
    Messages SendAfter(uint32_t packet);
    Messages Fail(uint32_t code);

    const Layout& m_layout;
    size_t m_receiveSize = 0;
    size_t m_sendSize = 0;
    std::map<std::string, Bytes> m_files;
    std::optional<uint32_t> m_password;
    std::map<uint32_t, size_t> m_busyAt;
    std::map<uint32_t, Nanos> m_busyFor;
    std::map<uint32_t, Nanos> m_busyUntil;
    std::map<uint32_t, uint32_t> m_failAt;

    Activity m_activity = Activity::Idle;
    std::string m_name;
    uint32_t m_lastPassword = 0;
    Bytes m_content;
    uint32_t m_packet = 0;
};

} // namespace sim
