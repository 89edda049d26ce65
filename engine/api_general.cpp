// The ecGn_ exports: loading and unloading the engine, its adapters and its mode.
#include "engine/al_change.h"
#include "engine/bring_up.h"
#include "engine/network.h"
#include "engine/watch.h"
#include "motion/motion_task.h"
#include "stack/adapters.h"
#include "state/checks.h"
#include "state/maker.h"
#include "state/output_mutex.h"
#include "state/slave_access.h"
#include "trace/traced_call.h"

#include <cstdio>

using namespace ravo;

namespace
{

void LoadMakerValues() noexcept
{
    try
    {
        SetMakerValues(ReadMakerValues(DbgLog_GetCfgPath()));
    }
    catch (const std::bad_alloc&)
    {
        std::printf("No memory to read the maker's values.\n");
    }
}

} // namespace

int32_t ecGn_LoadDevices(int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecGn_LoadDevice(0x%x): ", pErr);

    const std::scoped_lock engine(EngineLock());
    LoadMakerValues();
    theApp.OpenSharedMemory();
    const bool watching = StartWatchThread();
    const int32_t count = _ecGn_EnumAdapters();
    OpenOutputMutexes(count);

    const int32_t error = count == 0 ? RAVO_ERR_NO_ADAPTER : watching ? RAVO_OK : RAVO_ERR_WATCH_THREAD;
    return call.Complete(error == RAVO_OK, error);
}

int32_t ecGn_UnloadDevices(int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecGn_UnloadDevices (0x%x): ", pErr);

    const std::scoped_lock engine(EngineLock());
    StopMotion();
    const Gate::Closure noServices(g_serviceGate);

    int32_t error = RAVO_OK;
    ecNet_SetAlState(theApp.m_curNetId, 0, kAlInit, &error);
    // A recount of the adapters can take the number from a network that runs. Its outputs must not stay on.
    if (error == RAVO_ERR_NETWORK)
        _ecNet_ChangeAlState(0, kAlInit, nullptr);
    CloseNetwork();
    StopWatchThread();
    CloseOutputMutexes();
    std::printf("close socket\n");
    theApp.CloseSharedMemory();
    return call.Complete(true, error);
}

int32_t ecGn_IsDevLoaded(uint32_t ignored, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecGn_IsDevLoaded (%d, 0x%x): ", ignored, pErr);
    return call.Complete(true);
}

int32_t ecGn_GetNumNetworks(int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecGn_GetNumNetworks (0x%x): ", pErr);

    std::printf("ecGn_GetNumNetworks\n");
    return call.Complete(_ecGn_EnumAdapters());
}

int32_t ecGn_GetNetAdapterInfo(int32_t netId, NetAdapterInfo* pInfo, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecGn_GetNetAdapterInfo (0x%x): ", pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    if (pInfo == nullptr)
        return call.Refuse(RAVO_ERR_ARGUMENT);
    const std::vector<NetAdapterInfo> adapters = ec_adapter_list_get();
    if (static_cast<size_t>(netId) < adapters.size())
        *pInfo = adapters[netId];
    return call.Complete(true);
}

int32_t ecGn_SetEngineMode(uint16_t mode, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecGn_SetEngineMode (0x%x, 0x%x): ", mode, pErr);

    theApp.SetEngineMode(mode);
    return call.Complete(true);
}

uint16_t ecGn_GetEngineMode(int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecGn_GetEngineMode (0x%x): ", pErr);
    return call.Complete(theApp.m_engineMode.load());
}
