#include "platform/capture.h"

#include <array>
#include <memory>
#include <pcap/pcap.h>
#include <utility>

namespace ravo::platform
{

bool ListAdapters(std::vector<AdapterName>& adapters, std::string& error)
{
    adapters.clear();
    std::array<char, PCAP_ERRBUF_SIZE> text{};
    pcap_if_t* first = nullptr;
    if (pcap_findalldevs(&first, text.data()) != 0)
    {
        error = text.data();
        return false;
    }

    const std::unique_ptr<pcap_if_t, decltype(&pcap_freealldevs)> list(first, pcap_freealldevs);
    const auto orEmpty = [](const char* field) { return field != nullptr ? field : ""; };
    for (const pcap_if_t* device = first; device != nullptr; device = device->next)
        adapters.push_back({orEmpty(device->name), orEmpty(device->description)});
    return true;
}

bool Capture::Open(const char* device) noexcept
{
    Close();
    m_handle = OpenDevice(device);
    if (IsOpen() && pcap_datalink(m_handle) != DLT_EN10MB)
        Close();
    return IsOpen();
}

void Capture::Close() noexcept
{
    if (IsOpen())
        pcap_close(std::exchange(m_handle, nullptr));
    m_inError.store(false, std::memory_order_relaxed);
}

bool Capture::Send(std::span<const uint8_t> frame) noexcept
{
    return IsOpen() && pcap_sendpacket(m_handle, frame.data(), static_cast<int>(frame.size())) == 0;
}

bool Capture::KeepOnly(const char* expression) noexcept
{
    bpf_program program{};
    if (!IsOpen() || pcap_compile(m_handle, &program, expression, 1, PCAP_NETMASK_UNKNOWN) != 0)
        return false;
    const bool kept = pcap_setfilter(m_handle, &program) == 0;
    pcap_freecode(&program);
    return kept;
}

std::span<const uint8_t> Capture::Receive() noexcept
{
    if (!IsOpen())
        return {};
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int result = pcap_next_ex(m_handle, &header, &data);
    m_inError.store(result < 0, std::memory_order_relaxed);
    if (result <= 0)
        return {};
    return {data, header->caplen};
}

WaitHandle Capture::Readable() const noexcept
{
    if (!IsOpen() || m_inError.load(std::memory_order_relaxed))
        return WaitHandle::None;
    return WaitHandleOf(m_handle);
}

} // namespace ravo::platform
