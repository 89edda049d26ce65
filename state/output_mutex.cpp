#include "state/output_mutex.h"

#include "platform/immortal.h"
#include "state/net_block.h"

#include <cstdio>

namespace ravo
{
namespace
{

constexpr std::chrono::milliseconds kOutputMutexTimeout{200};

Immortal<std::array<platform::NamedMutex, kMaxNetworks>> g_hDoMutex;
Gate g_doMutexGate;

} // namespace

void OpenOutputMutexes(int32_t count) noexcept
{
    const Gate::Closure noWriters(g_doMutexGate);
    for (int32_t netId = 0; netId < count; ++netId)
    {
        std::array<char, 40> name{};
        std::snprintf(name.data(), name.size(), "RavoECATSDK_DO_MUTEX_%02d", netId);
        (*g_hDoMutex)[netId].Open(name.data());
    }
}

void CloseOutputMutexes() noexcept
{
    const Gate::Closure noWriters(g_doMutexGate);
    for (platform::NamedMutex& mutex : *g_hDoMutex)
        mutex.Close();
}

GatedLock LockOutputs(int32_t netId) noexcept
{
    return {g_doMutexGate, (*g_hDoMutex)[netId], kOutputMutexTimeout};
}

} // namespace ravo
