// The calls of the capture library that the platform layer makes, served by simulated adapters.
#pragma once

#include "tests/sim/capture_handle.h"

#include <pcap/pcap.h>

struct pcap
{
    std::string device;
    sim::CaptureHandle handle{};
    pcap_pkthdr header{};
};
