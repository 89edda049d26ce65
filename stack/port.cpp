// Opening and closing the port, and handing out its indexes. The frames' way is in port_transfer.cpp.
#include "stack/port.h"

#include "stack/registers.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ravo
{
namespace
{

using platform::Clock;
using platform::TimePoint;

// An answer that never came may still come, and pass for the answer to the same command sent later, such as
// the next poll of a status. So its index is avoided for a long while, and for a short one a service would
// rather wait than take it.
constexpr auto kAvoidTime = std::chrono::milliseconds(200);
constexpr auto kRestTime = std::chrono::milliseconds(20);

// A doubled answer follows the first closely, well within one round of the network.
constexpr auto kTwinTime = std::chrono::milliseconds(2);

TimePoint RestsUntil(const EcIndexUse& use, bool fresh) noexcept
{
    const TimePoint rested = use.abandoned_at + kRestTime;
    return fresh ? std::max(rested, use.fresh_abandoned_at + kAvoidTime) : rested;
}

// How much of the cycle's handles has been read, on each side that is open.
TimePoint CycleReadUpTo(const EcNicPort& port) noexcept
{
    const auto readUpTo = [](const EcPortSide& side)
    {
        return side.handles[static_cast<size_t>(EcReader::ProcessData)].read_up_to.load(
            std::memory_order_relaxed);
    };
    const TimePoint primary = readUpTo(port.side);
    return port.red_state ? std::min(primary, readUpTo(*port.red_port)) : primary;
}

// The free index next in turn, abandoned ones last, and for the cycle also those of which an earlier answer
// may wait in its handle, which it would have to clear first. A doubled answer follows the first closely, so
// the index used just before is the very last resort.
std::optional<uint8_t> ChooseIndex(const EcNicPort& port, bool fresh = false, bool forCycle = false) noexcept
{
    const TimePoint now = Clock::now();
    const TimePoint cycleReadUpTo = forCycle ? CycleReadUpTo(port) : TimePoint();
    std::optional<uint8_t> best;
    for (size_t step = 1; step <= kFrameIndexes; ++step)
    {
        const auto index = static_cast<uint8_t>((port.last_index + step) % kFrameIndexes);
        if (port.side.rx_state[index] != EcBufState::Empty || (best && index == port.last_index))
            continue;
        const EcIndexUse& use = port.use[index];
        if (use.abandoned_at + kAvoidTime <= now &&
            !(forCycle && ec_nic_may_be_answered_late(use, cycleReadUpTo)))
            return index;
        if (!best || RestsUntil(port.use[index], fresh) < RestsUntil(port.use[*best], fresh))
            best = index;
    }
    return best;
}

void SetState(EcNicPort& port, uint8_t index, EcBufState state) noexcept
{
    port.side.rx_state[index] = state;
    if (port.red_state)
        port.red_port->rx_state[index] = state;
}

void MarkProcessData(EcNicPort& port, uint8_t index, bool held) noexcept
{
    const auto bit = static_cast<uint16_t>(1U << index);
    if (held)
        port.process_data_indexes.fetch_or(bit, std::memory_order_relaxed);
    else
        port.process_data_indexes.fetch_and(static_cast<uint16_t>(~bit), std::memory_order_relaxed);
}

uint8_t Allocate(EcNicPort& port, uint8_t index, bool byService) noexcept
{
    SetState(port, index, EcBufState::Allocated);
    port.use[index].by_service = byService;
    MarkProcessData(port, index, !byService);
    port.last_index = index;
    return index;
}

bool ServicesHaveRoom(const EcNicPort& port) noexcept
{
    const auto held =
        std::count_if(port.use.begin(), port.use.end(), [](const EcIndexUse& use) { return use.by_service; });
    return static_cast<size_t>(held) + port.reserved_indexes < kFrameIndexes;
}

// True when a service waits for an index and must be woken.
bool Release(EcNicPort& port, uint8_t index) noexcept
{
    EcIndexUse& use = port.use[index];
    MarkProcessData(port, index, false);
    use.freed_at = Clock::now();
    if (use.unanswered != 0)
        use.abandoned_at = use.freed_at;
    if (std::exchange(use.reaches_cycle, false))
    {
        use.freed_reaching_cycle_at = use.freed_at;
        if (use.unanswered != 0)
            use.abandoned_reaching_cycle_at = use.freed_at;
    }
    if (std::exchange(use.fresh, false) && use.unanswered != 0)
        use.fresh_abandoned_at = use.abandoned_at;
    use.unanswered = 0;
    use.by_service = false;
    return std::exchange(port.index_wanted, false);
}

void CloseSide(EcPortSide& side) noexcept
{
    for (EcHandle& handle : side.handles)
    {
        const std::scoped_lock reading(handle.read_lock);
        handle.capture.Close();
        handle.filtered = false;
    }
}

// Spares the cycle's handle the services' traffic: the system queues there only the frames whose first
// datagram addresses by logical address, as the process data's do, and the companions that come round a
// redundant ring. Where the capture library refuses it, the cycle passes the others' frames over itself.
void KeepProcessDataOnly(EcHandle& handle) noexcept
{
    constexpr auto kCommandAt = static_cast<unsigned>(kFrameDatagrams + kDatagramCommand);
    std::array<char, 160> filter{};
    std::snprintf(filter.data(), filter.size(),
                  "ether proto 0x%04x and ((ether[%u] >= %u and ether[%u] <= %u) or ether[%u:2] = 0x%04x)",
                  unsigned{kEtherTypeEcat}, kCommandAt, static_cast<unsigned>(EcCommand::Lrd), kCommandAt,
                  static_cast<unsigned>(EcCommand::Lrw), static_cast<unsigned>(kFrameSourceWord),
                  unsigned{kSourceRedundant});
    handle.filtered = handle.capture.KeepOnly(filter.data());
}

bool OpenSide(EcPortSide& side, const char* ifname) noexcept
{
    CloseSide(side);
    ec_nic_clear_buf_states(side.rx_state);
    // Nothing that came in before a handle was opened is in it.
    for (EcHandle& handle : side.handles)
        handle.read_up_to.store(Clock::now(), std::memory_order_relaxed);
    if (std::all_of(side.handles.begin(), side.handles.end(),
                    [&](EcHandle& handle) { return handle.capture.Open(ifname); }))
    {
        KeepProcessDataOnly(side.handles[static_cast<size_t>(EcReader::ProcessData)]);
        return true;
    }
    CloseSide(side);
    std::printf("interface %s could not open with pcap\n", ifname);
    return false;
}

bool OpenPrimary(EcNicPort& port, const char* ifname) noexcept
{
    ec_nic_close(port);
    if (!OpenSide(port.side, ifname))
        return false;

    const std::scoped_lock lock(port.rx_lock);
    for (EcFrame& frame : port.tx_buf)
        ec_nic_init_header(frame);
    // A frame sent before the port was last closed may still come back, through the new handles too. So what
    // is known of the indexes' answers is kept, and an index that was still held counts as given up now.
    for (uint8_t index = 0; index < kFrameIndexes; ++index)
    {
        Release(port, index);
        port.use[index].blocked = false;
    }
    port.last_index = 0;
    port.events.emplace();
    port.is_open.store(true, std::memory_order_release);
    return true;
}

bool OpenRedundant(EcNicPort& port, const char* ifname) noexcept
{
    if (port.red_port == nullptr || !ec_nic_is_open(port))
        return false;
    port.red_state = OpenSide(*port.red_port, ifname);

    // It only has to show which way frames come back, so it reads something harmless.
    ec_nic_init_header(port.red_frame);
    StoreLe<uint16_t>(port.red_frame.buffer, kFrameSourceWord, ec_host_to_net16(kSourceRedundant));
    ec_dgram_setup(port.red_frame, EcCommand::Brd, 0, 0, kRegType, BytesOf(uint16_t{0}));
    return port.red_state;
}

} // namespace

bool ec_nic_open(EcNicPort& port, const char* ifname, EcSide side) noexcept
{
    return side == EcSide::Primary ? OpenPrimary(port, ifname) : OpenRedundant(port, ifname);
}

void ec_nic_close(EcNicPort& port) noexcept
{
    // A reader holds its handle's lock until it has filed what it read and woken the waiter. The locks are
    // re-entrant, so a port without a redundant side may name its own twice.
    EcPortSide& red = port.red_port != nullptr ? *port.red_port : port.side;
    const std::scoped_lock reading(port.side.handles[0].read_lock, port.side.handles[1].read_lock,
                                   red.handles[0].read_lock, red.handles[1].read_lock);
    {
        const std::scoped_lock lock(port.rx_lock);
        port.is_open.store(false, std::memory_order_release);
        port.events.reset();
        port.index_wanted = false;
    }
    CloseSide(port.side);
    if (port.red_state.exchange(false))
        CloseSide(*port.red_port);
}

bool ec_nic_is_open(EcNicPort& port) noexcept
{
    return port.is_open.load(std::memory_order_acquire);
}

void ec_nic_clear_buf_states(std::array<EcBufState, kFrameIndexes>& states) noexcept
{
    states.fill(EcBufState::Empty);
}

std::optional<uint8_t> ec_nic_get_index(EcNicPort& port, bool fresh) noexcept
{
    // Only the first in the queue waits for an index, and nobody overtakes it. The wait ends, since every
    // index is held under some time-out.
    const std::scoped_lock queue(port.index_lock);
    for (;;)
    {
        TimePoint usableAt = TimePoint::max();
        {
            const std::scoped_lock lock(port.rx_lock);
            if (!port.events)
                return std::nullopt;
            if (const auto index = ServicesHaveRoom(port) ? ChooseIndex(port, fresh) : std::nullopt)
            {
                usableAt = RestsUntil(port.use[*index], fresh);
                if (usableAt <= Clock::now())
                {
                    port.use[*index].fresh = fresh;
                    return Allocate(port, *index, true);
                }
            }
            port.index_wanted = true;
        }
        port.events->index_freed.WaitUntil(usableAt);
    }
}

void ec_nic_reserve_indexes(EcNicPort& port, size_t count) noexcept
{
    const std::scoped_lock lock(port.rx_lock);
    port.reserved_indexes = std::min(count, kMaxReservedIndexes);
}

std::optional<uint8_t> ec_nic_get_reserved_index(EcNicPort& port) noexcept
{
    port.rx_lock.LockSoon(); // the services take it often, and briefly
    const std::scoped_lock lock(std::adopt_lock, port.rx_lock);
    if (const auto index = port.events ? ChooseIndex(port, false, true) : std::nullopt)
        return Allocate(port, *index, false);
    return std::nullopt;
}

bool ec_nic_may_be_answered_late(const EcIndexUse& use, TimePoint readUpTo) noexcept
{
    return readUpTo < use.abandoned_reaching_cycle_at + kAvoidTime ||
           readUpTo < use.freed_reaching_cycle_at + kTwinTime;
}

void ec_nic_set_buf_state(EcNicPort& port, uint8_t index, EcBufState state) noexcept
{
    if (index >= kFrameIndexes)
        return;
    bool wanted = false;
    {
        const std::scoped_lock lock(port.rx_lock);
        SetState(port, index, state);
        wanted = state == EcBufState::Empty && Release(port, index);
    }
    // Outside the lock, since the signal is a system call.
    if (wanted)
        port.events->index_freed.Signal();
}

} // namespace ravo
