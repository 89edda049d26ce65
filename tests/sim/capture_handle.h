// An opened adapter, with the frames that wait to be read from it.
#pragma once

#include "tests/sim/adapter.h"

namespace sim
{

class CaptureHandle
{
public:
    struct Name
    {
        std::string device;
        std::string description;
    };

    // The adapters, or the text of the failure.
    static std::vector<Name> List(std::string& error);

    // When a frame can be read from the handle with this descriptor; Nanos::max() while none is on its way.
    // Takes no lock, so that the scheduler which asks orders no threads in the eyes of ThreadSanitizer.
    static Nanos NextArrival(int descriptor);

    CaptureHandle() = default;
    ~CaptureHandle();
    CaptureHandle(const CaptureHandle&) = delete;
    CaptureHandle& operator=(const CaptureHandle&) = delete;

    bool Open(std::string_view name);
    bool Send(View frame);
    // False in error. The frame is null when none waits, and else valid until the next call.
    bool Receive(const Frame*& frame);
    // -1 in real time, where nothing could wait for it.
    int Descriptor() const;

private:
    friend class Adapter;

    void Queue(View frame, Nanos due);
    void Announce() const;

    Adapter* m_adapter = nullptr;
    std::optional<size_t> m_slot;
    size_t m_sends = 0;
    // Frames move between these lists with their storage.
    std::list<Frame> m_waiting;
    std::list<Frame> m_read;
    std::list<Frame> m_spare;
};

} // namespace sim
