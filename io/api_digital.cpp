// The exports that locate, read and write digital channels.
#include "io/digital.h"
#include "state/checks.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

uint32_t GetAddress(const char* name, Direction direction, int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, chan, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<AddrEx> address = DigitalChannelAddress(direction, netId, chan);
    return call.Complete(address.value_or({}).packed, address.error());
}

uint8_t GetOne(const char* name, Direction direction, int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, chan, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint8_t> state = ReadDigitalChannel(direction, netId, chan);
    if (!state)
        return call.Refuse(state.error());
    return call.Complete(*state);
}

uint32_t GetMulti(const char* name, Direction direction, int32_t netId, uint32_t first, uint8_t count,
                  int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, %d, 0x%x): ", name, netId, first, count, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    return call.Complete(ReadDigitalChannels(direction, netId, first, count));
}

} // namespace

uint32_t ecdiGetLogMemAddrOfChan(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetAddress(__func__, Direction::Input, netId, chan, pErr);
}

uint32_t ecdoGetLogMemAddrOfChan(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetAddress(__func__, Direction::Output, netId, chan, pErr);
}

uint8_t ecdiGetOne(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetOne(__func__, Direction::Input, netId, chan, pErr);
}

uint8_t ecdoGetOne(int32_t netId, uint32_t chan, int32_t* pErr)
{
    return GetOne(__func__, Direction::Output, netId, chan, pErr);
}

uint32_t ecdiGetMulti(int32_t netId, uint32_t first, uint8_t count, int32_t* pErr)
{
    return GetMulti(__func__, Direction::Input, netId, first, count, pErr);
}

uint32_t ecdoGetMulti(int32_t netId, uint32_t first, uint8_t count, int32_t* pErr)
{
    return GetMulti(__func__, Direction::Output, netId, first, count, pErr);
}

uint8_t ecdoPutOne(int32_t netId, uint32_t chan, uint8_t state, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecdoPutOne (0x%x, %d, %d, 0x%x): ", netId, chan, state, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    if (const int32_t error = WriteDigitalChannel(netId, chan, state != 0))
        return call.Refuse(error);
    return call.Complete(true);
}

uint8_t ecdoPutMulti(int32_t netId, uint32_t first, uint8_t count, uint32_t bits, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecdoPutMulti (0x%x, %d, %d, 0x%x, 0x%x): ", netId, first, count, bits, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    WriteDigitalChannels(netId, first, count, bits);
    return call.Complete(true);
}
