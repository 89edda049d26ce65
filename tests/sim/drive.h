// A CiA 402 servo drive with an ideal motor. Each frame that brings it outputs in OP is one cycle of 1 ms,
// whatever the clock says, and takes the state machine one step at most.
//
// Mode 8: the shaft is at the target after the cycle. A target further than the limit from the one before
//         (modulo 2^32), or from the shaft when operation or the mode begins, is a jump: a fault.
// Mode 9: it turns at the target velocity, in counts per second.
// Mode 10: it gives the target torque and turns at 100 counts per second for each unit of it.
// Objects that are not mapped keep their value in the dictionary, where the mode starts as 8.
// A slave that leaves OP switches its drive off; the way back leads through "shutdown".
#pragma once

#include "tests/sim/dictionary.h"

#include <utility>

namespace sim
{

enum class DriveState
{
    SwitchOnDisabled,
    ReadyToSwitchOn,
    SwitchedOn,
    OperationEnabled,
    QuickStopActive,
    Fault
};

class Drive
{
public:
    static constexpr uint16_t kJumpError = 0x8611;

    Drive(const DriveSettings& settings, Dictionary& dictionary);

    DriveState State() const;
    bool IsEnabled() const { return State() == DriveState::OperationEnabled; }
    uint16_t Controlword() const;
    int8_t Mode() const;
    int32_t Target() const;
    int32_t Position() const;
    int32_t Velocity() const;
    int16_t Torque() const;
    // The way that the motor has gone, with its sign and without wrapping.
    int64_t Travel() const;
    size_t CycleCount() const;

    size_t JumpCount() const;
    void SetJumpLimit(uint32_t counts);
    // The largest step of the target in mode 8 so far, jumps included.
    uint32_t LargestStep() const;

    // Forgets the record so far, and keeps the target of every cycle enabled in mode 8 from now on.
    void RecordTargets();
    std::vector<int32_t> Targets() const;

    // Turns the shaft by hand.
    void SetPosition(int32_t position);
    // Makes the reported position lag by so many counts.
    void SetFollowingError(int32_t counts);

    // Object 0x60FD: bit 0 negative limit, 1 positive limit, 2 home. The drive itself heeds none of them.
    void SetDigitalInputs(uint32_t inputs);
    // Switches that also set bits 0 and 1, at and beyond these positions.
    void SetLimitSwitches(std::optional<int32_t> negative, std::optional<int32_t> positive);
    // A rising edge at touch probe 1, which latches the position when the probe is armed.
    void TouchProbe();

    // A lasting fault withstands every reset until RemoveFaultCause.
    void RaiseFault(uint16_t errorCode = 0x2310, bool lasting = false);
    void RemoveFaultCause();
    // Statusword bit 7, until a fault reset.
    void RaiseWarning();
    // Keeps the drive from enabling operation, as its safe torque off does: it goes as far as switched on.
    void WithholdOperation(bool withheld = true);

    // For the firmware.
    void Cycle();
    void SwitchOff();
    void Restart();
    void Publish();
    bool TakeNews() { return std::exchange(m_hasNews, false); }

private:
    // The dictionary's values.
    struct Objects
    {
        Bytes &controlword, &mode, &targetPosition, &targetVelocity, &targetTorque, &probeFunction;
        Bytes &errorCode, &statusword, &modeDisplay, &demand, &position, &velocity, &torque;
        Bytes &probeStatus, &probePosition, &followingError, &digitalInputs;
    };

    void Obey(uint16_t controlword);
    void Move();
    void FollowTarget();
    void Turn(int32_t velocity);
    bool IsProbeArmed() const;

    DriveSettings m_settings;
    Objects m_objects;
    DriveState m_state = DriveState::SwitchOnDisabled;
    int8_t m_mode = 0;
    bool m_resetWasSet = false;
    bool m_faultLasts = false;
    bool m_warning = false;
    bool m_operationWithheld = false;
    uint16_t m_errorCode = 0;

    uint32_t m_demand = 0;
    int64_t m_milliCounts = 0;
    int32_t m_followingError = 0;
    int32_t m_velocity = 0;
    int16_t m_torque = 0;
    uint32_t m_inputs = 0;
    std::optional<int32_t> m_negativeLimit;
    std::optional<int32_t> m_positiveLimit;
    std::optional<int32_t> m_latched;
    bool m_hasNews = false;

    int64_t m_travel = 0;
    size_t m_cycles = 0;
    size_t m_jumps = 0;
    uint32_t m_largestStep = 0;
    bool m_recording = false;
    std::vector<int32_t> m_targets;
};

} // namespace sim
