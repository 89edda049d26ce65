// The exports that switch and read the voltage range of an analog channel. Unlike the other channel calls
// they go to the wire, as SDO transfers.
#include "io/analog.h"
#include "io/module_table.h"
#include "stack/coe_sdo.h"
#include "state/checks.h"
#include "state/slave_access.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

constexpr uint16_t kInputRangeObject = 0x0000;       // one subindex per channel
constexpr uint16_t kFirstOutputRangeObject = 0x2000; // one object per channel
constexpr uint16_t kApplyOutputRangesObject = 0x2120;

struct RangeEntry
{
    uint16_t slave;
    uint16_t index;
    uint8_t subIndex;
};

bool HasRangeModes(Direction direction, const SlaveRecord& slave)
{
    const MakerValues maker = Maker();
    return slave.vendorId == maker.vendorId &&
           (direction == Direction::Output ? maker.KindOf(slave.productCode) == kRangeModeOutputKind
                                           : maker.aiRangeModeProduct == slave.productCode);
}

// Runs the checks and then transfer(entry), which gives the export's result, or none when it failed.
template <class Transfer>
int32_t WithRangeEntry(TracedCall& call, Direction direction, int32_t netId, uint32_t chan, Transfer transfer)
{
    const NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint16_t> slave = AnalogChannelSlave(direction, netId, chan);
    if (!slave)
        return call.Refuse(slave.error());
    const SlaveAccess access(netId, *slave);
    if (!access)
        return call.Refuse(access.error());
    if (!HasRangeModes(direction, block->slave[*slave]))
        return call.Complete(0, RAVO_ERR_NOT_SUPPORTED);

    const uint32_t local = AnalogChannelLocalIndex(direction, netId, chan).value_or(0);
    const std::optional<int32_t> result =
        transfer(direction == Direction::Output
                     ? RangeEntry{*slave, static_cast<uint16_t>(kFirstOutputRangeObject + local), 1}
                     : RangeEntry{*slave, kInputRangeObject, static_cast<uint8_t>(local)});
    return call.Complete(result.value_or(0), result ? RAVO_OK : RAVO_ERR_SDO_WRITE);
}

bool Download(const RangeEntry& entry, ConstBytes data)
{
    return ec_sdo_download(entry.slave, entry.index, entry.subIndex, false, data, kTimeoutMailboxReceive) > 0;
}

uint8_t SetRangeMode(const char* name, Direction direction, int32_t netId, uint32_t chan, int32_t mode,
                     int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, name, pErr);
    call.Enter("%s (0x%x, %d, %d, 0x%x): ", name, netId, chan, mode, pErr);

    const auto write = [&](const RangeEntry& entry)
    {
        const bool written = Download(entry, BytesOf(mode));
        if (direction == Direction::Output)
            Download({entry.slave, kApplyOutputRangesObject, 0}, BytesOf(uint16_t{1}));
        return written ? std::optional(1) : std::nullopt;
    };
    return WithRangeEntry(call, direction, netId, chan, write) != 0;
}

int32_t GetRangeMode(const char* name, Direction direction, int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, chan, pErr);

    const auto read = [](const RangeEntry& entry)
    {
        int32_t mode = 0;
        size_t size = 0;
        const int32_t wkc = ec_sdo_upload(entry.slave, entry.index, entry.subIndex, false, BytesOf(mode),
                                          size, kTimeoutMailboxReceive);
        return wkc > 0 ? std::optional(mode) : std::nullopt;
    };
    return WithRangeEntry(call, direction, netId, chan, read);
}

} // namespace

uint8_t ecaiSetVoltRangeMode(int32_t netId, uint32_t chan, int32_t mode, int32_t* pErr)
{
    return SetRangeMode(__func__, Direction::Input, netId, chan, mode, pErr);
}

uint8_t ecaoSetVoltRangeMode(int32_t netId, uint32_t chan, int32_t mode, int32_t* pErr)
{
    return SetRangeMode(__func__, Direction::Output, netId, chan, mode, pErr);
}

int32_t ecaiGetVoltRangeMode(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetRangeMode(__func__, Direction::Input, netId, chan, pErr);
}

int32_t ecaoGetVoltRangeMode(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetRangeMode(__func__, Direction::Output, netId, chan, pErr);
}
