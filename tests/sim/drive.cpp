/*
 * Runs the drive on byte values that live in the dictionary and are bound once, in the
 * constructor. Cycle reads mode and controlword from them, takes a step in Obey, turns the shaft
 * in Move and writes the results back in Publish. The shaft is m_demand, unsigned so that it wraps
 * modulo 2^32, while m_travel adds the same steps in 64 bits. The calls that change the state or
 * the shaft outside a cycle also end in Publish, so that the objects agree with the members.
 */
#include "tests/sim/drive.h"

#include <array>
#include <cstdlib>

namespace sim
{
namespace
{

// The controlword.
constexpr uint16_t kSwitchOn = 0x0001;
constexpr uint16_t kEnableVoltage = 0x0002;
// Works inverted: a clear bit asks for the quick stop.
constexpr uint16_t kNoQuickStop = 0x0004;
constexpr uint16_t kEnableOperation = 0x0008;
constexpr uint16_t kFaultReset = 0x0080;

// The statusword, by DriveState.
constexpr std::array<uint16_t, 6> kStateBits{0x0040, 0x0021, 0x0023, 0x0027, 0x0007, 0x0008};
// Set in every state. An enabled drive in mode 8 without a warning thus shows 0x0027 | 0x0210 |
// 0x1000 = 0x1237.
constexpr uint16_t kVoltageAndRemote = 0x0210;
constexpr uint16_t kWarning = 0x0080;
constexpr uint16_t kFollowsCommand = 0x1000;

constexpr int8_t kPositionMode = 8;
constexpr int8_t kVelocityMode = 9;
constexpr int8_t kTorqueMode = 10;
constexpr int64_t kCyclesPerSecond = 1000;
constexpr int32_t kVelocityPerTorque = 100;

constexpr uint32_t kNegativeLimit = 0x01;
constexpr uint32_t kPositiveLimit = 0x02;
constexpr uint16_t kProbeOnRisingEdge = 0x0011;
constexpr uint16_t kProbeEnabled = 0x0001;
constexpr uint16_t kProbeLatched = 0x0002;

// A mapped object is there already.
template <class T>
Bytes& ValueOf(Dictionary& dictionary, uint16_t index)
{
    // T sets the width of an entry made here; one that exists keeps its own.
    if (dictionary.Find(index, 0) == nullptr)
        dictionary.Add({index, 0, Le<T>(0)});
    return dictionary.Find(index, 0)->value;
}

} // namespace

Drive::Drive(const DriveSettings& settings, Dictionary& dictionary)
    : m_settings(settings), m_objects{.controlword = ValueOf<uint16_t>(dictionary, 0x6040),
                                      .mode = ValueOf<int8_t>(dictionary, 0x6060),
                                      .targetPosition = ValueOf<int32_t>(dictionary, 0x607A),
                                      .targetVelocity = ValueOf<int32_t>(dictionary, 0x60FF),
                                      .targetTorque = ValueOf<int16_t>(dictionary, 0x6071),
                                      .probeFunction = ValueOf<uint16_t>(dictionary, 0x60B8),
                                      .errorCode = ValueOf<uint16_t>(dictionary, 0x603F),
                                      .statusword = ValueOf<uint16_t>(dictionary, 0x6041),
                                      .modeDisplay = ValueOf<int8_t>(dictionary, 0x6061),
                                      .demand = ValueOf<int32_t>(dictionary, 0x6062),
                                      .position = ValueOf<int32_t>(dictionary, 0x6064),
                                      .velocity = ValueOf<int32_t>(dictionary, 0x606C),
                                      .torque = ValueOf<int16_t>(dictionary, 0x6077),
                                      .probeStatus = ValueOf<uint16_t>(dictionary, 0x60B9),
                                      .probePosition = ValueOf<int32_t>(dictionary, 0x60BA),
                                      .followingError = ValueOf<int32_t>(dictionary, 0x60F4),
                                      .digitalInputs = ValueOf<uint32_t>(dictionary, 0x60FD)},
      m_demand(settings.startPosition)
{
}

// The mode is taken first because Move and Publish go by it. Obey comes before Move, so the cycle
// that enables operation already follows the target.
void Drive::Cycle()
{
    ++m_cycles;
    m_mode = Get<int8_t>(m_objects.mode);
    Obey(Get<uint16_t>(m_objects.controlword));
    Move();
    Publish();
}

// The tests run from the strongest command to the weakest. From SwitchOnDisabled, 0x0006 leads to
// ReadyToSwitchOn, and 0x000F then needs two cycles, through SwitchedOn. 0x000F alone does nothing
// in SwitchOnDisabled. QuickStopActive lasts one cycle, whatever the word says.
void Drive::Obey(uint16_t controlword)
{
    const auto has = [&](uint16_t bit) { return (controlword & bit) != 0; };
    // The exchange stands first so that it stores the bit in every cycle. 0x0000 followed by
    // 0x0080 resets once; holding 0x0080 does not reset again.
    const bool resets = !std::exchange(m_resetWasSet, has(kFaultReset)) && has(kFaultReset);
    if (resets)
        m_warning = false;

    using enum DriveState;
    // An edge that meets a lasting fault is used up: once the cause is gone, the bit has to fall
    // and rise again.
    if (m_state == Fault)
    {
        if (resets && !m_faultLasts)
            m_state = SwitchOnDisabled;
    }
    else if (!has(kEnableVoltage) || m_state == QuickStopActive)
        m_state = SwitchOnDisabled;
    else if (!has(kNoQuickStop))
        m_state = m_state == OperationEnabled ? QuickStopActive : SwitchOnDisabled;
    else if (!has(kSwitchOn))
    {
        // While the reset bit stands, no command leads upward.
        if (m_state != SwitchOnDisabled || !has(kFaultReset))
            m_state = ReadyToSwitchOn;
    }
    else if (m_state == OperationEnabled && !has(kEnableOperation))
        m_state = SwitchedOn;
    else if (m_state == ReadyToSwitchOn && !has(kFaultReset))
        m_state = SwitchedOn;
    else if (m_state == SwitchedOn && has(kEnableOperation) && !has(kFaultReset) && !m_operationWithheld)
        m_state = OperationEnabled;
}

void Drive::Move()
{
    // Cleared first, so that a drive that is not enabled, or is in a mode not handled below,
    // reports standstill.
    m_velocity = 0;
    m_torque = 0;
    if (m_state != DriveState::OperationEnabled)
        return;
    if (m_mode == kPositionMode)
        FollowTarget();
    else if (m_mode == kVelocityMode)
        Turn(Get<int32_t>(m_objects.targetVelocity));
    else if (m_mode == kTorqueMode)
    {
        // 50 units give 5000 counts per second, or 5 counts a cycle. The product of any int16_t
        // with 100 fits in 32 bits.
        m_torque = Get<int16_t>(m_objects.targetTorque);
        Turn(m_torque * kVelocityPerTorque);
    }
}

void Drive::FollowTarget()
{
    const auto target = Get<uint32_t>(m_objects.targetPosition);
    // The unsigned difference read as signed is the short way round: from 0x7FFFFFFF to 0x80000000
    // it is +1. The 64 bits let std::abs take INT32_MIN as well.
    const int64_t step = static_cast<int32_t>(target - m_demand);
    const auto size = static_cast<uint32_t>(std::abs(step));
    m_largestStep = std::max(m_largestStep, size);
    // Stands before the limit check, so the target that causes a jump is recorded too.
    if (m_recording)
        m_targets.push_back(static_cast<int32_t>(target));
    // A step of exactly the limit still passes. On a jump the shaft stays where it was.
    if (size > m_settings.jumpLimit)
    {
        ++m_jumps;
        // This comes back to Move through SwitchOff, but the state is Fault by then, so Move does
        // not enter here again.
        RaiseFault(kJumpError);
        return;
    }
    m_demand = target;
    m_travel += step;
    // A step of 3000000 counts would be 3000000000 counts per second, which does not fit and is
    // cut to INT32_MAX.
    m_velocity = static_cast<int32_t>(std::clamp<int64_t>(step * kCyclesPerSecond, INT32_MIN, INT32_MAX));
}

void Drive::Turn(int32_t velocity)
{
    m_velocity = velocity;
    // Carries the thousandths of a count that a cycle leaves over. At 1500 counts per second the
    // steps are 1, 2, 1, 2; at -1500 they mirror this, as the remainder keeps its sign.
    m_milliCounts += velocity;
    const int64_t step = m_milliCounts / kCyclesPerSecond;
    m_milliCounts %= kCyclesPerSecond;
    m_demand += static_cast<uint32_t>(step);
    m_travel += step;
}

void Drive::SwitchOff()
{
    // RaiseFault passes through here, so without this test a fault would vanish at once.
    if (m_state != DriveState::Fault)
        m_state = DriveState::SwitchOnDisabled;
    Move();
    Publish();
}

void Drive::Restart()
{
    // Position, following error and counters outlast a restart, and so does a lasting fault.
    if (!m_faultLasts)
        m_state = DriveState::SwitchOnDisabled;
    m_mode = kPositionMode;
    m_resetWasSet = false;
    m_warning = false;
    m_latched.reset();
    Put(m_objects.mode, 0, m_mode);
    Publish();
}

bool Drive::IsProbeArmed() const
{
    return m_settings.probeArmed ||
           (Get<uint16_t>(m_objects.probeFunction) & kProbeOnRisingEdge) == kProbeOnRisingEdge;
}

void Drive::Publish()
{
    const auto position = static_cast<int32_t>(m_demand - m_followingError);
    const bool follows =
        m_state == DriveState::OperationEnabled && m_mode >= kPositionMode && m_mode <= kTorqueMode;
    const uint32_t limits = (m_negativeLimit && position <= *m_negativeLimit ? kNegativeLimit : 0) |
                            (m_positiveLimit && position >= *m_positiveLimit ? kPositiveLimit : 0);
    // Disarming drops the latched position, and an edge that came while the probe was not armed is
    // dropped here as well.
    if (!IsProbeArmed())
        m_latched.reset();

    // kStateBits is indexed by the enumerator's value, so its order must match that of DriveState.
    Put<uint16_t>(m_objects.statusword, 0,
                  kStateBits[static_cast<size_t>(m_state)] | kVoltageAndRemote | (m_warning ? kWarning : 0) |
                      (follows ? kFollowsCommand : 0));
    Put<uint16_t>(m_objects.errorCode, 0, m_state == DriveState::Fault ? m_errorCode : 0);
    Put(m_objects.modeDisplay, 0, m_mode);
    Put(m_objects.demand, 0, m_demand);
    Put(m_objects.position, 0, position);
    Put(m_objects.followingError, 0, m_followingError);
    Put(m_objects.velocity, 0, m_velocity);
    Put(m_objects.torque, 0, m_torque);
    Put<uint16_t>(m_objects.probeStatus, 0,
                  (IsProbeArmed() ? kProbeEnabled : 0) | (m_latched ? kProbeLatched : 0));
    Put(m_objects.probePosition, 0, m_latched.value_or(0));
    Put(m_objects.digitalInputs, 0, m_inputs | limits);
    // Set even when no value changed, and stays set until TakeNews.
    m_hasNews = true;
}

} // namespace sim
