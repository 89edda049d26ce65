// Watches the shipped library from outside. This program defines clock_nanosleep and pcap_sendpacket, so it
// sees the library's cycle and mirror wake, send and go back to sleep.
//
// It can also borrow either thread while that is about to sleep. A floor that runs there has the library's
// priority, processor and capture handle, and is timed by the same code.
#pragma once

#include "bench/samples.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <future>

struct pcap;

namespace ravo::bench
{

Nanos Now(clockid_t clock = CLOCK_MONOTONIC);

// By the calling thread, so far.
size_t FramesSent();

// One of the library's periodic threads. Each request returns when the thread has carried it out.
class Probe
{
public:
    using Work = std::function<void()>;
    using Frames = std::vector<std::vector<uint8_t>>;

    // Runs `work` on the thread, between two of its beats.
    void Borrow(const Work& work);

    // A turn of the library: its next so many beats.
    void Watch(size_t beats, Samples& samples);

    // A turn of a floor: so many beats of `work` in place of the library's. For a borrowed thread.
    void Replace(size_t beats, Samples& samples, const Work& work);

    // What the last beat sent, and where. For a borrowed thread.
    Frames LastFrames() const { return {m_frames.begin(), m_frames.begin() + m_frameCount}; }
    pcap* Handle() const { return m_handle; }

    // What the thread is seen to do.
    void BeforeSleep();
    void AfterSleep(Nanos due);
    void BeforeSend(pcap* handle, std::span<const uint8_t> frame);

private:
    // A step is run before each sleep until it gives true.
    using Step = std::function<bool()>;
    void Request(const Step& step);

    std::atomic<const Step*> m_step = nullptr;
    std::promise<void> m_finished;

    Beat m_beat{};
    Frames m_frames; // never shrinks, so that noting a frame allocates nothing
    size_t m_frameCount = 0;
    pcap* m_handle = nullptr;
};

extern Probe g_cycle;
extern Probe g_mirror;

} // namespace ravo::bench
