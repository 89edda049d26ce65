#include "engine/bring_up.h"

#include "engine/cycle.h"
#include "engine/network.h"
#include "engine/setup_hooks.h"
#include "engine/watch.h"
#include "io/io_maps.h"
#include "motion/motion_task.h"
#include "stack/adapters.h"
#include "stack/al_state.h"
#include "stack/config.h"
#include "stack/dc.h"
#include "stack/mapping.h"
#include "stack/process_data.h"
#include "state/checks.h"
#include "state/image.h"

#include <cstdio>

namespace ravo
{
namespace
{

constexpr int kMeasuringTries = 20;

void PrintAdapter(const NetAdapterInfo& adapter)
{
    std::printf("Description : %s\nDevice to use for wpcap: %s\n", adapter.description, adapter.name);
}

bool OpenAdapter(int32_t netId)
{
    NetAdapterInfo adapter{};
    if (ecGn_GetNetAdapterInfo(netId, &adapter, nullptr) == 0 || adapter.name[0] == '\0')
        return false;

    PrintAdapter(adapter);
    if (!ec_init(adapter.name))
    {
        std::printf("No socket connection on %s\nExcecute as root\n", adapter.name);
        return false;
    }
    std::printf("ec_init on %s succeeded.\n", adapter.name);
    return true;
}

// The IO map too, or the outputs of the last network would go to this one.
void Forget(NetBlock& block)
{
    const Mirror::Pause pause(theApp.m_mirror);
    theApp.m_mirror.ReleaseOutputs();
    image::Clear(BytesOf(block));
    g_IOmap.fill(0);
}

bool ConfigureSlaves(int32_t netId)
{
    const int32_t count = ec_config_init(false);
    if (count < 1)
    {
        if (count != kNetworkRefused)
            std::printf("No slaves found!\n");
        return false;
    }
    std::printf("NetId[%d] : %d slaves found and configured.\n", netId, count);
    theApp.m_curNetId = netId;
    _ecNet_InstallSetupHooks();
    return true;
}

bool MapSlaves()
{
    if (ec_config_map_default(g_IOmap) == kNetworkRefused)
        return false;
    std::printf("Slaves mapped, state to SAFE_OP.\n");
    ec_dc_configure();
    ec_wait_state(0, kAlSafeOp, kTimeoutLongState);
    return true;
}

// A count that misses a frame would be too low for good, and no later loss would be noticed.
bool MeasureWorkingCounter()
{
    for (int tries = 0; tries < kMeasuringTries; ++tries)
    {
        ec_send_processdata();
        const int32_t wkc = ec_receive_processdata(kTimeoutFrame);
        if (ec_processdata_complete())
        {
            g_wkc = g_expectedWKC = wkc;
            std::printf("Calculated workcounter %d\n", wkc);
            return true;
        }
    }
    std::printf("The process data does not come back.\n");
    return false;
}

// False when a slave's PDOs may have been read only in part: its drive could lack the limit switches
// unnoticed.
bool FillBlock(int32_t netId, NetBlock& block)
{
    const Mirror::Pause pause(theApp.m_mirror);
    const EcSlave& network = ec_slave_table[0];
    block.slaveCount = ec_slave_count;
    image::Copy(block.outImage, ConstBytes(network.outputs, network.output_bytes));
    image::Copy(block.inImage, ConstBytes(network.inputs, network.input_bytes));

    const uint32_t lostBefore = ec_default_context.sii_lost_reads;
    _ecNet_BuildIoMaps(netId);
    if (ec_default_context.sii_lost_reads == lostBefore)
        return true;
    std::printf("The PDOs of a slave cannot be read from its SII.\n");
    return false;
}

// The watch thread too: an unload stops it, and a scan may follow without another load.
bool StartThreads(int32_t netId)
{
    const Mirror::Pause pause(theApp.m_mirror);
    if (StartCycle() && StartMotion(netId) && StartWatchThread())
        return true;
    std::printf("The threads of the network could not be started.\n");
    return false;
}

} // namespace

int32_t _ecGn_EnumAdapters() noexcept
{
    const std::vector<NetAdapterInfo> all = ec_adapter_list_get();
    const auto networks = Slice(std::span(all), 0, kMaxNetworks);
    for (const NetAdapterInfo& adapter : networks)
        PrintAdapter(adapter);
    return g_numNetworks = static_cast<int32_t>(networks.size());
}

bool _ecNet_OpenNetwork(int32_t netId) noexcept
{
    CloseNetwork();
    ec_context_reset();
    if (!OpenAdapter(netId))
        return false;

    NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(netId);
    Forget(block);
    if (ConfigureSlaves(netId))
    {
        if (!MapSlaves())
        {
            // The cause may lie in a slave's EEPROM or PDO assignment, so the slave services must stay
            // usable.
            FillBlock(netId, block);
            ReadStates();
            PublishStates();
            return false;
        }
        if (MeasureWorkingCounter() && FillBlock(netId, block) && StartThreads(netId))
            return true;
    }

    if (ec_slave_count > 0)
        ec_request_state(0, kAlInit);
    CloseNetwork();
    std::printf("close socket\n");
    return false;
}

void CloseNetwork() noexcept
{
    g_allInOp = false;
    StopCycle();
    ec_shutdown();
}

} // namespace ravo
