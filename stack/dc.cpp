#include "stack/dc.h"

#include "stack/datagram.h"

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ravo
{
namespace
{

// The circle in which a frame passes a slave's ports.
constexpr std::array<uint8_t, kMaxPorts> kPortOrder{0, 3, 1, 2};

constexpr int64_t kFirstPulseLead = 100'000'000;

// kRegDcActivation
constexpr uint8_t kSyncOff = 0;
constexpr uint8_t kSync0 = 3;
constexpr uint8_t kSync0And1 = 7;

constexpr uint8_t kUnitUnderEcatControl = 0; // kRegDcCyclicUnit

// A clock has been lost when its offset is back at its value after power-on, or when it is further off than
// any drift over hours: one that only left OP keeps its offset, which the drift control has kept fine.
constexpr uint64_t kPowerOnOffset = 0;
constexpr int64_t kClockLost = 1'000'000'000;

template <class T>
std::optional<T> ReadAnswered(EcContext& ctx, const EcSlave& slave, size_t reg) noexcept
{
    T value = 0;
    if (ec_dgram_fprd(ctx.port, slave.station_address, static_cast<uint16_t>(reg), BytesOf(value),
                      kTimeoutFrame) <= 0)
        return std::nullopt;
    return value;
}

// 0 when the slave does not answer.
template <class T>
T Read(EcContext& ctx, const EcSlave& slave, size_t reg) noexcept
{
    return ReadAnswered<T>(ctx, slave, reg).value_or(T{0});
}

template <class T>
void Write(EcContext& ctx, const EcSlave& slave, uint16_t reg, std::type_identity_t<T> value) noexcept
{
    ec_dgram_fpwr(ctx.port, slave.station_address, reg, BytesOf(value), kTimeoutFrame);
}

template <class T>
bool WriteAnswered(EcContext& ctx, const EcSlave& slave, uint16_t reg, std::type_identity_t<T> value) noexcept
{
    return WriteConfirmed(ctx.port, slave.station_address, reg, BytesOf(value), kTimeoutFrame);
}

uint64_t MasterTime() noexcept
{
    return static_cast<uint64_t>(ToTimePoint(ec_os_current_time()).time_since_epoch().count());
}

bool HasPort(uint8_t ports, uint8_t port) noexcept
{
    return (ports >> port & 1) != 0;
}

void Consume(EcSlave& slave, uint8_t port) noexcept
{
    slave.consumed_ports &= static_cast<uint8_t>(~(1U << port));
}

// The time from one port to another. Receive times wrap every 4.3 s, so only their differences mean anything.
int64_t Between(const EcSlave& slave, uint8_t from, uint8_t to) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(slave.port_time[to]) -
                                static_cast<uint32_t>(slave.port_time[from]));
}

// The active port that the frame reached first.
uint8_t FindEntryPort(const EcSlave& slave) noexcept
{
    std::optional<uint8_t> entry;
    for (const uint8_t port : kPortOrder)
    {
        if (HasPort(slave.active_ports, port) && (!entry || Between(slave, *entry, port) < 0))
            entry = port;
    }
    return entry.value_or(0);
}

void Chain(EcContext& ctx, uint16_t slave, uint16_t previous) noexcept
{
    ctx.slaves[previous].dc_next = slave;
    ctx.slaves[slave].dc_previous = previous;
    if (previous != 0)
        return;
    ctx.slaves[0].dc_supported = true;
    ctx.groups[0].dc_present = true;
    ctx.groups[0].first_dc_slave = slave;
}

void AlignClock(EcContext& ctx, EcSlave& slave, uint64_t masterTime) noexcept
{
    for (size_t port = 0; port < kMaxPorts; ++port)
        slave.port_time[port] = Read<int32_t>(ctx, slave, kRegDcReceiveTime + port * sizeof(int32_t));
    Write<uint64_t>(ctx, slave, kRegDcOffset, masterTime - Read<uint64_t>(ctx, slave, kRegDcLocalTime));

    slave.entry_port = FindEntryPort(slave);
    Consume(slave, slave.entry_port);
}

// The delay is the parent's, plus the frame's way through the parent's earlier branches, plus half of the
// round trip from the parent less what the frame spends behind this slave.
void MeasureDelay(EcContext& ctx, uint16_t slave) noexcept
{
    EcSlave& record = ctx.slaves[slave];
    uint16_t child = slave;
    uint16_t parent = record.parent;
    while (parent != 0 && !ctx.slaves[parent].dc_supported)
    {
        child = parent;
        parent = ctx.slaves[parent].parent;
    }
    if (parent == 0)
        return;

    const EcSlave& above = ctx.slaves[parent];
    record.parent_port = ec_dc_parent_port(ctx, parent);
    if (above.topology == 1)
        record.parent_port = above.entry_port;

    const uint8_t portBefore = ec_dc_previous_port(ctx, parent, record.parent_port);
    const int64_t roundTrip = Between(above, portBefore, record.parent_port);
    const int64_t earlierBranches =
        child - parent > 1 ? std::abs(Between(above, above.entry_port, portBefore)) : 0;
    int64_t behind = 0;
    if (record.topology > 1)
        behind = Between(record, record.entry_port, ec_dc_previous_port(ctx, slave, record.entry_port));
    if (behind > roundTrip)
        behind = -behind;

    record.prop_delay = static_cast<int32_t>((roundTrip - behind) / 2 + earlierBranches + above.prop_delay);
    Write<int32_t>(ctx, record, kRegDcDelay, record.prop_delay);
}

// Stops the pulses and sets when they start again: at a multiple of `period`, so that all slaves agree.
void Restart(EcContext& ctx, const EcSlave& slave, int64_t period, uint32_t shift) noexcept
{
    Write<uint8_t>(ctx, slave, kRegDcActivation, kSyncOff);
    Write<uint8_t>(ctx, slave, kRegDcCyclicUnit, kUnitUnderEcatControl);

    // Unsigned, so that no time that a slave can give overflows.
    uint64_t start = Read<uint64_t>(ctx, slave, kRegDcSystemTime) + kFirstPulseLead;
    if (period > 0)
        start += period - static_cast<int64_t>(start) % period;
    Write<uint64_t>(ctx, slave, kRegDcStartTime, start + shift);
}

// The registers from the system time to the offset, which one read of another slave's clock takes.
struct EcClockRead
{
    uint64_t system_time;
    uint64_t receive_time;
    uint64_t offset;
};
static_assert(kRegDcSystemTime + offsetof(EcClockRead, offset) == kRegDcOffset);

// How far a slave's clock runs ahead of another's that runs on. Both are read with one frame, so that no wait
// of the host and no late answer comes between them; the frame passes the two as far apart as their delays.
// Nothing when either does not answer, or the other has lost its own clock too.
std::optional<int64_t> Ahead(EcContext& ctx, const EcSlave& slave, const EcSlave& other) noexcept
{
    const HeldIndex index(ctx.port);
    if (!index)
        return std::nullopt;
    const EcClockRead room{};
    ec_dgram_setup(index.Frame(), EcCommand::Fprd, *index, other.station_address, kRegDcSystemTime,
                   BytesOf(room));
    const uint16_t second = ec_dgram_append(index.Frame(), EcCommand::Fprd, *index, false,
                                            slave.station_address, kRegDcSystemTime, BytesOf(uint64_t{0}));
    if (second == 0 || ec_nic_send_confirm(ctx.port, *index, kTimeoutFrame) <= 0)
        return std::nullopt;

    EcClockRead theirs{};
    uint16_t theirCount = 0;
    uint64_t own = 0;
    CopyBytes(BytesOf(theirs), Slice(index.Answer(), kAnswerData));
    CopyBytes(BytesOf(theirCount), Slice(index.Answer(), kAnswerData + sizeof theirs));
    CopyBytes(BytesOf(own), Slice(index.Answer(), second));
    if (theirCount == 0 || theirs.offset == kPowerOnOffset)
        return std::nullopt;
    // Unsigned, so that any difference wraps.
    const uint64_t apart = static_cast<uint64_t>(int64_t{slave.prop_delay} - other.prop_delay);
    return static_cast<int64_t>(own - theirs.system_time - apart);
}

// For a slave with the only clock: against the master's time, taken on both sides of the reading.
std::optional<int64_t> AheadOfMaster(EcContext& ctx, const EcSlave& slave) noexcept
{
    const uint64_t before = MasterTime();
    const std::optional<uint64_t> own = ReadAnswered<uint64_t>(ctx, slave, kRegDcSystemTime);
    const uint64_t after = MasterTime();
    if (!own)
        return std::nullopt;
    return static_cast<int64_t>(*own - (before + (after - before) / 2));
}

} // namespace

int32_t ec_dc_port_time(EcContext& ctx, uint16_t slave, uint8_t port) noexcept
{
    return IsSlave(ctx, slave) && port < kMaxPorts ? ctx.slaves[slave].port_time[port] : 0;
}

uint8_t ec_dc_previous_port(EcContext& ctx, uint16_t slave, uint8_t port) noexcept
{
    if (!IsSlave(ctx, slave) || port >= kMaxPorts)
        return port;
    const size_t place = std::find(kPortOrder.begin(), kPortOrder.end(), port) - kPortOrder.begin();
    for (size_t back = 1; back < kMaxPorts; ++back)
    {
        const uint8_t candidate = kPortOrder[(place + kMaxPorts - back) % kMaxPorts];
        if (HasPort(ctx.slaves[slave].active_ports, candidate))
            return candidate;
    }
    return port;
}

uint8_t ec_dc_parent_port(EcContext& ctx, uint16_t parent) noexcept
{
    for (size_t place = 1; place <= kMaxPorts && IsSlave(ctx, parent); ++place)
    {
        const uint8_t port = kPortOrder[place % kMaxPorts];
        if (HasPort(ctx.slaves[parent].consumed_ports, port))
        {
            Consume(ctx.slaves[parent], port);
            return port;
        }
    }
    return 0;
}

bool ec_dc_configure(EcContext& ctx) noexcept
{
    ctx.slaves[0].dc_supported = false;
    ctx.groups[0].dc_present = false;

    const uint64_t masterTime = MasterTime();
    ec_dgram_bwr(ctx.port, 0, kRegDcReceiveTime, BytesOf(uint32_t{0}), kTimeoutFrame);

    uint16_t previous = 0;
    uint16_t junction = 0; // the one that the present branch hangs off, as long as that branch has no clock
    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
    {
        EcSlave& record = ctx.slaves[slave];
        record.consumed_ports = record.active_ports;
        if (record.dc_supported)
        {
            Chain(ctx, slave, std::exchange(previous, slave));
            junction = 0;
            AlignClock(ctx, record, masterTime);
            MeasureDelay(ctx, slave);
            continue;
        }

        // A branch without clocks uses up a port of its junction all the same.
        record.port_time = {};
        if (ctx.slaves[record.parent].topology > 2)
            junction = record.parent;
        if (junction != 0 && record.topology == 1)
            ec_dc_parent_port(ctx, std::exchange(junction, 0));
    }
    return ctx.slaves[0].dc_supported;
}

bool ec_dc_restore(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave) || !ctx.slaves[slave].dc_supported || !ctx.slaves[0].dc_supported)
        return true;
    const EcSlave& record = ctx.slaves[slave];
    const std::optional<uint64_t> offset = ReadAnswered<uint64_t>(ctx, record, kRegDcOffset);
    if (!offset)
        return false;

    // Any clock that runs on will do: a lost reference must not stop every other repair.
    std::optional<int64_t> ahead;
    for (uint16_t other = ctx.slaves[0].dc_next; IsSlave(ctx, other) && !ahead;
         other = ctx.slaves[other].dc_next)
    {
        if (other != slave)
            ahead = Ahead(ctx, record, ctx.slaves[other]);
    }
    if (!ahead)
        ahead = AheadOfMaster(ctx, record);
    if (!ahead)
        return false;

    const bool lost = *offset == kPowerOnOffset || *ahead > kClockLost || *ahead < -kClockLost;
    return (!lost ||
            WriteAnswered<uint64_t>(ctx, record, kRegDcOffset, *offset - static_cast<uint64_t>(*ahead))) &&
           WriteAnswered<int32_t>(ctx, record, kRegDcDelay, record.prop_delay);
}

void ec_dc_set_sync0(EcContext& ctx, uint16_t slave, bool activate, uint32_t cycle, uint32_t shift) noexcept
{
    if (!IsSlave(ctx, slave))
        return;
    const EcSlave& record = ctx.slaves[slave];
    Restart(ctx, record, cycle, shift);
    Write<uint32_t>(ctx, record, kRegDcSync0Cycle, cycle);
    Write<uint8_t>(ctx, record, kRegDcActivation, activate ? kSync0 : kSyncOff);
}

void ec_dc_set_sync01(EcContext& ctx, uint16_t slave, bool activate, uint32_t cycle0, uint32_t cycle1,
                      uint32_t shift) noexcept
{
    if (!IsSlave(ctx, slave))
        return;
    // SYNC1 counts from a SYNC0 pulse, so the pattern repeats with the first SYNC0 after it.
    const int64_t period = cycle0 == 0 ? 0 : (int64_t{cycle1} / cycle0 + 1) * cycle0;
    Restart(ctx, ctx.slaves[slave], period, shift);
    Write<uint32_t>(ctx, ctx.slaves[slave], kRegDcSync0Cycle, cycle0);
    Write<uint32_t>(ctx, ctx.slaves[slave], kRegDcSync1Cycle, cycle1);
    Write<uint8_t>(ctx, ctx.slaves[slave], kRegDcActivation, activate ? kSync0And1 : kSyncOff);
}

} // namespace ravo
