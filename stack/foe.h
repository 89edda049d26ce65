// File access over EtherCAT: moving a whole file to or from a slave in numbered, acknowledged packets.
// Both transfers block, and give a working counter above 0 on success, 0 when the slave stayed silent, or one
// of the codes below. They put nothing into the error ring. The time-out holds for each packet.
#pragma once

#include "common/bytes.h"
#include "stack/context.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ravo
{

constexpr int32_t kFoeUnexpectedAnswer = -3;
constexpr int32_t kFoeSlaveError = -5;
constexpr int32_t kFoeBadData = -6;        // a packet out of order, or more than the buffer holds
constexpr int32_t kFoeBadAcknowledge = -7; // of another packet than the last one sent

// The hook hears of every acknowledged packet, with the bytes read so far or the bytes still to write.
int32_t ec_foe_set_hook(EcContext& ctx, EcFoeHook hook) noexcept;

// `size` becomes the number of bytes stored in `data`. It is left alone when the slave never answers.
int32_t ec_foe_read(EcContext& ctx, uint16_t slave, std::string_view fileName, uint32_t password, Bytes data,
                    size_t& size, int32_t timeout) noexcept;

// A slave that answers "busy" gets the packet again, until the time-out.
int32_t ec_foe_write(EcContext& ctx, uint16_t slave, std::string_view fileName, uint32_t password,
                     ConstBytes data, int32_t timeout) noexcept;

// ---- Default forms

inline int32_t ec_foe_set_hook(EcFoeHook hook) noexcept
{
    return ec_foe_set_hook(ec_default_context, hook);
}

inline int32_t ec_foe_read(uint16_t slave, std::string_view fileName, uint32_t password, Bytes data,
                           size_t& size, int32_t timeout) noexcept
{
    return ec_foe_read(ec_default_context, slave, fileName, password, data, size, timeout);
}

inline int32_t ec_foe_write(uint16_t slave, std::string_view fileName, uint32_t password, ConstBytes data,
                            int32_t timeout) noexcept
{
    return ec_foe_write(ec_default_context, slave, fileName, password, data, timeout);
}

} // namespace ravo
