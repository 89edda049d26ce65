// The in-process front: network adapters as the faked capture library lists and opens them.
// An adapter exists as long as its object does, and they are listed in the order of their making.
#pragma once

#include "tests/sim/segment.h"

#include <functional>

namespace sim
{

class CaptureHandle;

class Adapter final : public Receiver
{
public:
    // Without a cable: frames go nowhere.
    explicit Adapter(std::string name);
    // The segment must outlive the adapter.
    Adapter(std::string name, Segment& segment, End end = End::Near);
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    void Plug(Segment& segment, End end = End::Near);
    void Unplug();

    const std::string& Name() const { return m_name; }
    // "Simulated adapter" at first. An empty one is listed as a null pointer.
    void SetDescription(std::string description);

    void FailOpens(bool fail = true);
    void FailSends(bool fail = true);
    void FailReads(bool fail = true);

    // Runs at the start of every send through the adapter, outside its lock, with the place of the handle
    // among those open on it, so that a test can hold a sender there. An empty one ends that.
    void OnSend(std::function<void(size_t handle)> hook);

    // Hands any bytes to the open handles, as a frame from the wire.
    void Deliver(View frame, Nanos delay = {}) override;

    size_t OpenHandles() const;
    size_t SendCount() const;
    // Of each open handle, in the order of their opening.
    std::vector<size_t> SendCountsByHandle() const;
    size_t ReadCount() const; // calls, also those that found nothing

private:
    friend class CaptureHandle;

    std::string m_name;
    std::string m_description = "Simulated adapter";
    Segment* m_segment = nullptr;
    End m_end = End::Near;
    std::vector<CaptureHandle*> m_handles;
    bool m_failOpens = false;
    bool m_failSends = false;
    bool m_failReads = false;
    std::function<void(size_t)> m_onSend;
    size_t m_sends = 0;
    size_t m_reads = 0;
};

// Over all adapters, also those that are gone.
size_t OpenHandles();

// Makes the listing of adapters fail with this text; an empty one ends that.
void FailAdapterList(std::string error);

} // namespace sim
