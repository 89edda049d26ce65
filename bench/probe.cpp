#include "bench/probe.h"

#include <array>
#include <dlfcn.h>
#include <pcap/pcap.h>
#include <pthread.h>
#include <string_view>
#include <utility>

namespace ravo::bench
{
namespace
{

thread_local size_t g_framesSent = 0;

Nanos ToNanos(const timespec& time)
{
    return std::chrono::seconds(time.tv_sec) + Nanos(time.tv_nsec);
}

void SleepUntil(Nanos due)
{
    const timespec time{due.count() / std::nano::den, due.count() % std::nano::den};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr);
}

Probe* FindProbe()
{
    std::array<char, 16> text{};
    pthread_getname_np(pthread_self(), text.data(), text.size());
    const std::string_view name = text.data();
    return name == "ravo-timer" ? &g_cycle : name == "ravo-mirror" ? &g_mirror : nullptr;
}

Probe* ProbeOfThisThread()
{
    thread_local Probe* const probe = FindProbe();
    return probe;
}

template <class Function>
Function* Next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Gathers so many beats and the one to count from. The beat before that may be out of step, and is left out.
class Turn
{
public:
    Turn(size_t beats, Samples& samples) : m_wanted(beats + 2), m_samples(samples)
    {
        m_beats.reserve(m_wanted);
    }

    // True when it was the last.
    bool Add(const Beat& beat)
    {
        m_beats.push_back(beat);
        if (m_beats.size() == 1)
            m_startCpu = Now(CLOCK_PROCESS_CPUTIME_ID);
        if (m_beats.size() < m_wanted)
            return false;
        const Nanos cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - m_startCpu;
        m_samples.AddTurn(std::span(m_beats).subspan(1), cpu, beat.done - m_beats.front().done);
        return true;
    }

private:
    const size_t m_wanted;
    Samples& m_samples;
    std::vector<Beat> m_beats;
    Nanos m_startCpu{};
};

} // namespace

Probe g_cycle;
Probe g_mirror;

Nanos Now(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return ToNanos(time);
}

size_t FramesSent()
{
    return g_framesSent;
}

void Probe::Request(const Step& step)
{
    const std::future<void> finished = m_finished.get_future();
    m_step = &step;
    finished.wait();
}

void Probe::Borrow(const Work& work)
{
    Request(
        [&]
        {
            work();
            return true;
        });
}

void Probe::Watch(size_t beats, Samples& samples)
{
    Turn turn(beats, samples);
    Request([&] { return turn.Add(m_beat); });
}

void Probe::Replace(size_t beats, Samples& samples, const Work& work)
{
    Turn turn(beats, samples);
    Nanos due = m_beat.due;
    do
    {
        due += ((Now() - due) / kPeriod + 1) * kPeriod;
        SleepUntil(due);
        work();
        m_beat.done = Now();
    } while (!turn.Add(m_beat));
}

void Probe::BeforeSleep()
{
    m_beat.done = Now();

    // Taken away meanwhile, since a floor sleeps inside its step.
    const Step* step = m_step.exchange(nullptr);
    if (step == nullptr)
        return;
    if ((*step)())
        std::exchange(m_finished, {}).set_value();
    else
        m_step = step;
}

void Probe::AfterSleep(Nanos due)
{
    m_frameCount = 0;
    m_beat.due = due;
    m_beat.woke = Now();
}

void Probe::BeforeSend(pcap* handle, std::span<const uint8_t> frame)
{
    if (m_frameCount == 0)
        m_beat.sent = Now();
    if (m_frameCount == m_frames.size())
        m_frames.emplace_back();
    m_frames[m_frameCount++].assign(frame.begin(), frame.end());
    m_handle = handle;
}

} // namespace ravo::bench

using namespace ravo::bench;

#pragma GCC visibility push(default)

int clock_nanosleep(clockid_t clock, int flags, const timespec* time, timespec* left)
{
    static const auto real = Next<decltype(clock_nanosleep)>("clock_nanosleep");
    Probe* probe = ProbeOfThisThread();
    if (probe == nullptr)
        return real(clock, flags, time, left);

    probe->BeforeSleep();
    const int error = real(clock, flags, time, left);
    probe->AfterSleep(ToNanos(*time));
    return error;
}

int pcap_sendpacket(pcap_t* handle, const u_char* frame, int size)
{
    static const auto real = Next<decltype(pcap_sendpacket)>("pcap_sendpacket");
    ++g_framesSent;
    if (Probe* probe = ProbeOfThisThread())
        probe->BeforeSend(handle, {frame, static_cast<size_t>(size)});
    return real(handle, frame, size);
}

#pragma GCC visibility pop
