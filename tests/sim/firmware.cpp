/*
 * Plays the slave's firmware on top of its controller. Time passes for it only in frames that
 * address it: Process lets Run work before the first such datagram and again after the last. A
 * state request goes from TakeRequest through m_requested to Change, where Objection may refuse
 * it. State changes end in Show, which brings registers, channels, process data and protocols into
 * line with the new status.
 */
#include "tests/sim/firmware.h"

namespace sim
{
namespace
{

constexpr uint16_t kStateMask = 0x0F;
constexpr size_t kSyncManagerRegisters = 16; // sets of registers, whether the controller has the channels
constexpr size_t kSyncManagerSize = 8;
constexpr uint16_t kDeviceEmulation = 0x0100; // in the PDI control register
constexpr uint16_t kShownControl = 0x00FF;    // what an emulating controller copies to its AL status

// AL status codes.
constexpr uint16_t kInvalidChange = 0x0011;
constexpr uint16_t kUnknownState = 0x0012;
constexpr uint16_t kNoBootstrap = 0x0013;
constexpr uint16_t kInvalidBootMailbox = 0x0015;
constexpr uint16_t kInvalidMailbox = 0x0016;
constexpr uint16_t kWatchdogExpired = 0x001B;
constexpr uint16_t kInvalidOutputs = 0x001D;
constexpr uint16_t kInvalidInputs = 0x001E;

bool IsLegalStep(uint16_t from, uint16_t to)
{
    if (to == from || to == kInit)
        return true;
    if (from == kBoot || to == kBoot)
        return from == kInit;
    // Leads down to any state but up by one only: 2 to 4 and 4 to 8 pass, 2 to 8 does not. BOOT is
    // 3 and would count as a step down from SAFE-OP, hence the test above.
    return to < from || to == 2 * from;
}

} // namespace

// The mailbox's handler captures this, so the object must stay where it was built.
Firmware::Firmware(Device description, const SharedState& shared, Nanos clockOffset)
    : device(std::move(description)), layout(device),
      eeprom(device.sii.empty() ? MakeSii(device) : device.sii),
      controller(device, layout.memorySize, eeprom, clockOffset), dictionary(device, layout),
      coe(device, dictionary), foe(layout), soe(device),
      mailbox(layout, [this](MailboxType type, View payload) { return Serve(type, payload); }),
      drive(device.drive ? std::make_optional<Drive>(*device.drive, dictionary) : std::nullopt),
      processData(device, layout, dictionary, controller, drive ? &*drive : nullptr), m_shared(shared)
{
    PowerOn(Now());
}

void Firmware::PowerOn(Nanos now)
{
    controller.PowerOn(now);
    // Comes before Restart, which writes the starting mode over the defaults, and before Map,
    // which needs the restored mapping.
    dictionary.RestoreDefaults();
    if (drive)
        drive->Restart();
    processData.Map();
    Enter(kInit);
}

void Firmware::PowerOff()
{
    // Otherwise a request still waiting would be carried out after the next power-on.
    m_requested.reset();
    Enter(kInit);
}

void Firmware::Process(Frame& frame, std::span<Datagram> datagrams)
{
    bool addressed = false;
    for (Datagram& datagram : datagrams)
    {
        const Controller::Task task = controller.Examine(datagram);
        if (task == Controller::Task::None)
            continue;
        // Runs once per frame, before the first datagram is executed, so that the datagrams meet a
        // slave that is up to date at the frame's time.
        if (!std::exchange(addressed, true))
            Run(frame.time);
        if (task == Controller::Task::Write)
            NoteSyncManagerWrite(datagram);
        // A view into the frame itself, behind the datagram's header, so the controller works on
        // the passing bytes in place.
        const std::span data(&frame.bytes[datagram.at + Datagram::kHeaderSize], datagram.data.size());
        controller.Execute(task, datagram, data, frame.time);
    }
    // Lets the firmware act on what this frame wrote, such as new outputs or a state request.
    if (addressed)
        Run(frame.time);
}

void Firmware::Run(Nanos now)
{
    // Comes before the exchange, which renews m_fedAt; outputs that arrive too late would
    // otherwise hide the expiry.
    Watch(now);
    if (controller.TakeSettingsChange())
        CheckSettings();
    if (State() >= kSafeOp && processData.Exchange(State() == kOp))
        m_fedAt = now;
    if (controller.TakeStateRequest())
        TakeRequest(now);
    // Change may leave the request standing, and it is then tried again in each later run.
    if (m_requested && m_change.IsOver(now))
        Change(*m_requested, now);
    // Comes last, so that messages are served in the state just entered.
    if (State() != kInit && device.protocols != 0)
        mailbox.Run(controller, now, State() == kBoot);
}

void Firmware::Enter(uint16_t state, uint16_t code)
{
    Show(code != 0 ? state | kErrorFlag : state, code);
}

void Firmware::Show(uint16_t status, uint16_t code)
{
    const uint16_t state = status & kStateMask;
    if (status != m_status)
        Keep(history, status);
    m_status = status;
    Put(controller.Memory(), reg::kAlStatus, status);
    Put(controller.Memory(), reg::kAlStatusCode, code);

    // In SAFE-OP with an error the output channels are shut, unless the device keeps them, while
    // the inputs go on.
    const bool takesOutputs = state >= kSafeOp && ((status & kErrorFlag) == 0 || device.keepsOutputsInError);
    for (size_t number = 0; number < layout.channels.size(); ++number)
    {
        const Channel& channel = layout.channels[number];
        const bool dataFlow = channel.use == Use::Outputs ? takesOutputs : state >= kSafeOp;
        controller.Shut(number, channel.IsMailbox() ? state == kInit : !dataFlow);
    }

    dictionary.LockMapping(state >= kSafeOp);
    // Outputs from before do not count: the next way to OP has to see new ones or start the time
    // afresh.
    if (!takesOutputs)
        m_fedAt.reset();
    if (state != kOp)
        processData.MakeOutputsSafe();
    if (state == kInit)
    {
        mailbox.Reset();
        coe.Reset();
        foe.Reset();
        soe.Reset();
    }
}

// Change passes this on when it enters a state other than INIT or OP, so an error that arose while
// the request waited stays on show.
uint16_t Firmware::StatusCode()
{
    return Get<uint16_t>(controller.Memory(), reg::kAlStatusCode);
}

// Until its error is acknowledged, a slave takes no request but one for INIT. A controller that emulates the
// device, with no firmware behind it, shows at once what was written, the acknowledge bit too, and refuses
// nothing.
void Firmware::TakeRequest(Nanos now)
{
    const auto control = Get<uint16_t>(controller.Memory(), reg::kAlControl);
    const uint16_t state = control & kStateMask;
    // A new request replaces one that still waits, even if the new one is then ignored.
    m_requested.reset();
    if ((Get<uint16_t>(controller.Memory(), reg::kPdiControl) & kDeviceEmulation) != 0)
        return Show(control & kShownControl, 0);
    if (ignoredStates.contains(state))
        return;
    // With status 0x14, a control of 0x02 is dropped, 0x01 is taken as it is, and 0x12 clears the
    // error and then asks for PRE-OP in the same write.
    if ((m_status & kErrorFlag) != 0)
    {
        if ((control & kErrorFlag) != 0)
            Enter(State());
        else if (state != kInit)
            return;
    }
    m_requested = state;
    m_change.Start(now, device.stateChangeTime);
}

void Firmware::Change(uint16_t state, Nanos now)
{
    if (const uint16_t code = Objection(state); code != 0)
    {
        // An error is never shown in OP, and a wrong way out of BOOT ends in INIT.
        const uint16_t fallback = State() == kBoot ? kInit : std::min(State(), kSafeOp);
        // OP asked for in PRE-OP gives min(2, 4) = 2 and status 0x12; an unknown state asked for
        // in OP gives 0x14.
        Enter(fallback, code);
    }
    else if (state == kOp && State() != kOp)
    {
        // Returns with the request still set, so the slave enters OP in the first run after
        // outputs have come.
        if (IsWatched() && !m_fedAt)
            return;
        m_fedAt = now;
        Enter(kOp);
    }
    else
        Enter(state, state == kInit ? 0 : StatusCode());
    m_requested.reset();
}

uint16_t Firmware::Objection(uint16_t state)
{
    // Comes first because IsLegalStep merely compares numbers and would let some unknown values
    // through.
    if (state != kInit && state != kPreOp && state != kBoot && state != kSafeOp && state != kOp)
        return kUnknownState;
    if (!IsLegalStep(State(), state))
        return kInvalidChange;
    if (state == State())
        return 0;
    if (const auto refused = refusedStates.find(state); refused != refusedStates.end())
        return refused->second;
    if (state == kBoot && (device.protocols & kFoe) == 0)
        return kNoBootstrap;
    if (State() == kInit)
        return CheckMailbox(state);
    if (State() != kPreOp || state != kSafeOp)
        return 0;
    // The master may have changed assignment or mapping in PRE-OP, so the areas are worked out
    // anew before they are checked.
    processData.Map();
    return CheckProcessData();
}

uint16_t Firmware::CheckMailbox(uint16_t state) const
{
    if (device.protocols == 0 || !device.checksSyncManagers ||
        (controller.IsSetUpAs(0, layout.MailboxChannel(0, state == kBoot)) &&
         controller.IsSetUpAs(1, layout.MailboxChannel(1, state == kBoot))))
        return 0;
    return state == kBoot ? kInvalidBootMailbox : kInvalidMailbox;
}

// The sync managers first, then the FMMUs: process data that no FMMU moves cannot be exchanged, so the slave
// takes such a set-up as a wrong one too.
uint16_t Firmware::CheckProcessData() const
{
    // Runs one rule over all areas. Two passes let a wrong sync manager in any area outrank a
    // missing FMMU in an earlier one.
    const auto objection = [&](auto wrong) -> uint16_t
    {
        for (const ProcessData::Area& area : processData.Areas())
        {
            if (device.checksSyncManagers && wrong(area))
                return area.channel.use == Use::Outputs ? kInvalidOutputs : kInvalidInputs;
        }
        return 0;
    };
    const uint16_t code = objection([&](const ProcessData::Area& area)
                                    { return !controller.IsSetUpAs(area.syncManager, area.channel); });
    // An area without data needs no FMMU.
    return code != 0 ? code
                     : objection([&](const ProcessData::Area& area)
                                 { return area.channel.size != 0 && !controller.IsMapped(area.channel); });
}

// A sync manager that is taken away from a running slave brings it down.
void Firmware::CheckSettings()
{
    if (const uint16_t code = State() != kInit ? CheckMailbox(State()) : 0; code != 0)
        Enter(kInit, code);
    // Reads the state again, so nothing more is checked if the line above has just led to INIT.
    if (const uint16_t code = State() >= kSafeOp ? CheckProcessData() : 0; code != 0)
        Enter(kPreOp, code);
}

void Firmware::NoteSyncManagerWrite(const Datagram& datagram)
{
    const size_t first = datagram.offset;
    const size_t end = first + datagram.data.size();
    for (size_t number = 0; number < kSyncManagerRegisters; ++number)
    {
        const size_t at = reg::kSyncManagers + number * kSyncManagerSize;
        // True for any overlap, even a single byte. A 16-byte write from the start of channel 1's
        // registers is noted for channels 1 and 2.
        if (first < at + kSyncManagerSize && at < end)
            Keep(syncManagerWrites, {number, m_status});
    }
}

void Firmware::Watch(Nanos now)
{
    // A gap of exactly the watchdog time is still in order.
    if (State() != kOp || !m_shared.watchdogs || !m_fedAt || now - *m_fedAt <= controller.WatchdogTime() ||
        !IsWatched())
        return;
    uint8_t& expiries = controller.Memory()[reg::kWatchdogCounter];
    // Stops at 255 instead of wrapping to 0.
    expiries = std::min(expiries + 1, UINT8_MAX);
    Enter(kSafeOp, kWatchdogExpired);
}

bool Firmware::IsWatched() const
{
    const auto feeds = [&](const ProcessData::Area& area)
    {
        // Without such an area nothing can feed the watchdog, so it does not run and Change enters
        // OP without waiting for outputs.
        return area.channel.use == Use::Outputs && area.channel.size > 0 &&
               controller.FeedsWatchdog(area.syncManager);
    };
    return m_shared.watchdogs && controller.WatchdogTime() > Nanos{} &&
           std::any_of(processData.Areas().begin(), processData.Areas().end(), feeds);
}

Messages Firmware::Serve(MailboxType type, View payload)
{
    // In BOOT only FoE is served, whatever else the device speaks.
    const uint16_t served = State() == kBoot ? kFoe : device.protocols;
    if (type == MailboxType::Coe && (served & kCoe) != 0)
        return coe.Serve(payload);
    if (type == MailboxType::Foe && (served & kFoe) != 0)
        return foe.Serve(payload, State() == kBoot);
    if (type == MailboxType::Soe && (served & kSoe) != 0)
        return soe.Serve(payload);
    // An unserved protocol gets an error reply, so the master is not left waiting.
    return {ErrorReply(kUnsupportedProtocol)};
}

} // namespace sim
