// Adapters and the handles that are open on them.
#include "tests/sim/adapter.h"

#include "tests/sim/capture_handle.h"

#include <algorithm>
#include <atomic>

namespace sim
{
namespace
{

constexpr size_t kMostHandles = 64;
constexpr int kFirstDescriptor = 10'000;
constexpr size_t kMostWaitingFrames = 1024; // then a real buffer overflows too
// Like the kernel's ring, a handle has room for all of them from the start, also when nobody reads it.
constexpr size_t kSpareFrames = kMostWaitingFrames + 1;
constexpr size_t kEthernetHeaderSize = 14;

// The adapters that exist, in the order of their making, and the error that List reports. Used
// under Lock.
struct Computer
{
    std::vector<Adapter*> adapters;
    std::string listError;
};

// A null entry is a free slot. Changed only under Lock, and a handle's slot is also its index in
// g_arrivals.
std::array<CaptureHandle*, kMostHandles> g_handles{};
// When the first waiting frame of each slot is due, kept apart as atomics so that NextArrival
// needs no lock.
std::array<std::atomic<Nanos::rep>, kMostHandles> g_arrivals{};

// Never destroyed: a master's threads may run on while the process exits.
Computer& TheComputer()
{
    static auto& computer = *new Computer;
    return computer;
}

} // namespace

Adapter::Adapter(std::string name) : m_name(std::move(name))
{
    const auto lock = Lock();
    TheComputer().adapters.push_back(this);
}

Adapter::Adapter(std::string name, Segment& segment, End end) : Adapter(std::move(name))
{
    Plug(segment, end);
}

// Handles may outlive their adapter. Their pointer is cleared, after which Send and Receive return
// false. Unplug takes the lock a second time, so it has to be recursive.
Adapter::~Adapter()
{
    const auto lock = Lock();
    Unplug();
    std::erase(TheComputer().adapters, this);
    for (CaptureHandle* handle : m_handles)
        handle->m_adapter = nullptr;
}

void Adapter::Plug(Segment& segment, End end)
{
    const auto lock = Lock();
    // Must come before m_end changes, since Unplug uses the old end to detach from the old
    // segment.
    Unplug();
    m_segment = &segment;
    m_end = end;
    segment.Attach(end, this);
}

void Adapter::Unplug()
{
    const auto lock = Lock();
    if (m_segment != nullptr)
        std::exchange(m_segment, nullptr)->Attach(m_end, nullptr);
}

void Adapter::SetDescription(std::string description)
{
    const auto lock = Lock();
    m_description = std::move(description);
}

void Adapter::FailOpens(bool fail)
{
    const auto lock = Lock();
    m_failOpens = fail;
}

void Adapter::FailSends(bool fail)
{
    const auto lock = Lock();
    m_failSends = fail;
}

void Adapter::FailReads(bool fail)
{
    const auto lock = Lock();
    m_failReads = fail;
}

void Adapter::OnSend(std::function<void(size_t handle)> hook)
{
    const auto lock = Lock();
    m_onSend = std::move(hook);
}

void Adapter::Deliver(View frame, Nanos delay)
{
    const auto lock = Lock();
    for (CaptureHandle* handle : m_handles)
        handle->Queue(frame, Now() + delay);
}

size_t Adapter::OpenHandles() const
{
    const auto lock = Lock();
    return m_handles.size();
}

size_t Adapter::SendCount() const
{
    const auto lock = Lock();
    return m_sends;
}

std::vector<size_t> Adapter::SendCountsByHandle() const
{
    const auto lock = Lock();
    std::vector<size_t> counts;
    for (const CaptureHandle* handle : m_handles)
        counts.push_back(handle->m_sends);
    return counts;
}

size_t Adapter::ReadCount() const
{
    const auto lock = Lock();
    return m_reads;
}

size_t OpenHandles()
{
    const auto lock = Lock();
    // Counts the taken slots: with 62 of the 64 null, 2 are open.
    return kMostHandles - std::count(g_handles.begin(), g_handles.end(), nullptr);
}

void FailAdapterList(std::string error)
{
    const auto lock = Lock();
    TheComputer().listError = std::move(error);
}

std::vector<CaptureHandle::Name> CaptureHandle::List(std::string& error)
{
    const auto lock = Lock();
    error = TheComputer().listError;
    std::vector<Name> names;
    for (const Adapter* adapter : TheComputer().adapters)
        names.push_back({adapter->m_name, adapter->m_description});
    return names;
}

Nanos CaptureHandle::NextArrival(int descriptor)
{
    // A descriptor below the first one wraps to a huge number, so a single comparison turns away
    // both sides.
    const auto slot = static_cast<size_t>(descriptor - kFirstDescriptor);
    return slot < kMostHandles ? Nanos(g_arrivals[slot].load(std::memory_order_relaxed)) : Nanos::max();
}

CaptureHandle::~CaptureHandle()
{
    const auto lock = Lock();
    if (m_adapter != nullptr)
        std::erase(m_adapter->m_handles, this);
    // A handle that was never opened has no slot to announce or free.
    if (!m_slot)
        return;
    // Emptied first, so that Announce leaves "nothing due" in the slot rather than an old time.
    m_waiting.clear();
    Announce();
    g_handles[*m_slot] = nullptr;
}

bool CaptureHandle::Open(std::string_view name)
{
    const auto lock = Lock();
    const auto& adapters = TheComputer().adapters;
    const auto named = std::find_if(adapters.begin(), adapters.end(),
                                    [&](const Adapter* adapter) { return adapter->m_name == name; });
    const auto slot = std::find(g_handles.begin(), g_handles.end(), nullptr);
    // Everything that can be refused is checked before anything changes, so a failed Open leaves
    // the handle as it was. Of adapters with the same name, the first made is taken.
    if (named == adapters.end() || (*named)->m_failOpens || slot == g_handles.end())
        return false;

    *slot = this;
    m_slot = slot - g_handles.begin();
    m_adapter = *named;
    m_adapter->m_handles.push_back(this);
    // 1,024 frames may wait while one more is with the reader, hence 1,025. Reopening only tops
    // the list up.
    while (m_spare.size() < kSpareFrames)
        m_spare.emplace_back().bytes.reserve(Frame::kMaxSize);
    // Replaces the slot's initial zero, which would read as a frame long due.
    Announce();
    return true;
}

bool CaptureHandle::Send(View frame)
{
    std::function<void(size_t)> hook;
    size_t place = 0;
    {
        const auto lock = Lock();
        if (m_adapter != nullptr && m_adapter->m_onSend)
        {
            // The hook is copied under the lock and run without it, so it may block while other
            // threads use the adapter.
            hook = m_adapter->m_onSend;
            place = std::ranges::find(m_adapter->m_handles, this) - m_adapter->m_handles.begin();
        }
    }
    if (hook)
        hook(place);

    const auto lock = Lock();
    // Checked again, since the adapter may have gone while the hook ran.
    if (m_adapter == nullptr)
        return false;
    // Counted before the checks, so sends that fail count too.
    ++m_adapter->m_sends;
    ++m_sends;
    if (m_adapter->m_failSends || frame.size() < kEthernetHeaderSize || frame.size() > Frame::kMaxSize)
        return false;
    // Without a segment the frame is lost, yet the send succeeds, as with a pulled cable.
    if (m_adapter->m_segment != nullptr)
        m_adapter->m_segment->Send(m_adapter->m_end, frame);
    return true;
}

// False means failure. True with a null frame means that nothing is due yet. A returned frame
// stays valid until the next call on this handle, which takes it back.
bool CaptureHandle::Receive(const Frame*& frame)
{
    const auto lock = Lock();
    frame = nullptr;
    // Splicing moves list nodes without copying bytes, so the buffers go round from spare to
    // waiting to read and back.
    m_spare.splice(m_spare.begin(), m_read);
    if (m_adapter == nullptr)
        return false;
    ++m_adapter->m_reads;
    if (m_adapter->m_failReads)
        return false;

    // Queue keeps the list sorted by time, so if the front is not due, nothing is.
    if (!m_waiting.empty() && m_waiting.front().time <= Now())
    {
        m_read.splice(m_read.begin(), m_waiting, m_waiting.begin());
        frame = &m_read.front();
        Announce();
    }
    return true;
}

int CaptureHandle::Descriptor() const
{
    // Slot 2 gives 10,002 in virtual time. In real time, or without a slot, there is no
    // descriptor.
    return m_slot && IsTimeVirtual() ? kFirstDescriptor + static_cast<int>(*m_slot) : -1;
}

// The caller must hold the lock, as Deliver does.
void CaptureHandle::Queue(View frame, Nanos due)
{
    // When full, the new frame is dropped and the waiting ones stay.
    if (m_waiting.size() == kMostWaitingFrames)
        return;
    if (m_spare.empty())
        m_spare.emplace_back().bytes.reserve(Frame::kMaxSize);
    m_spare.front().bytes.assign(frame.begin(), frame.end());
    m_spare.front().time = due;

    // Finds the first strictly later frame, so equal times keep their order: a frame due at 5 goes
    // between 5 and 9 in 3, 5, 9.
    const auto later = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [&](const Frame& waiting) { return waiting.time > due; });
    m_waiting.splice(later, m_spare, m_spare.begin());
    Announce();
}

// Must follow each change to the front of m_waiting, and needs a slot.
void CaptureHandle::Announce() const
{
    const Nanos next = m_waiting.empty() ? Nanos::max() : m_waiting.front().time;
    g_arrivals[*m_slot].store(next.count(), std::memory_order_relaxed);
}

} // namespace sim
