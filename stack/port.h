// The port: one Ethernet adapter, or two on a redundant ring, shared by every thread that talks to slaves.
//
// A sender takes one of sixteen indexes, builds its frame in that index's transmit buffer, sends it, waits,
// reads the answer from the index's receive buffer, and frees the index, whether an answer came or not.
// Whichever thread reads a frame from the adapter files it under its index and wakes that index's waiter.
//
// Each adapter is opened twice: once for the services and once for the process data. Every handle sees every
// frame that comes in, but for those that a capture filter keeps from the cycle's, and each keeps only the
// answers to frames sent through it, so that the cycle never waits while a service reads the adapter. No
// thread holds rx_lock across a system call, and no sender waits for another's send.
//
// Opening and closing must not overlap with other calls. On a closed port everything fails at once.
#pragma once

#include "platform/capture.h"
#include "platform/sync.h"
#include "stack/frame.h"
#include "stack/os.h"

#include <array>
#include <atomic>
#include <optional>

namespace ravo
{

constexpr size_t kFrameIndexes = 16;
constexpr size_t kCacheLineBytes = 64;
constexpr size_t kMaxReservedIndexes = kFrameIndexes - 1; // the services need one too

// In place of a working counter.
constexpr int32_t kNoFrame = -1;
constexpr int32_t kOtherFrame = -2;

enum class EcBufState
{
    Empty,
    Allocated,     // its sender is building the frame
    Sent,          // the only state in which an answer is taken
    ReceivedEarly, // the answer is stored, but its waiter has not seen it yet
    Complete
};

enum class EcSide
{
    Primary,
    Redundant
};

// The commands of the process data, LRD, LWR and LRW: the only ones let through to the cycle's handle.
constexpr bool IsLogicalCommand(EcCommand command) noexcept
{
    return command >= EcCommand::Lrd && command <= EcCommand::Lrw;
}

// Who sends and reads through a capture handle.
enum class EcReader
{
    Services,
    ProcessData
};
constexpr size_t kReaders = 2;

struct EcHandle
{
    platform::Capture capture;
    platform::Mutex read_lock; // one read at a time; the packet read is valid while it is held
    bool left_unread = false;  // the last look stopped before the end, under read_lock
    std::atomic<bool> sent_since_look = false; // a frame went out through it after its last look
    std::atomic<bool> filtered = false;        // the system keeps from it what cannot answer the process data

    // Every frame that came in before it has been read. Kept for the cycle's handle only, by the cycle.
    std::atomic<platform::TimePoint> read_up_to{};
};

// One adapter and the answers that came in through it.
struct EcPortSide
{
    std::array<EcHandle, kReaders> handles;
    std::array<EcFrameBuffer, kFrameIndexes> rx_buf{}; // from the EtherCAT header on
    std::array<EcBufState, kFrameIndexes> rx_state{};
    std::array<uint16_t, kFrameIndexes> rx_source{};
};

using EcRedPort = EcPortSide;

struct EcIndexUse
{
    bool by_service = false;          // held by a service, against the services' share of the indexes
    bool blocked = false;             // its waiter sleeps and must be woken
    uint32_t unanswered = 0;          // frames that were sent with it and may still come back
    platform::TimePoint abandoned_at; // when it was last freed with such a frame
    platform::TimePoint freed_at;     // when it was last freed at all
    platform::TimePoint sent_at;      // no later than its last frame of the process data went out
    bool fresh = false;               // see ec_nic_get_index
    platform::TimePoint fresh_abandoned_at;

    // The same two times, for a frame whose answer the cycle's handle takes in, and whether one went out
    // with it since it was last taken.
    platform::TimePoint abandoned_reaching_cycle_at;
    platform::TimePoint freed_reaching_cycle_at;
    bool reaches_cycle = false;
};

struct EcPortEvents
{
    std::array<platform::Event, kFrameIndexes> answered;
    platform::Event index_freed;
};

struct EcNicPort
{
    EcPortSide side;
    std::array<EcFrame, kFrameIndexes> tx_buf;

    EcRedPort* red_port = nullptr;
    std::atomic<bool> red_state = false; // the redundant side is open
    // Goes round the other way with every frame, with the frame's index in a sender's own copy. Set by the
    // opening alone.
    EcFrame red_frame;

    std::array<EcIndexUse, kFrameIndexes> use;
    // A bit for each index that the process data holds, so that a reader passes over another's answers
    // without rx_lock. Changed under rx_lock.
    std::atomic<uint16_t> process_data_indexes = 0;
    uint8_t last_index = 0;
    size_t reserved_indexes = 0;
    bool index_wanted = false;
    std::optional<EcPortEvents> events; // while open
    std::atomic<bool> is_open = false;  // that events are there, without rx_lock

    // The queue of services that want an index, which the cycle never takes, and the lock of the states and
    // uses of the indexes, never held across a system call. Each has a cache line of its own, so that the
    // services' turns at the first, one for each frame, do not take from the cycle the line of the second.
    alignas(kCacheLineBytes) platform::Mutex index_lock;
    alignas(kCacheLineBytes) platform::Mutex rx_lock;
};

extern EcNicPort& ec_default_port;
extern EcRedPort& ec_redundant_port;

// Opening the primary side closes what was open. The redundant side needs it open, and `red_port` set.
bool ec_nic_open(EcNicPort& port, const char* ifname, EcSide side) noexcept;
void ec_nic_close(EcNicPort& port) noexcept;
bool ec_nic_is_open(EcNicPort& port) noexcept;
void ec_nic_clear_buf_states(std::array<EcBufState, kFrameIndexes>& states) noexcept;

// A free index, waiting for one if need be. None on a closed port. A `fresh` one is for a read whose late
// twin would pass for new data: it gets no index with which such a read has gone unanswered lately.
std::optional<uint8_t> ec_nic_get_index(EcNicPort& port, bool fresh = false) noexcept;

// The process data never waits: it draws on indexes that ec_nic_get_index leaves to it.
void ec_nic_reserve_indexes(EcNicPort& port, size_t count) noexcept;
std::optional<uint8_t> ec_nic_get_reserved_index(EcNicPort& port) noexcept;

// Whether an answer to an earlier frame with the index may lie unread in the cycle's handle, or yet come in:
// one that went unanswered, or the twin of one that came just before the index was freed, later than what
// has been read of the handle rules out. What came in after the cycle last read its handle stays there until
// it reads again, however long it pauses. Under rx_lock.
bool ec_nic_may_be_answered_late(const EcIndexUse& use, platform::TimePoint readUpTo) noexcept;

// EcBufState::Empty frees the index, which its owner does exactly once.
void ec_nic_set_buf_state(EcNicPort& port, uint8_t index, EcBufState state) noexcept;

// False when the adapter refuses the frame. The redundant form also serves a port without redundancy.
bool ec_nic_send(EcNicPort& port, uint8_t index, EcSide side) noexcept;
bool ec_nic_send_redundant(EcNicPort& port, uint8_t index) noexcept;

// Reads one packet through the services' handle, if one waits, and files or drops it.
bool ec_nic_receive_packet(EcNicPort& port, EcSide side) noexcept;

// The rest return the working counter of the answer's last datagram, or kNoFrame.

// Reads at most one packet; kOtherFrame when that was not the answer.
int32_t ec_nic_read_frame(EcNicPort& port, uint8_t index, EcSide side) noexcept;

int32_t ec_nic_wait_frame_timer(EcNicPort& port, uint8_t index, const EcTimer& timer) noexcept;
int32_t ec_nic_wait_frame(EcNicPort& port, uint8_t index, int32_t timeout) noexcept;

// Sends the frame, and again every kTimeoutFrame, until it is answered or the time is up.
int32_t ec_nic_send_confirm(EcNicPort& port, uint8_t index, int32_t timeout) noexcept;

// Owns an index for a scope.
class HeldIndex
{
public:
    explicit HeldIndex(EcNicPort& port, bool fresh = false) noexcept
        : m_port(port), m_index(ec_nic_get_index(port, fresh))
    {
    }
    ~HeldIndex()
    {
        if (m_index)
            ec_nic_set_buf_state(m_port, *m_index, EcBufState::Empty);
    }
    HeldIndex(const HeldIndex&) = delete;
    HeldIndex& operator=(const HeldIndex&) = delete;

    explicit operator bool() const noexcept { return m_index.has_value(); }
    uint8_t operator*() const noexcept { return *m_index; }
    EcFrame& Frame() const noexcept { return m_port.tx_buf[*m_index]; }
    ConstBytes Answer() const noexcept { return m_port.side.rx_buf[*m_index]; }

private:
    EcNicPort& m_port;
    std::optional<uint8_t> m_index;
};

// ---- Default forms

inline bool ec_nic_open(const char* ifname, EcSide side) noexcept
{
    return ec_nic_open(ec_default_port, ifname, side);
}

inline void ec_nic_close() noexcept
{
    ec_nic_close(ec_default_port);
}

inline bool ec_nic_is_open() noexcept
{
    return ec_nic_is_open(ec_default_port);
}

inline std::optional<uint8_t> ec_nic_get_index() noexcept
{
    return ec_nic_get_index(ec_default_port);
}

inline void ec_nic_reserve_indexes(size_t count) noexcept
{
    ec_nic_reserve_indexes(ec_default_port, count);
}

inline std::optional<uint8_t> ec_nic_get_reserved_index() noexcept
{
    return ec_nic_get_reserved_index(ec_default_port);
}

inline void ec_nic_set_buf_state(uint8_t index, EcBufState state) noexcept
{
    ec_nic_set_buf_state(ec_default_port, index, state);
}

inline bool ec_nic_send(uint8_t index, EcSide side) noexcept
{
    return ec_nic_send(ec_default_port, index, side);
}

inline bool ec_nic_send_redundant(uint8_t index) noexcept
{
    return ec_nic_send_redundant(ec_default_port, index);
}

inline bool ec_nic_receive_packet(EcSide side) noexcept
{
    return ec_nic_receive_packet(ec_default_port, side);
}

inline int32_t ec_nic_read_frame(uint8_t index, EcSide side) noexcept
{
    return ec_nic_read_frame(ec_default_port, index, side);
}

inline int32_t ec_nic_wait_frame_timer(uint8_t index, const EcTimer& timer) noexcept
{
    return ec_nic_wait_frame_timer(ec_default_port, index, timer);
}

inline int32_t ec_nic_wait_frame(uint8_t index, int32_t timeout) noexcept
{
    return ec_nic_wait_frame(ec_default_port, index, timeout);
}

inline int32_t ec_nic_send_confirm(uint8_t index, int32_t timeout) noexcept
{
    return ec_nic_send_confirm(ec_default_port, index, timeout);
}

} // namespace ravo
