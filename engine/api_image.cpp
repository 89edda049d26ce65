// The ecNet_ exports that reach the process images by byte offset.
#include "state/checks.h"
#include "state/image.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

constexpr size_t kMaxTracedBytes = 128;

// The network's data from `offset` on. Empty when that is beyond the data or the image.
using DataFrom = Bytes(NetBlock& block, uint32_t offset);

Bytes InputsFrom(NetBlock& block, uint32_t offset)
{
    return Slice(Slice(Bytes(block.inImage), 0, block.slave[0].inBytes), offset);
}

Bytes OutputsFrom(NetBlock& block, uint32_t offset)
{
    return Slice(Slice(Bytes(block.outImage), 0, block.slave[0].outBytes), offset);
}

// Runs the checks that all of these exports share, and then access(data), which gives the result.
template <class Access>
auto WithData(TracedCall& call, DataFrom from, int32_t netId, uint32_t offset, bool hasBuffer, Access access)
    -> decltype(access(Bytes()))
{
    using Value = decltype(access(Bytes()));
    NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return call.Refuse(RAVO_ERR_NETWORK);
    const Bytes data = from(*block, offset);
    if (data.empty() || !hasBuffer)
        return call.Complete(Value{}, RAVO_ERR_ARGUMENT);
    return call.Complete(access(data));
}

uint8_t* GetBufPtr(const char* name, DataFrom from, int32_t netId, uint32_t offset, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, offset, pErr);
    return WithData(call, from, netId, offset, true, [](Bytes data) { return data.data(); });
}

template <class T>
T GetValue(const char* name, int32_t netId, uint32_t offset, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x): ", name, netId, offset, pErr);

    // Only the first byte must lie within the data; the others come from the image as far as that goes.
    const auto read = [offset](Bytes data)
    {
        T value = 0;
        image::Copy(BytesOf(value), {data.data(), kImageSize - offset});
        return value;
    };
    return WithData(call, InputsFrom, netId, offset, true, read);
}

template <class T>
int32_t SetValue(const char* name, int32_t netId, uint32_t offset, T value, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, name, pErr);
    call.Enter("%s (0x%x, %d, %d, 0x%x): ", name, netId, offset, value, pErr);
    return WithData(call, OutputsFrom, netId, offset, true,
                    [value](Bytes data) { return image::Copy(data, BytesOf(value)) != 0; });
}

void TraceInputs(TracedCall& call, ConstBytes bytes)
{
    if (!call.IsTraced() || bytes.empty())
        return;
    call.Param("[out] pBuf[] = %02x \n", bytes.front());
    for (const uint8_t byte : Slice(bytes, 1, kMaxTracedBytes - 1))
        call.Append("%04x \n", byte);
}

} // namespace

uint8_t* ecNet_InPDO_GetBufPtr(int32_t netId, uint32_t offset, int32_t* pErr)
{
    return GetBufPtr(__func__, InputsFrom, netId, offset, pErr);
}

uint8_t* ecNet_OutPDO_GetBufPtr(int32_t netId, uint32_t offset, int32_t* pErr)
{
    return GetBufPtr(__func__, OutputsFrom, netId, offset, pErr);
}

uint32_t ecNet_InPDO_GetData(int32_t netId, uint32_t offset, uint16_t len, uint8_t* buf, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_InPDO_GetData (0x%x, %d, %d, 0x%x, 0x%x): ", netId, offset, len, buf, pErr);

    const auto read = [&](Bytes data)
    {
        const size_t count = image::Copy({buf, len}, data);
        TraceInputs(call, {buf, count});
        return static_cast<uint32_t>(count);
    };
    return WithData(call, InputsFrom, netId, offset, buf != nullptr, read);
}

uint8_t ecNet_InPDO_GetData_B(int32_t netId, uint32_t offset, int32_t* pErr)
{
    return GetValue<uint8_t>(__func__, netId, offset, pErr);
}

uint16_t ecNet_InPDO_GetData_W(int32_t netId, uint32_t offset, int32_t* pErr)
{
    return GetValue<uint16_t>(__func__, netId, offset, pErr);
}

uint32_t ecNet_InPDO_GetData_D(int32_t netId, uint32_t offset, int32_t* pErr)
{
    return GetValue<uint32_t>(__func__, netId, offset, pErr);
}

uint32_t ecNet_OutPDO_SetData(int32_t netId, uint32_t offset, uint16_t len, const uint8_t* data,
                              int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_OutPDO_SetData (0x%x, %d, %d, 0x%x, 0x%x): ", netId, offset, len, data, pErr);
    return WithData(call, OutputsFrom, netId, offset, data != nullptr,
                    [=](Bytes outputs) {
                        return static_cast<uint32_t>(image::Copy(outputs, {data, len}));
                    });
}

int32_t ecNet_OutPDO_SetData_B(int32_t netId, uint32_t offset, uint8_t value, int32_t* pErr)
{
    return SetValue(__func__, netId, offset, value, pErr);
}

int32_t ecNet_OutPDO_SetData_W(int32_t netId, uint32_t offset, uint16_t value, int32_t* pErr)
{
    return SetValue(__func__, netId, offset, value, pErr);
}

int32_t ecNet_OutPDO_SetData_D(int32_t netId, uint32_t offset, uint32_t value, int32_t* pErr)
{
    return SetValue(__func__, netId, offset, value, pErr);
}
