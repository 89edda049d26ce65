// The exports that read and write analog channels. An _F export scales by the channel's own range and its
// _FS twin by the caller's.
#include "io/analog.h"
#include "state/checks.h"
#include "trace/traced_call.h"

using namespace ravo;

namespace
{

using GivenRange = std::optional<AnalogRange>;

AnalogRange RangeOf(const AioChanRec& record, const GivenRange& given)
{
    return given.value_or(AnalogRange{record.minOrFactor, record.maxVal});
}

Result<uint32_t> _ecao_ReadBackRaw(int32_t netId, uint32_t chan)
{
    return ReadAnalogField(Direction::Output, netId, chan);
}

double Scaled(TracedCall& call, Direction direction, int32_t netId, uint32_t chan, uint32_t field,
              const GivenRange& range)
{
    const Result<AioChanRec> record = AnalogChannel(direction, netId, chan);
    if (!record)
        return call.Refuse(record.error());
    const double unscalable = direction == Direction::Input ? 0.0 : field;
    return call.Complete(ToEngineering(*record, field, RangeOf(*record, range)).value_or(unscalable));
}

double GetInput(TracedCall& call, int32_t netId, uint32_t chan, const GivenRange& range)
{
    int32_t error = RAVO_OK;
    const int32_t raw = ecaiGetChanVal_I(netId, chan, &error);
    if (error != RAVO_OK)
        return call.Refuse(error);
    return Scaled(call, Direction::Input, netId, chan, raw, range);
}

double GetOutput(TracedCall& call, int32_t netId, uint32_t chan, const GivenRange& range)
{
    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint32_t> field = _ecao_ReadBackRaw(netId, chan);
    if (!field)
        return call.Refuse(field.error());
    return Scaled(call, Direction::Output, netId, chan, *field, range);
}

uint8_t SetOutput(TracedCall& call, int32_t netId, uint32_t chan, double value, const GivenRange& range)
{
    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<AioChanRec> record = AnalogChannel(Direction::Output, netId, chan);
    if (!record)
        return call.Refuse(record.error());
    const Result<uint32_t> field = ToField(*record, value, RangeOf(*record, range));
    if (!field)
        return call.Refuse(field.error());

    int32_t error = RAVO_OK;
    const uint8_t written = ecaoSetChanVal_I(netId, chan, static_cast<int32_t>(*field), &error);
    return call.Complete(written, error);
}

} // namespace

int32_t ecaiGetChanVal_I(int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecaiGetChanVal_I (0x%x, %d, 0x%x): ", netId, chan, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint32_t> field = ReadAnalogField(Direction::Input, netId, chan);
    if (!field)
        return call.Refuse(field.error());
    const AioChanRec record = AnalogChannel(Direction::Input, netId, chan).value_or({});
    return call.Complete(static_cast<int32_t>(RawValue(record, *field)));
}

double ecaiGetChanVal_F(int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecaiGetChanVal_F (0x%x, %d, 0x%x): ", netId, chan, pErr);
    return GetInput(call, netId, chan, std::nullopt);
}

double ecaiGetChanVal_FS(int32_t netId, uint32_t chan, float min, float max, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecaiGetChanVal_FS (0x%x, %d, %g, %g, 0x%x): ", netId, chan, min, max, pErr);
    return GetInput(call, netId, chan, AnalogRange{min, max});
}

uint8_t ecaoSetChanVal_I(int32_t netId, uint32_t chan, int32_t raw, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecaoSetChanVal_I (0x%x, %d, %d, 0x%x): ", netId, chan, raw, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    if (const int32_t error = WriteAnalogField(netId, chan, raw))
        return call.Refuse(error);
    return call.Complete(true);
}

uint8_t ecaoSetChanVal_F(int32_t netId, uint32_t chan, double value, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecaoSetChanVal_F (0x%x, %d, %g, 0x%x): ", netId, chan, value, pErr);
    return SetOutput(call, netId, chan, value, std::nullopt);
}

uint8_t ecaoSetChanVal_FS(int32_t netId, uint32_t chan, double value, double min, double max, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecaoSetChanVal_FS (0x%x, %d, %g, %g, %g, 0x%x): ", netId, chan, value, min, max, pErr);
    return SetOutput(call, netId, chan, value, AnalogRange{min, max});
}

uint32_t ecaoGetOutValue_I(int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecaoGetOutValue_I (0x%x, %d, 0x%x): ", netId, chan, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    const Result<uint32_t> field = _ecao_ReadBackRaw(netId, chan);
    return call.Complete(field.value_or(0), field.error());
}

double ecaoGetOutValue_F(int32_t netId, uint32_t chan, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecaoGetOutValue_F (0x%x, %d, 0x%x): ", netId, chan, pErr);
    return GetOutput(call, netId, chan, std::nullopt);
}

double ecaoGetOutValue_FS(int32_t netId, uint32_t chan, double min, double max, int32_t* pErr)
{
    TracedCall call(TraceLevel::Getter, __func__, pErr);
    call.Enter("ecaoGetOutValue_FS (0x%x, %d, %g, %g, 0x%x): ", netId, chan, min, max, pErr);
    return GetOutput(call, netId, chan, AnalogRange{min, max});
}
