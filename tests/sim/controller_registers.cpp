// The controller's registers: their values at power-on, who may write them, and what a write sets off.
#include "tests/sim/controller.h"

namespace sim
{
namespace
{

constexpr size_t kFmmuSize = 16;
constexpr size_t kSyncManagerSize = 8;

// Inside a sync manager's registers.
constexpr size_t kLengthAt = 2;
constexpr size_t kControlAt = 4;
constexpr size_t kStatusAt = 5;
constexpr size_t kActivateAt = 6;
constexpr size_t kPdiControlAt = 7;
constexpr uint8_t kModeMask = 0x03;
constexpr uint8_t kMailboxMode = 0x02;
constexpr uint8_t kDirectionMask = 0x0C;
constexpr uint8_t kMasterWrites = 0x04;
constexpr uint8_t kFeedsWatchdog = 0x40;
constexpr uint8_t kMailboxFull = 0x08;
constexpr uint8_t kEnabled = 0x01;
constexpr uint8_t kShut = 0x01;
constexpr uint8_t kRepeat = 0x02;

constexpr uint16_t kHasClockOf64Bits = 0x000C;
constexpr uint16_t kDividerFor100Microseconds = 2498;
constexpr Nanos kWatchdogTick{40};

struct Range
{
    size_t start;
    size_t size;

    // The subtraction is unsigned, so an address below start wraps to a huge number and fails the
    // one comparison. With start 0x10 and size 4, 0x13 gives 3 and is inside, while 0x0F wraps and
    // is not.
    bool Has(size_t address) const { return address - start < size; }
};

constexpr Range kFmmuRegisters = {reg::kFmmus, (kFmmus * kFmmuSize)};
constexpr Range kSyncManagerRegisters = {reg::kSyncManagers, (kSyncManagers * kSyncManagerSize)};
constexpr Range kEepromRegisters{reg::kEepromConfig, 16};
constexpr Range kClockRegisters{reg::kReceiveTimes, reg::kClockEnd - reg::kReceiveTimes};

constexpr std::array<Range, 12> kStored{{{reg::kStation, 2},
                                         {reg::kDlControl, 4},
                                         {reg::kAlControl, 2},
                                         {reg::kEventMask, 2},
                                         {reg::kWatchdogDivider, 2},
                                         {reg::kPdiWatchdogTime, 2},
                                         {reg::kWatchdogTime, 2},
                                         kFmmuRegisters,
                                         {reg::kTimeOffset, 12},
                                         {reg::kSpeedCounter, 2},
                                         {reg::kTimeFilters, 2},
                                         {reg::kCyclicUnit, 0x2A}}};
constexpr std::array<Range, 2> kClearedByWrite{{{reg::kErrorCounters, 0x14}, {reg::kWatchdogCounter, 2}}};
// The first latches the receive times. The second is compared with the clock, which here never drifts.
constexpr Range kLatch{reg::kReceiveTimes, 4};
constexpr Range kSystemTime{reg::kSystemTime, 8};

template <size_t Size>
bool Has(const std::array<Range, Size>& ranges, size_t address)
{
    return std::any_of(ranges.begin(), ranges.end(), [&](const Range& range) { return range.Has(address); });
}

size_t RegistersOf(size_t syncManager)
{
    return reg::kSyncManagers + syncManager * kSyncManagerSize;
}

void SetBit(uint8_t& byte, uint8_t bit, bool set)
{
    byte = set ? byte | bit : byte & ~bit;
}

} // namespace

void Controller::PowerOn(Nanos now)
{
    // The memory is cleared before anything is set, because LoadConfiguration leaves some
    // registers alone when the checksum is wrong. Decode comes last, since it copies the settings
    // out of the finished registers.
    std::fill(m_memory.begin(), m_memory.end(), 0);
    m_syncManagers = {};
    m_stateRequested = false;
    m_eepromCommand.reset();
    m_poweredAt = now;

    m_memory[reg::kType] = 0x11;
    m_memory[reg::kFmmuCount] = kFmmus;
    m_memory[reg::kSyncManagerCount] = kSyncManagers;
    m_memory[reg::kRamSize] = (m_memory.size() - reg::kProcessRam) / 1024;
    m_memory[reg::kPortDescriptor] = 0xFF; // four Ethernet ports
    m_memory[reg::kDlControl] = 0x01;
    Put<uint16_t>(m_memory, reg::kFeatures, m_device.hasDc ? kHasClockOf64Bits : 0);
    Put<uint16_t>(m_memory, reg::kWatchdogDivider, kDividerFor100Microseconds);
    Put<uint16_t>(m_memory, reg::kPdiWatchdogTime, 1000);
    Put<uint16_t>(m_memory, reg::kWatchdogTime, 1000);
    LoadConfiguration();
    SetPorts(m_ports);
    Decode();
}

void Controller::SetPorts(const PortTimes& ports)
{
    constexpr unsigned kOperational = 0x0003;
    constexpr unsigned kLinkOfPort0 = 0x0010;
    constexpr unsigned kPort0Closed = 0x0100;
    constexpr unsigned kPort0Communicates = 0x0200;

    m_ports = ports;
    unsigned status = kOperational;
    // Each port has one link bit from bit 4 up, and from bit 8 up a pair of bits for closed and
    // communicating. With four ports and only port 0 connected, the status is 0x0003 | 0x0010 |
    // 0x0200 | 0x0400 | 0x1000 | 0x4000 = 0x5613.
    for (size_t port = 0; port < ports.size(); ++port)
        status |=
            ports[port] ? kLinkOfPort0 << port | kPort0Communicates << 2 * port : kPort0Closed << 2 * port;
    Put<uint16_t>(m_memory, reg::kDlStatus, status);
}

void Controller::RefreshRegisters(Nanos now)
{
    // A command whose time is over must be finished before the registers are read, or its status
    // would still say busy.
    FinishEepromCommand(now);
    if (m_device.hasDc)
        Put(m_memory, reg::kSystemTime, LocalTime(now, 0) + Get<uint64_t>(m_memory, reg::kTimeOffset));
}

// Brings the settings that every frame needs out of the registers.
void Controller::Decode()
{
    m_station = Get<uint16_t>(m_memory, reg::kStation);
    m_alias.reset();
    if ((m_memory[reg::kAliasEnable] & 1) != 0)
        m_alias = Get<uint16_t>(m_memory, reg::kAlias);

    m_fmmus.clear();
    for (size_t number = 0; number < kFmmus; ++number)
    {
        const View fields = Part(m_memory, reg::kFmmus + number * kFmmuSize, kFmmuSize);
        const uint64_t start = Get<uint32_t>(fields, 0);
        const auto length = Get<uint16_t>(fields, 4);
        // A length of 0 must be left out, as length - 1 below would put the end before the start.
        if ((fields[12] & kEnabled) == 0 || length == 0)
            continue;
        // Bit ranges run up to endBit without including it. Start 2, length 1, start bit 4 and end
        // bit 7 give firstBit 2 * 8 + 4 = 20 and endBit (2 + 1 - 1) * 8 + 7 + 1 = 24, which is 4
        // bits.
        m_fmmus.push_back({.firstBit = start * 8 + fields[6] % 8,
                           .endBit = (start + length - 1) * 8 + fields[7] % 8 + 1,
                           .physicalBit = Get<uint16_t>(fields, 8) * size_t{8} + fields[10] % 8,
                           .reads = (fields[11] & 1) != 0,
                           .writes = (fields[11] & 2) != 0});
    }

    m_syncManagersInUse = 0;
    for (size_t number = 0; number < kSyncManagers; ++number)
    {
        const View fields = Part(m_memory, RegistersOf(number), kSyncManagerSize);
        const bool enabled = (fields[kActivateAt] & kEnabled) != 0;
        SyncManager& area = m_syncManagers[number];
        area.start = Get<uint16_t>(fields);
        area.end = area.start + (enabled ? Get<uint16_t>(fields, kLengthAt) : 0);
        area.isMailbox = (fields[kControlAt] & kModeMask) == kMailboxMode;
        area.masterWrites = (fields[kControlAt] & kDirectionMask) == kMasterWrites;
        // This is one more than the highest enabled number, not a count: with 0 and 2 enabled it
        // is 3. Disabled ones lose their full state at each Decode.
        if (enabled)
            m_syncManagersInUse = number + 1;
        else
            Empty(number);
    }
}

bool Controller::WriteRegisters(size_t address, View data, Nanos now)
{
    const size_t end = address + data.size();
    // Comes with every cycle, and to every slave.
    if (address == kSystemTime.start && data.size() <= kSystemTime.size)
        return m_device.hasDc && !data.empty();

    // Otherwise an EEPROM command whose time is already over would still make WriteEepromRegister
    // drop the new bytes.
    FinishEepromCommand(now);
    const bool eepromWasIdle = !m_eepromCommand;
    bool written = false;
    for (size_t at = address; at < end; ++at)
        written |= WriteRegister(at, data[at - address]);
    if (!written)
        return false;

    const auto touches = [&](size_t at) { return at >= address && at < end; };
    m_stateRequested |= touches(reg::kAlControl);
    if (touches(kLatch.start))
        LatchReceiveTimes(now);
    // The command starts only after the loop has stored the bytes, because a running command makes
    // the interface drop address and data. A command byte that arrives while another command runs
    // starts nothing. Write enable counts only when its byte comes in the same write, so a write
    // that begins at the status byte can start a read or a reload, but no EEPROM write.
    if (touches(reg::kEepromControl + 1) && eepromWasIdle && MasterHasEeprom())
    {
        const bool writeEnabled =
            touches(reg::kEepromControl) && (data[reg::kEepromControl - address] & 1) != 0;
        StartEepromCommand(data[reg::kEepromControl + 1 - address], writeEnabled, now);
    }
    Decode();
    return true;
}

bool Controller::WriteRegister(size_t address, uint8_t value)
{
    if (kSyncManagerRegisters.Has(address))
        return WriteSyncManagerRegister(address, value);
    if (kEepromRegisters.Has(address))
        return WriteEepromRegister(address, value);
    // This test comes before kStored, which lists clock settings too, so that a slave without a
    // clock refuses them.
    if (kClockRegisters.Has(address) && !m_device.hasDc)
        return false;

    if (Has(kStored, address))
        m_memory[address] = value;
    else if (Has(kClearedByWrite, address))
        m_memory[address] = 0;
    else
        return kLatch.Has(address) || kSystemTime.Has(address);
    return true;
}

// Start, length and control hold still while the sync manager is enabled.
bool Controller::WriteSyncManagerRegister(size_t address, uint8_t value)
{
    const size_t field = address % kSyncManagerSize;
    const bool enabled = (m_memory[address - field + kActivateAt] & kEnabled) != 0;
    // Activate can be written at any time, the bytes at 5 and 7 never, and those from 0 to 4 only
    // while disabled. Bytes arrive in ascending order, so in a write of all 8 the first five are
    // judged by the old enable bit: disabling an area and moving it takes two writes.
    if (field != kActivateAt && (field > kControlAt || enabled))
        return false;
    m_memory[address] = value;
    m_settingsChanged = true;
    return true;
}

void Controller::LatchReceiveTimes(Nanos now)
{
    if (!m_device.hasDc)
        return;
    for (size_t port = 0; port < m_ports.size(); ++port)
    {
        // A port without a link keeps the time of an earlier latch. Only the low 32 bits are
        // stored, and they wrap about every 4.3 seconds.
        if (m_ports[port])
            Put<uint32_t>(m_memory, reg::kReceiveTimes + 4 * port, LocalTime(now, port));
    }
    Put(m_memory, reg::kLocalReceiveTime, LocalTime(now, 0));
}

uint64_t Controller::LocalTime(Nanos now, size_t port) const
{
    return (now - m_poweredAt + m_clockOffset + m_ports[port].value_or(Nanos{})).count();
}

Nanos Controller::WatchdogTime() const
{
    // With the values of PowerOn, a step is 40 ns * (2498 + 2) = 100 µs, and 1000 steps make 100
    // ms. A time register of 0 gives zero.
    return kWatchdogTick * (Get<uint16_t>(m_memory, reg::kWatchdogDivider) + 2) *
           Get<uint16_t>(m_memory, reg::kWatchdogTime);
}

bool Controller::IsSetUpAs(size_t syncManager, const Channel& channel) const
{
    const SyncManager& area = m_syncManagers[syncManager];
    const uint8_t difference = m_memory[RegistersOf(syncManager) + kControlAt] ^ channel.Control();
    if (area.end - area.start != channel.size)
        return false;
    // A channel without data needs no more than an empty area, which a disabled sync manager has
    // too. Otherwise only the mode and direction bits of the control byte must agree, so a
    // different watchdog bit is no mismatch.
    return channel.size == 0 ||
           (area.start == channel.start && (difference & (kModeMask | kDirectionMask)) == 0);
}

bool Controller::IsMapped(const Channel& channel) const
{
    const bool outputs = channel.use == Use::Outputs;
    const size_t firstBit = channel.start * size_t{8};
    const size_t endBit = firstBit + channel.size * size_t{8};
    return std::any_of(m_fmmus.begin(), m_fmmus.end(),
                       [&](const Fmmu& fmmu)
                       {
                           // Any overlap in the right direction is enough; the FMMU need not cover
                           // the whole channel. A channel of 2 bytes at 0x1100 spans bits 34816 up
                           // to 34832, and an FMMU for bit 34831 alone counts.
                           const size_t fmmuEnd = fmmu.physicalBit + (fmmu.endBit - fmmu.firstBit);
                           return (outputs ? fmmu.writes : fmmu.reads) && fmmu.physicalBit < endBit &&
                                  fmmuEnd > firstBit;
                       });
}

bool Controller::FeedsWatchdog(size_t syncManager) const
{
    return (m_memory[RegistersOf(syncManager) + kControlAt] & kFeedsWatchdog) != 0;
}

void Controller::Shut(size_t syncManager, bool shut)
{
    m_syncManagers[syncManager].shut = shut;
    SetBit(m_memory[RegistersOf(syncManager) + kPdiControlAt], kShut, shut);
    if (shut)
        Empty(syncManager);
}

void Controller::Empty(size_t syncManager)
{
    m_syncManagers[syncManager].entered = false;
    SetFull(syncManager, false);
}

std::span<uint8_t> Controller::Buffer(const Channel& channel)
{
    // Start and size are clamped to the memory, so a channel set beyond it gives a shorter or
    // empty span. Callers must go by the size of the span, not of the channel.
    const size_t start = std::min<size_t>(channel.start, m_memory.size());
    return Memory().subspan(start, std::min<size_t>(channel.size, m_memory.size() - start));
}

void Controller::SetFull(size_t syncManager, bool full)
{
    SyncManager& area = m_syncManagers[syncManager];
    area.full = full;
    // The register shows full only for a mailbox, while area.full holds for the other modes too.
    // isMailbox must be up to date before this runs, as it is in Decode.
    SetBit(m_memory[RegistersOf(syncManager) + kStatusAt], kMailboxFull, full && area.isMailbox);
}

bool Controller::IsRepeatRequested(size_t syncManager) const
{
    const size_t at = RegistersOf(syncManager);
    // The master asks by flipping the bit in its register, and the request is open as long as the
    // two copies differ.
    return ((m_memory[at + kActivateAt] ^ m_memory[at + kPdiControlAt]) & kRepeat) != 0;
}

void Controller::AcknowledgeRepeat(size_t syncManager)
{
    // Flipping makes the copies equal again. Without an open request it would make them differ,
    // and so raise one.
    m_memory[RegistersOf(syncManager) + kPdiControlAt] ^= kRepeat;
}

} // namespace sim
