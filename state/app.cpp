#include "state/app.h"

#include "platform/debug_output.h"
#include "platform/immortal.h"
#include "platform/periodic_timer.h"
#include "trace/dbg_log.h"

namespace ravo
{
namespace
{

using namespace std::chrono_literals;

constexpr auto kMirrorPeriod = 1ms;
constexpr auto kIdleMirrorPeriod = 100ms;

Immortal<CRavoSWEcatEngineApp> g_app;

// Runs at the load and the unload of the library.
struct LibraryLifetime
{
    LibraryLifetime() { g_app->InitInstance(); }
    ~LibraryLifetime() { g_app->ExitInstance(); }
} g_lifetime;

} // namespace

CRavoSWEcatEngineApp& theApp = *g_app;

std::array<NetBlock, kMaxNetworks> CRavoSWEcatEngineApp::m_netBlock;

bool CRavoSWEcatEngineApp::InitEngine() noexcept
{
    DbgLog_Create();
    m_curNetId = 0;
    m_engineMode = ENGINE_MODE_SHM_MIRROR | ENGINE_MODE_AUTO_RECOVER | ENGINE_MODE_DC_SYNC0;
    return true;
}

bool CRavoSWEcatEngineApp::ExitEngine() noexcept
{
    DbgLog_Destroy();
    return true;
}

void CRavoSWEcatEngineApp::SetEngineMode(uint16_t mode) noexcept
{
    // A caller that has just switched the mirror off must not lose its next write to a last pass.
    const std::scoped_lock betweenPasses(m_mirror.CopyLock());
    m_engineMode = mode;
}

void CRavoSWEcatEngineApp::OpenSharedMemory() noexcept
{
    if (m_pShmThread.IsStarted() || !m_mirror.Open())
        return;
    m_shmThreadStop = false;
    m_pShmThread.Start(
        "ravo-mirror", [this] { SharedMemoryThread(); }, platform::Priority::High);
}

void CRavoSWEcatEngineApp::CloseSharedMemory() noexcept
{
    m_shmThreadStop = true;
    m_pShmThread.Join();
    SyncSharedMemory(); // so that peers see the state in which the network was left
    m_engineMode &= static_cast<uint16_t>(~ENGINE_MODE_SHM_MIRROR);
    m_mirror.Close();
}

void CRavoSWEcatEngineApp::SyncSharedMemory() noexcept
{
    m_mirror.Pass([] { return theApp.HasMode(ENGINE_MODE_SHM_MIRROR) ? &theApp.ActiveBlock() : nullptr; });
}

void CRavoSWEcatEngineApp::SharedMemoryThread() noexcept
{
    platform::DebugTrace("SharedMemoryThread Run...\n");
    platform::TimerCompanion withTheCycle;
    while (!m_shmThreadStop)
    {
        if (!HasMode(ENGINE_MODE_SHM_MIRROR))
        {
            withTheCycle.LetGo();
            platform::SleepFor(kIdleMirrorPeriod);
            continue;
        }
        SyncSharedMemory();
        withTheCycle.Sleep(kMirrorPeriod);
    }
    platform::DebugTrace("SharedMemoryThread End...\n");
}

} // namespace ravo
