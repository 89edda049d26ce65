// theApp: the state of the library that outlives a load and an unload of the devices. It holds the engine
// mode, the eight network blocks, the number of the active network and the shared-memory mirror.
#pragma once

#include "common/result.h"
#include "platform/thread.h"
#include "state/mirror.h"
#include "state/net_block.h"

#include <atomic>

namespace ravo
{

inline constexpr uint16_t ENGINE_MODE_SHM_MIRROR = RAVO_ENGINE_MODE_SHM_MIRROR;
inline constexpr uint16_t ENGINE_MODE_AUTO_RECOVER = RAVO_ENGINE_MODE_AUTO_RECOVER;
inline constexpr uint16_t ENGINE_MODE_DC_SYNC0 = RAVO_ENGINE_MODE_DC_SYNC0;

// The stack's process-data group that the engine serves.
inline constexpr uint8_t g_group = 0;

class CRavoSWEcatEngineApp
{
public:
    // At the load and the unload of the library. They start and end the logger and nothing else.
    bool InitInstance() noexcept { return InitEngine(); }
    int ExitInstance() noexcept { return ExitEngine() ? 0 : 1; }
    bool InitEngine() noexcept;
    bool ExitEngine() noexcept;

    // Null with RAVO_ERR_NO_BLOCK outside 0 to 7. It does not look at the number of adapters.
    static NetBlock* GetNetBlock(int32_t netId, int32_t* pErr = nullptr) noexcept
    {
        const bool exists = netId >= 0 && netId < kMaxNetworks;
        SetError(pErr, exists ? RAVO_OK : RAVO_ERR_NO_BLOCK);
        return exists ? &m_netBlock[netId] : nullptr;
    }
    NetBlock& ActiveBlock() const noexcept { return m_netBlock[m_curNetId]; }

    bool HasMode(uint16_t bit) const noexcept { return (m_engineMode & bit) != 0; }
    void SetEngineMode(uint16_t mode) noexcept;

    // Opening starts the mirror thread; closing ends it and clears ENGINE_MODE_SHM_MIRROR. Where the shared
    // memory cannot be had the engine runs without it.
    void OpenSharedMemory() noexcept;
    void CloseSharedMemory() noexcept;

    // One mirror pass, unless the mode forbids it.
    void SyncSharedMemory() noexcept;

    // Until the next bring-up the mirror leaves these bytes of the output image alone. When this returns, no
    // pass is about to write them.
    void ClaimOutputs(size_t offset, size_t length) noexcept { m_mirror.ClaimOutputs(offset, length); }

    std::atomic<uint16_t> m_engineMode = 0;
    std::atomic<int32_t> m_curNetId = 0; // the network brought up last
    Mirror m_mirror;

private:
    void SharedMemoryThread() noexcept;

    // Static, so that the system zeroes them and the seven that are never used take no memory.
    static std::array<NetBlock, kMaxNetworks> m_netBlock;

    platform::Thread m_pShmThread;
    std::atomic<bool> m_shmThreadStop = true;
};

extern CRavoSWEcatEngineApp& theApp;

} // namespace ravo
