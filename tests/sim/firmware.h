// What runs on a slave behind its controller: the AL state machine, the watchdog and the mailbox services.
// It acts only when a frame or a test looks at the slave, and then catches up with the time.
#pragma once

#include "tests/sim/process_data.h"
#include "tests/sim/records.h"
#include "tests/sim/slave.h"

namespace sim
{

class Firmware
{
public:
    Firmware(Device description, const SharedState& shared, Nanos clockOffset);

    void PowerOn(Nanos now);
    void PowerOff();
    void Process(Frame& frame, std::span<Datagram> datagrams);
    void Run(Nanos now);

    uint16_t Status() const { return m_status; }
    // Goes to a state, with the error flag when there is a code.
    void Enter(uint16_t state, uint16_t code = 0);
    // Shows a status word as it is.
    void Show(uint16_t status, uint16_t code);

    const Device device;
    const Layout layout;
    Eeprom eeprom;
    Controller controller;
    Dictionary dictionary;
    Coe coe;
    Foe foe;
    Soe soe;
    Mailbox mailbox;
    std::optional<Drive> drive;
    ProcessData processData;

    std::deque<uint16_t> history;
    std::deque<SyncManagerWrite> syncManagerWrites;
    std::map<uint16_t, uint16_t> refusedStates; // with their codes
    std::set<uint16_t> ignoredStates;

private:
    uint16_t State() const { return m_status & ~kErrorFlag; }
    uint16_t StatusCode();
    void TakeRequest(Nanos now);
    void Change(uint16_t state, Nanos now);
    uint16_t Objection(uint16_t state);
    uint16_t CheckMailbox(uint16_t state) const;
    uint16_t CheckProcessData() const;
    void CheckSettings();
    void NoteSyncManagerWrite(const Datagram& datagram);
    void Watch(Nanos now);
    bool IsWatched() const;
    Messages Serve(MailboxType type, View payload);

    const SharedState& m_shared;
    uint16_t m_status = kInit;
    std::optional<uint16_t> m_requested;
    BusyTime m_change;
    std::optional<Nanos> m_fedAt; // by outputs, since SAFE-OP was reached
};

} // namespace sim
