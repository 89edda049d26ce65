// Sending frames, filing what comes back, and waiting for it.
#include "stack/port.h"

#include "stack/registers.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <utility>

namespace ravo
{
namespace
{

using platform::Clock;
using platform::Duration;
using platform::TimePoint;
using platform::WaitHandle;

// An answer that is all but here is not worth going to sleep for. No longer than that, since each look is a
// system call.
constexpr auto kSpinTime = std::chrono::microseconds(2);

// How often to look where no single handle tells of an arrival.
constexpr auto kPollInterval = std::chrono::microseconds(100);

// So that a flood of packets cannot keep a thread from its deadline.
constexpr int kMaxPacketsPerLook = 1024;

EcPortSide& SideOf(EcNicPort& port, EcSide side) noexcept
{
    return side == EcSide::Primary ? port.side : *port.red_port;
}

// Without rx_lock, which the cycle takes as seldom as it can.
bool IsOpen(const EcNicPort& port, EcSide side) noexcept
{
    return side == EcSide::Primary ? port.is_open.load(std::memory_order_acquire) : port.red_state.load();
}

bool IsUsable(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    return index < kFrameIndexes && IsOpen(port, side);
}

// Whose handle the frames of an index go through. Exact for the index's owner, who allocated it, and for
// anyone who holds rx_lock.
EcReader OwnerOf(const EcNicPort& port, uint8_t index) noexcept
{
    const bool processData = (port.process_data_indexes.load(std::memory_order_relaxed) >> index) & 1U;
    return processData ? EcReader::ProcessData : EcReader::Services;
}

EcHandle& HandleOf(EcPortSide& side, EcReader reader) noexcept
{
    return side.handles[static_cast<size_t>(reader)];
}

// Stores a packet if it is an awaited answer to a frame that went out through the reader's handle, and gives
// its index. The caller holds rx_lock. `wake` tells whether the index's waiter sleeps and must be woken.
std::optional<uint8_t> File(EcNicPort& port, EcPortSide& side, EcReader reader, ConstBytes packet,
                            bool& wake) noexcept
{
    const auto index = LoadLe<uint8_t>(packet, kFrameDatagrams + kDatagramIndex);
    if (!port.events || index >= kFrameIndexes || side.rx_state[index] != EcBufState::Sent ||
        OwnerOf(port, index) != reader)
        return std::nullopt;

    const uint16_t source = ec_net_to_host16(LoadLe<uint16_t>(packet, kFrameSourceWord));
    const bool companion = port.red_state && source == kSourceRedundant;
    const ConstBytes sent = (companion ? port.red_frame : port.tx_buf[index]).View();
    if (!IsAnswerTo(packet, sent))
        return std::nullopt;

    CopyBytes(side.rx_buf[index], Slice(packet.first(sent.size()), kFrameEcatHeader));
    side.rx_source[index] = source;
    side.rx_state[index] = EcBufState::ReceivedEarly;

    EcIndexUse& use = port.use[index];
    if (use.unanswered != 0)
        --use.unanswered;
    wake = std::exchange(use.blocked, false);
    return index;
}

// Whether the packet may answer a frame of the reader's; the rest are passed over without rx_lock, which
// the threads on the other handle take.
bool MayBeFor(const EcNicPort& port, EcReader reader, ConstBytes packet) noexcept
{
    const auto index = LoadLe<uint8_t>(packet, kFrameDatagrams + kDatagramIndex);
    return index < kFrameIndexes && OwnerOf(port, index) == reader;
}

struct Reading
{
    bool read = false;
    std::optional<uint8_t> filed;
    TimePoint filed_sent_at; // of the frame that it answers
};

// Reads one packet, if one waits, and files or drops it. Only readers of the same handle wait for each other.
Reading ReceivePacket(EcNicPort& port, EcSide which, EcReader reader) noexcept
{
    if (which == EcSide::Redundant && port.red_port == nullptr)
        return {};
    EcPortSide& side = SideOf(port, which);
    EcHandle& handle = HandleOf(side, reader);

    // The close waits for this lock, so the handle stays open, and the events live until the waiter is woken.
    const std::scoped_lock reading(handle.read_lock);
    const ConstBytes packet = handle.capture.Receive();
    if (packet.empty())
        return {};
    Reading result;
    result.read = true;
    if (!MayBeFor(port, reader, packet))
        return result;
    bool wake = false;
    {
        const std::scoped_lock lock(port.rx_lock);
        result.filed = File(port, side, reader, packet, wake);
        if (result.filed)
            result.filed_sent_at = port.use[*result.filed].sent_at;
    }
    if (wake)
        port.events->answered[*result.filed].Signal();
    return result;
}

// Reads on behind the awaited answer: a packet left in the capture library's own buffer would wake nobody.
// Only the cycle waits on its own handle, so it stops at its answer and reads the rest at its next look.
// `lookedAt` lies before the first read. True when it filed the awaited answer itself.
bool Drain(EcNicPort& port, EcSide side, EcReader reader, TimePoint lookedAt,
           std::optional<uint8_t> awaited = std::nullopt) noexcept
{
    const bool stopAtAnswer = reader == EcReader::ProcessData && awaited;
    bool filedAwaited = false;
    bool leftUnread = true;
    TimePoint readUpTo; // what came in before it has been read
    for (int packets = 0; packets < kMaxPacketsPerLook; ++packets)
    {
        const Reading reading = ReceivePacket(port, side, reader);
        if (!reading.read)
        {
            leftUnread = false;
            readUpTo = lookedAt;
            break;
        }
        filedAwaited = filedAwaited || (awaited && reading.filed == awaited);
        if (stopAtAnswer && filedAwaited)
        {
            readUpTo = reading.filed_sent_at; // whatever came in before the frame went out lies ahead of it
            break;
        }
    }
    if (side == EcSide::Primary || port.red_port != nullptr)
    {
        EcHandle& handle = HandleOf(SideOf(port, side), reader);
        const std::scoped_lock reading(handle.read_lock);
        handle.left_unread = leftUnread;
        handle.sent_since_look.store(false, std::memory_order_relaxed);
        if (reader == EcReader::ProcessData && handle.read_up_to.load(std::memory_order_relaxed) < readUpTo)
            handle.read_up_to.store(readUpTo, std::memory_order_relaxed);
    }
    return filedAwaited;
}

// Whether to look before sleeping: a packet may wait that the wait handle does not tell of, or the last look
// stopped at an answer with no frame sent since, so that the next answer of the same round may be here.
bool ShouldLookFirst(EcNicPort& port, EcSide side, EcReader reader) noexcept
{
    EcHandle& handle = HandleOf(SideOf(port, side), reader);
    const std::scoped_lock reading(handle.read_lock);
    const bool roundUnderWay = !handle.sent_since_look.load(std::memory_order_relaxed);
    return (handle.left_unread && (roundUnderWay || !platform::Capture::TellsOfEveryFrame())) ||
           handle.capture.Readable() == WaitHandle::None;
}

// The working counter of the stored answer, which is thereby taken, or kNoFrame.
int32_t Take(EcNicPort& port, uint8_t index, EcSide which) noexcept
{
    const std::scoped_lock lock(port.rx_lock);
    EcPortSide& side = SideOf(port, which);
    if (side.rx_state[index] != EcBufState::ReceivedEarly)
        return kNoFrame;
    side.rx_state[index] = EcBufState::Complete;

    // The header is as long as a working counter, so the length is also the offset of the last one.
    const ConstBytes answer = side.rx_buf[index];
    return LoadLe<uint16_t>(answer, LoadLe<uint16_t>(answer) & kLengthMask);
}

// Whether the answer to the index's frame comes in through the cycle's handle too: always, unless the system
// keeps from it what cannot answer the process data. Companions that come round a redundant ring pass.
bool ReachesCycle(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    if (!HandleOf(SideOf(port, side), EcReader::ProcessData).filtered || port.red_state)
        return true;
    return IsLogicalCommand(LoadLe<EcCommand>(port.tx_buf[index].View(), kFrameDatagrams + kDatagramCommand));
}

// Notes a frame about to go out with the index. Under rx_lock.
void NoteSent(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    EcIndexUse& use = port.use[index];
    ++use.unanswered;
    use.reaches_cycle = use.reaches_cycle || ReachesCycle(port, index, side);
    EcBufState& state = SideOf(port, side).rx_state[index];
    if (state != EcBufState::ReceivedEarly) // else an earlier try has been answered after all
        state = EcBufState::Sent;
}

// Comes before the send, because another thread may read the answer before the send returns.
void ExpectAnswer(EcNicPort& port, uint8_t index, EcSide side, EcReader reader) noexcept
{
    // What is here already cannot be the answer to a frame not yet sent, but can pass for it. The cycle reads
    // its own handle up to its answer anyway, and passes over all that is not for a frame awaited now, so it
    // empties the handle first only where an earlier answer with the same index may wait there.
    if (reader == EcReader::ProcessData)
    {
        const TimePoint now = Clock::now(); // before the send, and before the first read below
        const TimePoint readUpTo =
            HandleOf(SideOf(port, side), reader).read_up_to.load(std::memory_order_relaxed);
        {
            port.rx_lock.LockSoon(); // as for the cycle's index
            const std::scoped_lock lock(std::adopt_lock, port.rx_lock);
            EcIndexUse& use = port.use[index];
            use.sent_at = now;
            if (!ec_nic_may_be_answered_late(use, readUpTo))
                return NoteSent(port, index, side);
        }
        Drain(port, side, reader, now);
    }
    else
        Drain(port, side, reader, TimePoint()); // which keeps no account of what it has read
    const std::scoped_lock lock(port.rx_lock);
    NoteSent(port, index, side);
}

// Under rx_lock.
bool Arrived(EcNicPort& port, uint8_t index, std::initializer_list<EcSide> sides) noexcept
{
    return std::all_of(sides.begin(), sides.end(),
                       [&](EcSide side)
                       { return SideOf(port, side).rx_state[index] == EcBufState::ReceivedEarly; });
}

bool HasArrived(EcNicPort& port, uint8_t index, std::initializer_list<EcSide> sides) noexcept
{
    const std::scoped_lock lock(port.rx_lock);
    return Arrived(port, index, sides);
}

// Sleeps until a packet comes in, another thread files the answer, or the deadline passes.
void Block(EcNicPort& port, uint8_t index, std::initializer_list<EcSide> sides, EcReader reader,
           TimePoint deadline) noexcept
{
    WaitHandle readable = WaitHandle::None;
    {
        // Under one hold of the lock, so that no answer slips in between the look and the sleep.
        const std::scoped_lock lock(port.rx_lock);
        if (Arrived(port, index, sides))
            return;
        port.use[index].blocked = true;
        readable = HandleOf(SideOf(port, *sides.begin()), reader).capture.Readable();
    }
    if (readable == WaitHandle::None || sides.size() > 1)
        deadline = std::min(deadline, Clock::now() + kPollInterval);
    port.events->answered[index].WaitUntil(deadline, readable);

    const std::scoped_lock lock(port.rx_lock);
    port.use[index].blocked = false;
}

// Returns when each of the sides has an answer stored, or after a last look past the deadline.
void Await(EcNicPort& port, uint8_t index, std::initializer_list<EcSide> sides, const EcTimer& timer) noexcept
{
    const TimePoint deadline = ToTimePoint(timer.stop_time);
    const EcReader reader = OwnerOf(port, index);
    // Only the cycle's own handle brings its answer, which cannot be back the moment its frame has left. So
    // it neither spins nor looks before it sleeps, as long as the handle will wake it for what is there.
    const bool ownHandle = reader == EcReader::ProcessData;
    const Duration spin = ownHandle ? Duration::zero() : kSpinTime;
    bool look = !ownHandle || sides.size() > 1 || ShouldLookFirst(port, *sides.begin(), reader);
    const TimePoint start = Clock::now();
    for (TimePoint now = start;; now = Clock::now(), look = true)
    {
        // An answer that this thread has filed needs no second look: only the waiter takes it on.
        bool filed = false;
        if (look)
        {
            for (const EcSide side : sides)
                filed = Drain(port, side, reader, now, index);
        }
        if ((filed && sides.size() == 1) || HasArrived(port, index, sides) || now >= deadline)
            return;
        if (now - start >= spin)
            Block(port, index, sides, reader, deadline);
    }
}

// Makes the answer on the redundant side the one that the sender finds.
int32_t AdoptRedundant(EcNicPort& port, uint8_t index, int32_t wkc) noexcept
{
    const std::scoped_lock lock(port.rx_lock);
    port.side.rx_state[index] = EcBufState::Complete;
    port.side.rx_buf[index] = port.red_port->rx_buf[index];
    return wkc;
}

enum class Arrival
{
    Nothing,
    Frame,
    Companion
};

std::pair<Arrival, int32_t> TakeOnRing(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    const int32_t wkc = Take(port, index, side);
    if (wkc < 0)
        return {Arrival::Nothing, kNoFrame};
    if (SideOf(port, side).rx_source[index] == kSourceRedundant)
        return {Arrival::Companion, kNoFrame};
    return {Arrival::Frame, wkc};
}

// On a whole ring the frame and its companion each come in at the other end. On a broken one each comes back
// to where it left, and the frame has yet to visit the slaves beyond the break.
int32_t AwaitOnRing(EcNicPort& port, uint8_t index, const EcTimer& timer) noexcept
{
    Await(port, index, {EcSide::Primary, EcSide::Redundant}, timer);
    const auto [primary, primaryWkc] = TakeOnRing(port, index, EcSide::Primary);
    const auto [redundant, redundantWkc] = TakeOnRing(port, index, EcSide::Redundant);
    if (redundant == Arrival::Frame)
        return AdoptRedundant(port, index, redundantWkc);
    if (redundant == Arrival::Nothing || primary == Arrival::Companion)
        return primaryWkc;

    if (primary == Arrival::Frame)
    {
        EcFrame& frame = port.tx_buf[index];
        CopyBytes(Slice(Bytes(frame.buffer).first(frame.length), kFrameEcatHeader), port.side.rx_buf[index]);
    }
    ec_nic_send(port, index, EcSide::Redundant);
    Await(port, index, {EcSide::Redundant}, StartTimer(kTimeoutFrame));
    const auto [rest, wkc] = TakeOnRing(port, index, EcSide::Redundant);
    return rest == Arrival::Frame ? AdoptRedundant(port, index, wkc) : primaryWkc;
}

} // namespace

bool ec_nic_send(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    if (!IsUsable(port, index, side) || port.tx_buf[index].length == 0)
        return false;
    const EcReader reader = OwnerOf(port, index);
    ExpectAnswer(port, index, side, reader);
    EcHandle& handle = HandleOf(SideOf(port, side), reader);
    handle.sent_since_look.store(true, std::memory_order_relaxed);
    return handle.capture.Send(port.tx_buf[index].View());
}

bool ec_nic_send_redundant(EcNicPort& port, uint8_t index) noexcept
{
    if (!IsUsable(port, index, EcSide::Redundant))
        return ec_nic_send(port, index, EcSide::Primary);

    const EcReader reader = OwnerOf(port, index);
    ExpectAnswer(port, index, EcSide::Redundant, reader); // the primary frame comes in there
    const bool sent = ec_nic_send(port, index, EcSide::Primary);

    // Each sender fills a copy of its own, so that no lock is held across the send.
    EcFrameBuffer companion;
    const ConstBytes shape = port.red_frame.View();
    CopyBytes(Bytes(companion).first(shape.size()), shape);
    companion[kFrameDatagrams + kDatagramIndex] = index;
    HandleOf(*port.red_port, reader).capture.Send(ConstBytes(companion).first(shape.size()));
    return sent;
}

bool ec_nic_receive_packet(EcNicPort& port, EcSide side) noexcept
{
    return ReceivePacket(port, side, EcReader::Services).read;
}

int32_t ec_nic_read_frame(EcNicPort& port, uint8_t index, EcSide side) noexcept
{
    if (!IsUsable(port, index, side))
        return kNoFrame;
    const bool read =
        !HasArrived(port, index, {side}) && ReceivePacket(port, side, OwnerOf(port, index)).read;
    const int32_t wkc = Take(port, index, side);
    return wkc < 0 && read ? kOtherFrame : wkc;
}

int32_t ec_nic_wait_frame_timer(EcNicPort& port, uint8_t index, const EcTimer& timer) noexcept
{
    if (!IsUsable(port, index, EcSide::Primary))
        return kNoFrame;
    if (port.red_state)
        return AwaitOnRing(port, index, timer);
    Await(port, index, {EcSide::Primary}, timer);
    return Take(port, index, EcSide::Primary);
}

int32_t ec_nic_wait_frame(EcNicPort& port, uint8_t index, int32_t timeout) noexcept
{
    return ec_nic_wait_frame_timer(port, index, StartTimer(timeout));
}

int32_t ec_nic_send_confirm(EcNicPort& port, uint8_t index, int32_t timeout) noexcept
{
    if (!IsUsable(port, index, EcSide::Primary))
        return kNoFrame;

    const EcTimer timer = StartTimer(timeout);
    int32_t wkc = kNoFrame;
    do
    {
        // A frame that the adapter refuses is as good as lost.
        ec_nic_send_redundant(port, index);
        wkc = ec_nic_wait_frame(port, index, std::min(timeout, kTimeoutFrame));
    } while (wkc < 0 && !ec_os_timer_expired(timer));
    return wkc;
}

} // namespace ravo
