/*
 * Answers the capture library's calls from simulated adapters. pcap_findalldevs builds a linked
 * list that pcap_freealldevs must release; sending and receiving go through the handle inside the
 * pcap object, which pcap_close deletes.
 */
#include "tests/sim/fronts/fake_pcap.h"

#include <cstdio>
#include <cstring>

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
    // Each entry is put before the last, so going backwards keeps the order of the names: for A, B
    // it makes B, then A pointing to B.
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
        // Steps on before the delete, as next lies in the entry that goes away.
        delete std::exchange(device, device->next);
    }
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
    // No frame is no error: the caller gets 0 and may ask again.
    if (frame == nullptr)
        return 0;
    // The header lives in the capture object, so the next frame overwrites it.
    capture->header.caplen = capture->header.len = static_cast<bpf_u_int32>(frame->bytes.size());
    *header = &capture->header;
    *data = frame->bytes.data();
    return 1;
}

// No filter compiler here: a handle keeps every frame, as a real one does whose filter was refused.
int pcap_compile(pcap_t*, bpf_program*, const char*, int, bpf_u_int32)
{
    return PCAP_ERROR;
}

int pcap_setfilter(pcap_t*, bpf_program*)
{
    return PCAP_ERROR;
}

void pcap_freecode(bpf_program*) {}

} // extern "C"
