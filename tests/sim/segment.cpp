// Frames through the segment, their faults and their log.
#include "tests/sim/segment.h"

#include "tests/sim/firmware.h"

namespace sim
{
namespace
{

constexpr size_t kSourceAddressAt = 6;
constexpr uint8_t kLocallyAdministered = 0x02;
constexpr size_t kFlagsInDatagram = 7;
constexpr uint8_t kCirculating = 0x40;
// No frame can hold more datagrams than this, even if they were nothing but headers.
constexpr size_t kMostDatagrams = Frame::kMaxSize / Datagram::kHeaderSize;

} // namespace

Segment::Segment()
{
    m_current.request.bytes.reserve(Frame::kMaxSize);
    m_current.answer.bytes.reserve(Frame::kMaxSize);
    m_datagrams.reserve(kMostDatagrams);
    m_fate.copies.reserve(4);
}

Segment::Segment(std::initializer_list<Device> devices) : Segment(std::vector<Device>(devices)) {}

Segment::Segment(const std::vector<Device>& devices) : Segment()
{
    for (const Device& device : devices)
        Add(device);
}

void Segment::EnableWatchdogs(bool enabled)
{
    const auto lock = Lock();
    m_shared.watchdogs = enabled;
}

void Segment::Inject(Fault fault, Trigger trigger)
{
    const auto lock = Lock();
    m_faults.emplace_back(std::move(fault), std::move(trigger));
}

void Segment::ClearFaults()
{
    const auto lock = Lock();
    // FaultsStruck keeps its count.
    m_faults.clear();
}

size_t Segment::FaultsStruck() const
{
    const auto lock = Lock();
    return m_faultsStruck;
}

size_t Segment::FrameCount() const
{
    const auto lock = Lock();
    return m_frames;
}

size_t Segment::ProcessDataFrameCount() const
{
    const auto lock = Lock();
    return m_processDataFrames;
}

size_t Segment::MalformedFrameCount() const
{
    const auto lock = Lock();
    return m_malformedFrames;
}

void Segment::StartLog(FrameFilter filter)
{
    const auto lock = Lock();
    // No filter means every frame. Until the first call m_logFilter is empty, and Report logs
    // nothing.
    m_logFilter = filter ? std::move(filter) : [](const Frame&) { return true; };
    m_log.clear();
}

std::vector<Exchange> Segment::Log() const
{
    const auto lock = Lock();
    return m_log;
}

void Segment::OnFrame(std::function<void(const Exchange&)> hook)
{
    const auto lock = Lock();
    m_hook = hook ? std::make_shared<decltype(hook)>(std::move(hook)) : nullptr;
}

void Segment::Send(End end, View frame)
{
    const auto lock = Lock();
    // Has to come before a route is picked, since the routes may be out of date.
    if (m_shared.rewired)
        Rewire();

    Frame& request = m_current.request;
    request.bytes.assign(frame.begin(), frame.end());
    request.time = Now();
    ++m_frames;
    m_processDataFrames += IsProcessData(request) ? 1 : 0;

    const Route& route = m_routes[static_cast<size_t>(end)];
    // The fate starts as that of an undisturbed frame, and the faults then alter it in the order
    // they were injected. Several may strike the same frame, and each counts.
    m_fate.slavesReached = route.slaves.size();
    m_fate.answered = route.exit.has_value();
    m_fate.delay = {};
    m_fate.copies.clear();
    for (ArmedFault& fault : m_faults)
        m_faultsStruck += fault.Strike(request, m_fate) ? 1 : 0;

    // Pass comes first on purpose: when only the answer is lost, the slaves have still acted on
    // the frame. Reading the exit relies on no fault setting answered where the route has none.
    if (Pass(route) && m_fate.answered)
        Answer(*route.exit);
    else
        m_current.answer.bytes.clear();
    Report();
}

Frame Segment::Ask(View frame)
{
    // Held until the answer is copied, so that no other thread's frame replaces it. Send locks
    // again, so the lock must allow nesting.
    const auto lock = Lock();
    Send(End::Near, frame);
    return m_current.answer;
}

// Lets the slaves work on the frame. False when they destroy it.
bool Segment::Pass(const Route& route)
{
    Frame& frame = m_current.answer;
    frame = m_current.request;
    // Short frames are padded before parsing, so the slaves and the answer see the full minimum
    // size.
    frame.bytes.resize(std::max(frame.bytes.size(), Frame::kMinSize));
    frame.Parse(m_datagrams);
    if (m_datagrams.empty() || frame.bytes.size() > Frame::kMaxSize)
    {
        m_malformedFrames += frame.IsEtherCat() ? 1 : 0;
        return false;
    }

    // The mark keeps a frame from going round for ever between two closed ports.
    if (route.turnsAtClosedPort0)
    {
        uint8_t& flags = frame.bytes[m_datagrams.front().at + kFlagsInDatagram];
        // On the first pass the bit is clear and gets set; a frame that arrives with it set is
        // destroyed, without counting as malformed.
        if ((flags & kCirculating) != 0)
            return false;
        flags |= kCirculating;
    }

    // A fault may lower slavesReached, and the slaves behind that point never see the frame. It
    // must not exceed the length of the route.
    for (Slave* slave : std::span(route.slaves).first(m_fate.slavesReached))
        slave->m_firmware->Process(frame, m_datagrams);
    for (const Datagram& datagram : m_datagrams)
        frame.Update(datagram);
    // Shows that the frame went through slaves: a first byte of 0x00 comes back as 0x02. On an
    // empty segment the address stays as sent.
    if (!route.slaves.empty())
        frame.bytes[kSourceAddressAt] |= kLocallyAdministered;
    return true;
}

void Segment::Answer(End exit)
{
    Frame& answer = m_current.answer;
    // Comes after the slaves' work, so changes made here reach the master but not the slaves.
    for (ArmedFault& fault : m_faults)
        fault.Finish(answer.bytes);
    answer.time += m_fate.delay;

    Receiver* receiver = m_receivers[static_cast<size_t>(exit)];
    // With nothing plugged in, the answer is still logged and given to the hook.
    if (receiver == nullptr)
        return;
    receiver->Deliver(answer.bytes, m_fate.delay);
    // Each copy counts from the delayed answer: a delay of 2 ms and a copy at 3 ms arrive after 2
    // and 5 ms.
    for (const Nanos later : m_fate.copies)
        receiver->Deliver(answer.bytes, m_fate.delay + later);
}

void Segment::Report()
{
    if (m_logFilter && m_logFilter(m_current.request))
        m_log.push_back(m_current);
    // The hook runs under the lock that Send holds, and gets a reference to storage that the next
    // frame overwrites.
    if (const auto hook = m_hook)
        (*hook)(m_current);
}

} // namespace sim
