#include "state/mirror.h"

#include "state/image.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr const char* kMappingName = "RavoSWECatMaster_GM";
constexpr const char* kMutexName = "RAVOSWECATMASTER_SHARED_MUTEX";
constexpr size_t kMappingSize = kMaxNetworks * sizeof(NetBlock); // only the first block is used
constexpr std::chrono::milliseconds kMutexTimeout{1000};

// A part of the block, which lies at the same place in the shared memory.
struct Range
{
    size_t begin;
    size_t end;
};

constexpr Range kReserved{offsetof(NetBlock, reserved), offsetof(NetBlock, pdoTimeoutUs)};
constexpr Range kSlaveCount{offsetof(NetBlock, slaveCount), offsetof(NetBlock, slave)};
constexpr Range kSlaves{offsetof(NetBlock, slave), offsetof(NetBlock, lastSdo)};
constexpr Range kLastSdoAndInputs{offsetof(NetBlock, lastSdo), offsetof(NetBlock, outImage)};
constexpr Range kMapCounts{offsetof(NetBlock, diBlockCount), offsetof(NetBlock, diMap)};
constexpr Range kMaps{offsetof(NetBlock, diMap), offsetof(NetBlock, spare)};

// The start of a slave record, with all of it that changes while the network runs.
constexpr Range LiveFields(size_t slave)
{
    const size_t record = kSlaves.begin + slave * sizeof(SlaveRecord);
    return {record, record + offsetof(SlaveRecord, name)};
}

// The slave records and the maps in pieces. These are small, since a piece is never in the processor's cache.
constexpr size_t kPieceSize = 1024;
constexpr size_t PiecesOf(Range table)
{
    return (table.end - table.begin + kPieceSize - 1) / kPieceSize;
}
constexpr size_t kTablePieces = PiecesOf(kSlaves) + PiecesOf(kMaps);

constexpr Range TablePiece(size_t piece)
{
    const bool ofMaps = piece >= PiecesOf(kSlaves);
    const Range table = ofMaps ? kMaps : kSlaves;
    const size_t begin = table.begin + (ofMaps ? piece - PiecesOf(kSlaves) : piece) * kPieceSize;
    return {begin, std::min(begin + kPieceSize, table.end)};
}

void Publish(const NetBlock& block, Bytes shared, Range range)
{
    image::Copy(shared.subspan(range.begin), BytesOf(block).subspan(range.begin, range.end - range.begin));
}

} // namespace

bool Mirror::Open() noexcept
{
    const Gate::Closure noCallers(m_mutexGate);
    const Pause pause(*this);
    return m_hShmMapping.Open(kMappingName, kMappingSize) && m_hShmMutex.Open(kMutexName);
}

void Mirror::Close() noexcept
{
    const Gate::Closure noCallers(m_mutexGate);
    m_hShmMapping.Close();
    m_hShmMutex.Close();
}

void Mirror::Pass(NetBlock* (*source)()) noexcept
{
    const platform::NamedLock peers(m_hShmMutex, kMutexTimeout);
    if (peers.Outcome() != platform::LockResult::Acquired)
        return;

    // A bring-up takes seconds, and peers must not be locked out while it is waited for.
    const std::unique_lock tables(m_tablesLock, std::try_to_lock);
    if (!tables)
        return;

    const Bytes shared = m_hShmMapping.View();
    NetBlock* block = nullptr;
    {
        const std::scoped_lock copying(m_copyLock);
        block = source();
        if (block == nullptr)
            return;
        TakeOutputs(*block, shared.subspan(offsetof(NetBlock, outImage), kImageSize));
        Publish(*block, shared, kLastSdoAndInputs);
    }
    PublishTables(*block, shared);
}

void Mirror::TakeOutputs(NetBlock& block, ConstBytes shared) noexcept
{
    // memchr finds the end of a run many times faster than a loop, and this runs every millisecond.
    const auto find = [this](size_t from, bool claimed)
    {
        const void* found = std::memchr(m_claimed.data() + from, claimed, kImageSize - from);
        return found != nullptr ? static_cast<size_t>(static_cast<const bool*>(found) - m_claimed.data())
                                : kImageSize;
    };
    for (size_t begin = 0; begin < kImageSize;)
    {
        const size_t end = find(begin, true);
        image::Copy(Bytes(block.outImage).subspan(begin), shared.subspan(begin, end - begin));
        begin = find(end, false);
    }
}

void Mirror::PublishTables(const NetBlock& block, Bytes shared) noexcept
{
    for (const Range range : {kReserved, kSlaveCount, kMapCounts})
        Publish(block, shared, range);

    if (m_published != &block)
    {
        Publish(block, shared, kSlaves);
        Publish(block, shared, kMaps);
        m_published = &block;
        return;
    }

    const size_t lastSlave = std::min<size_t>(block.slaveCount, kSlaveRecords - 1);
    for (size_t slave = 0; slave <= lastSlave; ++slave)
        Publish(block, shared, LiveFields(slave));

    // One piece in turn, so that even what a faulty peer wrote over is right again in about two seconds.
    Publish(block, shared, TablePiece(m_nextRefresh));
    m_nextRefresh = (m_nextRefresh + 1) % kTablePieces;
}

void Mirror::ClaimOutputs(size_t offset, size_t length) noexcept
{
    const std::scoped_lock copying(m_copyLock);
    const std::span<bool> claimed = Slice(std::span(m_claimed), offset, length);
    std::fill(claimed.begin(), claimed.end(), true);
}

void Mirror::ReleaseOutputs() noexcept
{
    const std::scoped_lock copying(m_copyLock);
    m_claimed.fill(false);
}

void Mirror::RecordLastSdo(NetBlock& block, const LastSdoRecord& record) noexcept
{
    // The record is written whether or not the shared mutex could be had.
    const GatedLock peers(m_mutexGate, m_hShmMutex, kMutexTimeout);
    const std::scoped_lock copying(m_copyLock);
    block.lastSdo = record;
}

} // namespace ravo
