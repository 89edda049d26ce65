#include "platform/capture.h"

#include <array>
#include <pcap/pcap.h>

namespace ravo::platform
{
namespace
{

constexpr int kSnapshotLength = 65536;
constexpr int kOpenFlags =
    PCAP_OPENFLAG_PROMISCUOUS | PCAP_OPENFLAG_NOCAPTURE_LOCAL | PCAP_OPENFLAG_MAX_RESPONSIVENESS;
constexpr int kReadAtOnce = -1;

bool RunsUnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

pcap* Capture::OpenDevice(const char* device) noexcept
{
    std::array<char, PCAP_ERRBUF_SIZE> error{};
    return pcap_open(device, kSnapshotLength, kOpenFlags, kReadAtOnce, nullptr, error.data());
}

bool Capture::TellsOfEveryFrame() noexcept
{
    return false; // the driver hands over a buffer of frames at once, and its event tells of the next one
}

WaitHandle Capture::WaitHandleOf(pcap* handle) noexcept
{
    // Wine's own capture library has no event, and ends the process that asks for it.
    static const bool underWine = RunsUnderWine();
    const HANDLE event = underWine ? nullptr : pcap_getevent(handle);
    if (event == nullptr || event == INVALID_HANDLE_VALUE)
        return WaitHandle::None;
    return static_cast<WaitHandle>(reinterpret_cast<intptr_t>(event));
}

} // namespace ravo::platform
