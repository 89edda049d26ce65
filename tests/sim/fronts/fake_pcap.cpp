// The calls of the capture library that the platform layer makes, served by simulated adapters.
#include "tests/sim/capture_handle.h"

#include <cstdio>
#include <cstring>

#include <pcap/pcap.h>

struct pcap
{
    std::string device;
    sim::CaptureHandle handle{};
    pcap_pkthdr header{};
};

namespace
{

char* CopyOrNull(const std::string& text)
{
    return text.empty() ? nullptr : std::strcpy(new char[text.size() + 1], text.c_str());
}

} // namespace

extern "C" {

int pcap_findalldevs(pcap_if_t** first, char* errorText)
{
    std::string error;
    const auto names = sim::CaptureHandle::List(error);
    *first = nullptr;
    if (!error.empty())
    {
        std::snprintf(errorText, PCAP_ERRBUF_SIZE, "%s", error.c_str());
        return PCAP_ERROR;
    }
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        *first = new pcap_if_t{*first, CopyOrNull(name->device), CopyOrNull(name->description), nullptr, 0};
    return 0;
}

void pcap_freealldevs(pcap_if_t* device)
{
    while (device != nullptr)
    {
        delete[] device->name;
        delete[] device->description;
        delete std::exchange(device, device->next);
    }
}

pcap_t* pcap_create(const char* device, char*)
{
    return new pcap{device != nullptr ? device : ""};
}

int pcap_set_snaplen(pcap_t*, int)
{
    return 0;
}

int pcap_set_promisc(pcap_t*, int)
{
    return 0;
}

int pcap_set_immediate_mode(pcap_t*, int)
{
    return 0;
}

int pcap_activate(pcap_t* capture)
{
    return capture->handle.Open(capture->device) ? 0 : PCAP_ERROR_NO_SUCH_DEVICE;
}

int pcap_setdirection(pcap_t*, pcap_direction_t)
{
    return 0;
}

int pcap_setnonblock(pcap_t*, int, char*)
{
    return 0;
}

int pcap_datalink(pcap_t*)
{
    return DLT_EN10MB;
}

void pcap_close(pcap_t* capture)
{
    delete capture;
}

int pcap_sendpacket(pcap_t* capture, const u_char* frame, int size)
{
    return capture->handle.Send({frame, static_cast<size_t>(size)}) ? 0 : PCAP_ERROR;
}

int pcap_next_ex(pcap_t* capture, pcap_pkthdr** header, const u_char** data)
{
    const sim::Frame* frame = nullptr;
    if (!capture->handle.Receive(frame))
        return PCAP_ERROR;
    if (frame == nullptr)
        return 0;
    capture->header.caplen = capture->header.len = static_cast<bpf_u_int32>(frame->bytes.size());
    *header = &capture->header;
    *data = frame->bytes.data();
    return 1;
}

int pcap_get_selectable_fd(pcap_t* capture)
{
    return capture->handle.Descriptor();
}

} // extern "C"
