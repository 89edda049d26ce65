/*
 * Carries out a test's calls on one slave, each under the simulator's lock, which a thread may
 * take again while it holds it. Most calls reach the firmware through Current, which first runs it
 * up to the present, so that they see what the passing of time has changed. Calls that alter
 * cables or power only set flags here and mark the wiring as changed; the segment works out the
 * links and routes from them later.
 */
#include "tests/sim/slave.h"

#include "tests/sim/firmware.h"

#include <stdexcept>

namespace sim
{

Slave::Slave(const Device& device, SharedState& shared, Nanos clockOffset)
    : m_shared(shared), m_clockOffset(clockOffset),
      m_firmware(std::make_unique<Firmware>(device, shared, clockOffset))
{
}

// Defined here because the header only declares Firmware, and the unique_ptr needs the whole type
// to delete it.
Slave::~Slave() = default;

// The firmware, once it has caught up with the time.
Firmware& Slave::Current()
{
    // Without power the firmware stands still, so callers see it as it was left.
    if (m_powered)
        m_firmware->Run(Now());
    return *m_firmware;
}

// Takes no lock itself, as Register reads through Memory, which does.
uint16_t Slave::StatusCode()
{
    return Register<uint16_t>(reg::kAlStatusCode);
}

uint16_t Slave::State()
{
    const auto lock = Lock();
    return m_powered ? Current().Status() : 0;
}

std::vector<uint16_t> Slave::StateHistory()
{
    const auto lock = Lock();
    const std::deque<uint16_t>& history = Current().history;
    return {history.begin(), history.end()};
}

std::vector<SyncManagerWrite> Slave::SyncManagerWrites()
{
    const auto lock = Lock();
    const std::deque<SyncManagerWrite>& writes = Current().syncManagerWrites;
    return {writes.begin(), writes.end()};
}

void Slave::ClearHistories()
{
    const auto lock = Lock();
    // Catching up comes first, so that entries due before this call are cleared too and do not
    // turn up afterwards.
    Firmware& firmware = Current();
    Forget(firmware.history);
    Forget(firmware.syncManagerWrites);
}

Bytes Slave::Outputs()
{
    const auto lock = Lock();
    return Current().processData.Outputs();
}

Bytes Slave::Inputs()
{
    const auto lock = Lock();
    return Current().processData.Inputs();
}

void Slave::SetInputs(const Bytes& inputs, size_t firstByte)
{
    const auto lock = Lock();
    Current().processData.SetInputs(inputs, firstByte);
}

Bytes Slave::ReceivedOutputs()
{
    const auto lock = Lock();
    return Current().processData.Received();
}

size_t Slave::OutputFrameCount()
{
    const auto lock = Lock();
    return Current().processData.OutputFrameCount();
}

Bytes Slave::Memory(uint16_t address, size_t size)
{
    const auto lock = Lock();
    Controller& controller = Current().controller;
    // Brings the registers that depend on the time up to date before they are copied.
    controller.RefreshRegisters(Now());
    return Copy(Part(controller.Memory(), address, size));
}

void Slave::SetMemory(uint16_t address, const Bytes& bytes)
{
    const auto lock = Lock();
    Controller& controller = Current().controller;
    CopyBits(controller.Memory(), address * size_t{8}, bytes, 0, bytes.size() * 8);
    // The copy goes past the controller's own handling of writes, so it has to decode the new
    // contents afterwards.
    controller.Decode();
}

Eeprom& Slave::Eeprom()
{
    const auto lock = Lock();
    m_firmware->controller.RefreshRegisters(Now());
    return m_firmware->eeprom;
}

Mailbox& Slave::Mailbox()
{
    const auto lock = Lock();
    return m_firmware->mailbox;
}

Dictionary& Slave::Objects()
{
    const auto lock = Lock();
    return m_firmware->dictionary;
}

Coe& Slave::Coe()
{
    const auto lock = Lock();
    return m_firmware->coe;
}

Foe& Slave::Foe()
{
    const auto lock = Lock();
    return m_firmware->foe;
}

Soe& Slave::Soe()
{
    const auto lock = Lock();
    return m_firmware->soe;
}

Drive& Slave::Drive()
{
    const auto lock = Lock();
    if (!Current().drive)
        throw std::logic_error("the slave is no drive");
    return *m_firmware->drive;
}

void Slave::RefuseState(uint16_t state, uint16_t statusCode)
{
    const auto lock = Lock();
    // What was due before this call is still handled by the old rules, as Current runs first. A
    // second refusal of the same state replaces the code.
    Current().refusedStates[state] = statusCode;
}

void Slave::IgnoreState(uint16_t state)
{
    const auto lock = Lock();
    Current().ignoredStates.insert(state);
}

void Slave::AcceptStates()
{
    const auto lock = Lock();
    m_firmware->refusedStates.clear();
    m_firmware->ignoredStates.clear();
}

void Slave::DropTo(uint16_t state, uint16_t statusCode)
{
    const auto lock = Lock();
    Current().Enter(state, statusCode);
}

void Slave::Unplug()
{
    const auto lock = Lock();
    m_plugged = false;
    m_shared.rewired = true;
}

void Slave::Plug()
{
    const auto lock = Lock();
    m_plugged = true;
    m_shared.rewired = true;
}

void Slave::PowerOff()
{
    const auto lock = Lock();
    // Has to come before the flag is cleared, since Current no longer runs the firmware after
    // that.
    Current().PowerOff();
    m_powered = false;
    m_shared.rewired = true;
}

void Slave::PowerOn()
{
    const auto lock = Lock();
    // Switching on a slave that already has power does not restart its firmware.
    if (!std::exchange(m_powered, true))
        m_firmware->PowerOn(Now());
    m_shared.rewired = true;
}

void Slave::PowerCycle()
{
    // Held across both steps, so that no other thread finds the slave switched off in between.
    const auto lock = Lock();
    PowerOff();
    PowerOn();
}

void Slave::Replace(const Device& device)
{
    const auto lock = Lock();
    // Destroys the old firmware, and with it all that the accessors gave references to. The clock
    // offset stays, and so does an unplugged cable.
    m_firmware = std::make_unique<Firmware>(device, m_shared, m_clockOffset);
    m_powered = true;
    m_shared.rewired = true;
}

} // namespace sim
