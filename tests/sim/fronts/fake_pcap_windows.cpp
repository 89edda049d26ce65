/*
 * Opens a simulated adapter in one call; the unique_ptr frees the object when that fails.
 */
#include "tests/sim/fronts/fake_pcap.h"

extern "C" {

pcap_t* pcap_open(const char* device, int, int, int, pcap_rmtauth*, char*)
{
    auto capture = std::make_unique<pcap>();
    return device != nullptr && capture->handle.Open(device) ? capture.release() : nullptr;
}

HANDLE pcap_getevent(pcap_t*)
{
    return nullptr;
}

} // extern "C"
