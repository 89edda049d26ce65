// The exports that say how many channels there are and which slave has one, for all four kinds of channel.
#include "io/analog.h"
#include "io/digital.h"
#include "state/checks.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

using CountFunction = uint32_t(Direction, int32_t);
using SlaveFunction = Result<uint16_t>(Direction, int32_t, uint32_t);

// As stored: only the lookups correct a count beyond the table.
uint32_t CountAnalogChannels(Direction direction, int32_t netId)
{
    return SideOf(direction, netId).aioChanCount;
}

uint32_t GetNumChannels(const char* name, CountFunction count, Direction direction, int32_t netId,
                        int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, 0x%x): ", name, netId, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    return call.Complete(count(direction, netId));
}

enum class SlaveAs
{
    Index,
    Address
};

uint32_t GetSlave(const char* name, SlaveFunction find, Direction direction, SlaveAs form, int32_t netId,
                  uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, chan, pErr);

    const NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint16_t> slave = find(direction, netId, chan);
    const uint16_t index = slave.value_or(0);
    return call.Complete(form == SlaveAs::Index ? index : block->slave[index].configAddr, slave.error());
}

} // namespace

uint32_t ecdiGetNumChannels(int32_t netId, int32_t* pErr)
{
    return GetNumChannels(__func__, CountDigitalChannels, Direction::Input, netId, pErr);
}

uint32_t ecdiGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, DigitalChannelSlave, Direction::Input, SlaveAs::Index, netId, chan, pErr);
}

uint32_t ecdiGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, DigitalChannelSlave, Direction::Input, SlaveAs::Address, netId, chan, pErr);
}

uint32_t ecdoGetNumChannels(int32_t netId, int32_t* pErr)
{
    return GetNumChannels(__func__, CountDigitalChannels, Direction::Output, netId, pErr);
}

uint32_t ecdoGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, DigitalChannelSlave, Direction::Output, SlaveAs::Index, netId, chan, pErr);
}

uint32_t ecdoGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, DigitalChannelSlave, Direction::Output, SlaveAs::Address, netId, chan, pErr);
}

uint32_t ecaiGetNumChannels(int32_t netId, int32_t* pErr)
{
    return GetNumChannels(__func__, CountAnalogChannels, Direction::Input, netId, pErr);
}

uint32_t ecaiGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, AnalogChannelSlave, Direction::Input, SlaveAs::Index, netId, chan, pErr);
}

uint32_t ecaiGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, AnalogChannelSlave, Direction::Input, SlaveAs::Address, netId, chan, pErr);
}

uint32_t ecaoGetNumChannels(int32_t netId, int32_t* pErr)
{
    return GetNumChannels(__func__, CountAnalogChannels, Direction::Output, netId, pErr);
}

uint32_t ecaoGetSlaveIndex(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, AnalogChannelSlave, Direction::Output, SlaveAs::Index, netId, chan, pErr);
}

uint32_t ecaoGetSlaveID(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetSlave(__func__, AnalogChannelSlave, Direction::Output, SlaveAs::Address, netId, chan, pErr);
}
