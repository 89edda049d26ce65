#include "bench/floor.h"

#include "bench/probe.h"
#include "state/net_block.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <pcap/pcap.h>

namespace ravo::bench
{
namespace
{

void Exchange(pcap* handle, const Probe::Frames& frames)
{
    for (const std::vector<uint8_t>& frame : frames)
        pcap_sendpacket(handle, frame.data(), static_cast<int>(frame.size()));

    pcap_pkthdr* header = nullptr;
    const u_char* answer = nullptr;
    for (size_t i = 0; i < frames.size(); ++i)
        pcap_next_ex(handle, &header, &answer);
}

void ReplaceCycle(size_t beats, Samples& samples)
{
    const Probe::Frames frames = g_cycle.LastFrames();
    pcap* handle = g_cycle.Handle();
    std::array<char, PCAP_ERRBUF_SIZE> error{};

    // A blocking read makes the fewest system calls.
    pcap_setnonblock(handle, 0, error.data());
    g_cycle.Replace(beats, samples, [&] { Exchange(handle, frames); });
    pcap_setnonblock(handle, 1, error.data());
}

} // namespace

void RunBareCycle(size_t beats, Samples& samples)
{
    // The mirror's thread does the waiting, and so makes no passes.
    g_mirror.Borrow([&] { g_cycle.Borrow([&] { ReplaceCycle(beats, samples); }); });
}

void RunWholeCopy(size_t beats, Samples& samples)
{
    const std::vector<uint8_t> from(sizeof(NetBlock), 1);
    std::vector<uint8_t> to(from.size());
    const auto copy = [&] { benchmark::DoNotOptimize(std::memcpy(to.data(), from.data(), from.size())); };
    g_mirror.Borrow([&] { g_mirror.Replace(beats, samples, copy); });
}

} // namespace ravo::bench
