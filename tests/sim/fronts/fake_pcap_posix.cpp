/*
 * Opens adapters in two steps: pcap_create only keeps the name, and pcap_activate opens it, so an
 * unknown name shows up only there. The settings are accepted and have no effect.
 */
#include "tests/sim/fronts/fake_pcap.h"

extern "C" {

pcap_t* pcap_create(const char* device, char*)
{
    return new pcap{device != nullptr ? device : ""};
}

int pcap_set_snaplen(pcap_t*, int)
{
    return 0;
}

int pcap_set_buffer_size(pcap_t*, int)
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

int pcap_get_selectable_fd(pcap_t* capture)
{
    return capture->handle.Descriptor();
}

} // extern "C"
