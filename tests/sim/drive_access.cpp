// What a test can see of a drive, and do to it.
#include "tests/sim/drive.h"

namespace sim
{

DriveState Drive::State() const
{
    const auto lock = Lock();
    return m_state;
}

uint16_t Drive::Controlword() const
{
    const auto lock = Lock();
    return Get<uint16_t>(m_objects.controlword);
}

int8_t Drive::Mode() const
{
    const auto lock = Lock();
    // The mode that the last cycle or restart took over; a newer value may already wait in the
    // dictionary.
    return m_mode;
}

int32_t Drive::Target() const
{
    const auto lock = Lock();
    // Read from the dictionary, so it is the last target written even when the drive is not
    // following it.
    return Get<int32_t>(m_objects.targetPosition);
}

int32_t Drive::Position() const
{
    const auto lock = Lock();
    return static_cast<int32_t>(m_demand - m_followingError);
}

int32_t Drive::Velocity() const
{
    const auto lock = Lock();
    return m_velocity;
}

int16_t Drive::Torque() const
{
    const auto lock = Lock();
    return m_torque;
}

int64_t Drive::Travel() const
{
    const auto lock = Lock();
    return m_travel;
}

size_t Drive::CycleCount() const
{
    const auto lock = Lock();
    return m_cycles;
}

size_t Drive::JumpCount() const
{
    const auto lock = Lock();
    return m_jumps;
}

void Drive::SetJumpLimit(uint32_t counts)
{
    const auto lock = Lock();
    m_settings.jumpLimit = counts;
}

uint32_t Drive::LargestStep() const
{
    const auto lock = Lock();
    return m_largestStep;
}

void Drive::RecordTargets()
{
    const auto lock = Lock();
    m_recording = true;
    m_targets.clear();
}

std::vector<int32_t> Drive::Targets() const
{
    const auto lock = Lock();
    return m_targets;
}

void Drive::SetPosition(int32_t position)
{
    const auto lock = Lock();
    // Adds the lag so that the reported position is the one asked for: 1000 with a lag of 20 puts
    // m_demand at 1020. Travel does not change. In mode 8 the next enabled cycle measures its step
    // from here, which may be a jump.
    m_demand = static_cast<uint32_t>(position) + m_followingError;
    Publish();
}

void Drive::SetFollowingError(int32_t counts)
{
    const auto lock = Lock();
    m_followingError = counts;
    Publish();
}

void Drive::SetDigitalInputs(uint32_t inputs)
{
    const auto lock = Lock();
    m_inputs = inputs;
    Publish();
}

void Drive::SetLimitSwitches(std::optional<int32_t> negative, std::optional<int32_t> positive)
{
    const auto lock = Lock();
    m_negativeLimit = negative;
    m_positiveLimit = positive;
    Publish();
}

void Drive::TouchProbe()
{
    const auto lock = Lock();
    // Position takes the lock a second time, so Lock must allow nesting within a thread. A later
    // edge replaces an earlier one.
    m_latched = Position();
    Publish();
}

void Drive::RaiseFault(uint16_t errorCode, bool lasting)
{
    const auto lock = Lock();
    // Has to be set before SwitchOff, which spares only a drive that is already in Fault.
    m_state = DriveState::Fault;
    m_errorCode = errorCode;
    m_faultLasts = lasting;
    SwitchOff();
}

void Drive::RemoveFaultCause()
{
    const auto lock = Lock();
    // The drive stays in Fault until the next rising edge of the reset bit.
    m_faultLasts = false;
}

void Drive::WithholdOperation(bool withheld)
{
    const auto lock = Lock();
    // Obey asks for this only on the step from SwitchedOn, so an enabled drive stays enabled.
    m_operationWithheld = withheld;
}

void Drive::RaiseWarning()
{
    const auto lock = Lock();
    m_warning = true;
    Publish();
}

} // namespace sim
