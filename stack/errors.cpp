#include "stack/errors.h"

#include "stack/error_text.h"
#include "stack/os.h"

namespace ravo
{
namespace
{

void Record(EcContext& ctx, EcError error) noexcept
{
    error.time = ec_os_current_time();
    ec_error_push(ctx, error);
}

} // namespace

void ec_error_push(EcContext& ctx, const EcError& error) noexcept
{
    ctx.error_ring.Push(error);
}

bool ec_error_pop(EcContext& ctx, EcError& error) noexcept
{
    return ctx.error_ring.Pop(error);
}

bool ec_error_pending(EcContext& ctx) noexcept
{
    return ctx.error_ring.Pending();
}

bool ec_error_flag(EcContext& ctx) noexcept
{
    return ctx.error_ring.Flag();
}

EcErrorText ec_error_to_string(EcContext& ctx) noexcept
{
    EcErrorText text;
    EcError error;
    if (!ec_error_pop(ctx, error))
        return text;

    text.Append("Time:%12.3f", error.time.seconds + error.time.microseconds / 1e6);
    const auto code16 = static_cast<uint16_t>(error.code);
    switch (error.type)
    {
    case EcErrorType::SdoAbort:
    case EcErrorType::SdoInfo:
        return text.Append(" SDO slave:%d index:%4.4x.%2.2x error:%8.8x %s\n", error.slave, error.index,
                           error.subindex, error.code, ec_sdo_abort_text(error.code));
    case EcErrorType::Emergency:
        return text.Append(" EMERGENCY slave:%d error:%4.4x\n", error.slave, code16);
    case EcErrorType::Packet:
        return text.Append(" PACKET slave:%d index:%4.4x.%2.2x error:%d\n", error.slave, error.index,
                           error.subindex, code16);
    case EcErrorType::Soe:
        return text.Append(" SoE slave:%d IDN:%4.4x error:%4.4x %s\n", error.slave, error.index, code16,
                           ec_soe_error_text(code16));
    case EcErrorType::Mailbox:
        return text.Append(" MBX slave:%d error:%4.4x %s\n", error.slave, code16,
                           ec_mailbox_error_text(code16));
    }
    return text.Append(" error:%8.8x\n", error.code);
}

void ec_packet_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                     EcPacketError code) noexcept
{
    Record(ctx, {.slave = slave,
                 .index = index,
                 .subindex = subindex,
                 .type = EcErrorType::Packet,
                 .code = static_cast<uint16_t>(code)});
}

void ec_sdo_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                  uint32_t abortCode) noexcept
{
    Record(ctx, {.slave = slave,
                 .index = index,
                 .subindex = subindex,
                 .type = EcErrorType::SdoAbort,
                 .code = abortCode});
}

void ec_sdoinfo_error(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex,
                      uint32_t abortCode) noexcept
{
    Record(ctx, {.slave = slave,
                 .index = index,
                 .subindex = subindex,
                 .type = EcErrorType::SdoInfo,
                 .code = abortCode});
}

void ec_soe_error(EcContext& ctx, uint16_t slave, uint16_t idn, uint16_t code) noexcept
{
    Record(ctx, {.slave = slave, .index = idn, .type = EcErrorType::Soe, .code = code});
}

void ec_mailbox_error(EcContext& ctx, uint16_t slave, uint16_t code) noexcept
{
    Record(ctx, {.slave = slave, .type = EcErrorType::Mailbox, .code = code});
}

void ec_emergency_error(EcContext& ctx, uint16_t slave, uint16_t code, const EcEmergencyData& data) noexcept
{
    Record(ctx, {.slave = slave, .type = EcErrorType::Emergency, .code = code, .emergency = data});
}

} // namespace ravo
