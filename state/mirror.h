// The shared memory through which other processes watch the active network and drive its outputs.
//
// A pass takes the output image from there and leaves the block's header, slave records, last SDO, input
// image and channel maps. The records and maps are 1.7 MB that only a bring-up changes, so they are copied
// whole only after one.
#pragma once

#include "platform/named_mapping.h"
#include "platform/named_mutex.h"
#include "platform/sync.h"
#include "state/gate.h"
#include "state/net_block.h"

namespace ravo
{

class Mirror
{
public:
    // False when there can be no passes. Neither may overlap with Pass.
    bool Open() noexcept;
    void Close() noexcept;

    // Copies nothing when the shared mutex is abandoned or not free within a second, or when `source`, which
    // is asked once the pass is ready to copy, gives null.
    void Pass(NetBlock* (*source)()) noexcept;

    // A pass holds it from asking `source` until the images are copied, which takes under a microsecond. The
    // cycle takes it too, so that no value crosses between a peer and the wire half old and half new.
    platform::Mutex& CopyLock() noexcept { return m_copyLock; }

    // Holds passes off for a scope in which the block is cleared or its tables change.
    class Pause
    {
    public:
        explicit Pause(Mirror& mirror) noexcept : m_hold(mirror.m_tablesLock)
        {
            mirror.m_published = nullptr;
        }

    private:
        std::scoped_lock<platform::Mutex> m_hold;
    };

    void ClaimOutputs(size_t offset, size_t length) noexcept;
    void ReleaseOutputs() noexcept;

    // Replaces the block's record so that no other process sees it half written.
    void RecordLastSdo(NetBlock& block, const LastSdoRecord& record) noexcept;

private:
    void TakeOutputs(NetBlock& block, ConstBytes shared) noexcept;
    void PublishTables(const NetBlock& block, Bytes shared) noexcept;

    platform::NamedMapping m_hShmMapping;
    platform::NamedMutex m_hShmMutex;
    Gate m_mutexGate; // keeps callers off the mutex while it is opened or closed

    platform::Mutex m_tablesLock;
    const NetBlock* m_published = nullptr; // whose tables the shared memory holds
    size_t m_nextRefresh = 0;

    platform::Mutex m_copyLock;
    std::array<bool, kImageSize> m_claimed{};
};

} // namespace ravo
