#include "platform/capture.h"

#include <array>
#include <pcap/pcap.h>

namespace ravo::platform
{
namespace
{

// With immediate delivery every slot of the kernel's ring is as long as the snapshot. One just above the
// longest Ethernet frame gives over five hundred slots in 1 MiB; the usual 64 KiB would overflow in one
// burst. The services and the cycle each open the adapter, and their two rings take what the usual 2 MiB of
// one did.
constexpr int kSnapshotLength = 1536;
constexpr int kRingBytes = 1 << 20;

} // namespace

pcap* Capture::OpenDevice(const char* device) noexcept
{
    std::array<char, PCAP_ERRBUF_SIZE> error{};
    pcap* handle = pcap_create(device, error.data());
    if (handle == nullptr)
        return nullptr;

    // These fail only on a handle that is active already.
    pcap_set_snaplen(handle, kSnapshotLength);
    pcap_set_buffer_size(handle, kRingBytes);
    pcap_set_promisc(handle, 1);
    pcap_set_immediate_mode(handle, 1);

    // A result above 0 from the activation is a mere warning.
    if (pcap_activate(handle) >= 0 && pcap_setdirection(handle, PCAP_D_IN) == 0 &&
        pcap_setnonblock(handle, 1, error.data()) == 0)
        return handle;
    pcap_close(handle);
    return nullptr;
}

bool Capture::TellsOfEveryFrame() noexcept
{
#ifdef __linux__
    return true; // each frame has a slot of its own in the kernel's ring until it is read
#else
    return false; // a BPF device hands over a buffer of frames at once
#endif
}

WaitHandle Capture::WaitHandleOf(pcap* handle) noexcept
{
    static_assert(static_cast<int>(WaitHandle::None) == -1, "libpcap's answer when it has no descriptor");
    return static_cast<WaitHandle>(pcap_get_selectable_fd(handle));
}

} // namespace ravo::platform
