// The ecSlv_ exports that only read the network block: identity, state and the place of the process data.
#include "slave/slave_info.h"

#include "state/checks.h"
#include "trace/traced_call.h"

#include <algorithm>

using namespace ravo;

namespace
{

// Holds references into the network block, not copies, so what is read through it is the current
// state.
struct FoundSlave
{
    NetBlock& block;
    const SlaveRecord& record;
};

// Checks the network first and the slave second. The index is used on the slave table only after
// it has passed, so callers can use the result without checks of their own.
Result<FoundSlave> FindSlave(int32_t netId, uint16_t slave)
{
    NetBlock* block = FindNetwork(netId);
    if (block == nullptr)
        return Failure{RAVO_ERR_NETWORK};
    if (!_ecSlv_IsValidSlaveIdx(netId, slave))
        return Failure{RAVO_ERR_SLAVE};
    return FoundSlave{*block, block->slave[slave]};
}

// Field by field: some change while they are read, and the caller's padding is not ours to write.
void Describe(const SlaveRecord& record, SlaveStateInfo& info)
{
    info.alState = record.alState;
    info.alStatusCode = record.alStatusCode;
    info.lost = record.lost;
}

void Describe(const SlaveRecord& record, SlaveProdInfo& info)
{
    info = {.axisKind = record.axisKind,
            .alState = record.alState,
            .alStatusCode = record.alStatusCode,
            .configAddr = record.configAddr,
            .aliasAddr = record.aliasAddr,
            .vendorId = record.vendorId,
            .productCode = record.productCode,
            .revision = record.revision,
            .itype = record.itype,
            .dtype = record.dtype,
            .lost = record.lost,
            .name = {}};
    // The initialiser above leaves the name empty; its bytes are copied separately.
    CopyBytes(BytesOf(info.name), BytesOf(record.name));
}

// The type of pInfo selects the Describe overload, so one body serves both structures. A refused
// call returns before Describe and leaves the caller's structure untouched.
template <class Info>
uint8_t GetInfo(const char* name, int32_t netId, uint16_t slave, Info* pInfo, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, %d, 0x%x, 0x%x): ", name, netId, slave, pInfo, pErr);

    const auto found = FindSlave(netId, slave);
    if (!found)
        return call.Refuse(found.error());
    // Checked after the slave, so a bad index together with a null pInfo reports the index.
    if (pInfo == nullptr)
        return call.Refuse(RAVO_ERR_ARGUMENT);
    Describe(found->record, *pInfo);
    return call.Complete<uint8_t>(1);
}

// One direction of a slave's process data.
struct PdoBuffer
{
    // The image of the whole network for this direction; offset and length mark the slave's part
    // of it.
    Bytes image;
    bool exists;
    uint32_t offset;
    uint32_t length;
};
using Direction = PdoBuffer (*)(const FoundSlave&);

PdoBuffer Inputs(const FoundSlave& found)
{
    const auto& [block, record] = found;
    return {block.inImage, record.HasInputs(), block.InputOffset(record), record.inBytes};
}

PdoBuffer Outputs(const FoundSlave& found)
{
    const auto& [block, record] = found;
    return {block.outImage, record.HasOutputs(), block.OutputOffset(record), record.outBytes};
}

// `direction` picks inputs or outputs and `answer` picks address or length, which gives the four
// PDO exports below. `answer` also completes the traced call, since only it knows whether the
// buffer is acceptable.
template <class Value>
Value AskAboutBuffer(const char* name, int32_t netId, uint16_t slave, Direction direction,
                     Value (*answer)(TracedCall&, const PdoBuffer&), int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, name, pErr);
    call.Enter("%s (0x%x, 0x%x, 0x%x): ", name, netId, slave, pErr);

    const auto found = FindSlave(netId, slave);
    if (!found)
        return call.Refuse(found.error());
    return answer(call, direction(*found));
}

// A slave without data in this direction is no error: the call completes with null. Otherwise the
// whole range must lie in the image. A length of 0 counts as 1, because even then the address of a
// byte is taken: offset 100 in an image of 100 bytes is refused.
uint8_t* Address(TracedCall& call, const PdoBuffer& buffer)
{
    if (!buffer.exists)
        return call.Complete<uint8_t*>(nullptr);
    // A caller who used such a pointer would reach whatever lies behind the image.
    if (!Fits(buffer.image.size(), buffer.offset, std::max<size_t>(buffer.length, 1)))
        return call.Refuse(RAVO_ERR_IMAGE_OFFSET);
    // Points into the live image, so the caller sees later changes and must not free it.
    return call.Complete(&buffer.image[buffer.offset]);
}

// Gives the recorded length without looking at `exists` or the image, so it can answer where
// Address refuses.
uint32_t Length(TracedCall& call, const PdoBuffer& buffer)
{
    return call.Complete(buffer.length);
}

} // namespace

// Leaves the slave index unchecked, so the caller must have validated it. Without a network block
// the result is 0, and pErr is left to GetNetBlock.
uint8_t ravo::_ecSlv_GetAlState(int32_t netId, uint16_t slave, int32_t* pErr) noexcept
{
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId, pErr);
    return block != nullptr ? static_cast<uint8_t>(block->slave[slave].alState.Get()) : 0;
}

// The type of pInfo makes this the longer Describe, with identity and name.
uint8_t ecSlv_GetProdInfo_A(int32_t netId, uint16_t slave, SlaveProdInfo* pInfo, int32_t* pErr)
{
    return GetInfo(__func__, netId, slave, pInfo, pErr);
}

uint8_t ecSlv_GetState_A(int32_t netId, uint16_t slave, SlaveStateInfo* pInfo, int32_t* pErr)
{
    return GetInfo(__func__, netId, slave, pInfo, pErr);
}

uint8_t ecSlv_GetAlState_A(int32_t netId, uint16_t slave, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecSlv_GetAlState_A (0x%x, %d, 0x%x): ", netId, slave, pErr);

    // Needed for its checks alone: the function called below indexes the slave table directly and
    // looks the network up again.
    if (const auto found = FindSlave(netId, slave); !found)
        return call.Refuse(found.error());
    return call.Complete(_ecSlv_GetAlState(netId, slave));
}

uint8_t* ecSlv_InPDO_GetBufPtr_A(int32_t netId, uint16_t slave, int32_t* pErr)
{
    return AskAboutBuffer(__func__, netId, slave, Inputs, Address, pErr);
}

uint32_t ecSlv_InPDO_GetBufLen_A(int32_t netId, uint16_t slave, int32_t* pErr)
{
    return AskAboutBuffer(__func__, netId, slave, Inputs, Length, pErr);
}

uint8_t* ecSlv_OutPDO_GetBufPtr_A(int32_t netId, uint16_t slave, int32_t* pErr)
{
    return AskAboutBuffer(__func__, netId, slave, Outputs, Address, pErr);
}

uint32_t ecSlv_OutPDO_GetBufLen_A(int32_t netId, uint16_t slave, int32_t* pErr)
{
    return AskAboutBuffer(__func__, netId, slave, Outputs, Length, pErr);
}
