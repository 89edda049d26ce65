/*
 * Copies what the capture library lists into fixed-size records, and turns a failed listing or
 * lack of memory into an empty list.
 */
#include "stack/adapters.h"

#include "platform/capture.h"

#include <cstdio>
#include <new>

namespace ravo
{

static_assert(sizeof(NetAdapterInfo) == 260);

std::vector<NetAdapterInfo> ec_adapter_list_build() noexcept
try
{
    std::vector<platform::AdapterName> adapters;
    std::string error;
    if (!platform::ListAdapters(adapters, error))
    {
        std::fprintf(stderr, "Error in pcap_findalldevs_ex: %s\n", error.c_str());
        return {};
    }

    std::vector<NetAdapterInfo> list;
    for (const platform::AdapterName& adapter : adapters)
    {
        NetAdapterInfo& info = list.emplace_back();
        // string::copy writes no terminator, so the limit leaves the last byte as emplace_back
        // initialised it.
        adapter.device.copy(info.name, sizeof info.name - 1);
        adapter.description.copy(info.description, sizeof info.description - 1);
    }
    return list;
}
catch (const std::bad_alloc&)
{
    return {};
}

} // namespace ravo
