// CoE service data: reading (upload) and writing (download) one entry of a slave's object dictionary, or with
// complete access a whole object from subindex 0 or 1. The transfer is expedited, normal or segmented as the
// size demands. Both block, and give a working counter above 0 on success; the reason for a failure, other
// than silence, is in the error ring. The time-out holds for each answer. A transfer that fails while the
// slave may hold it open is aborted, since the slave would refuse the next one until then.
#pragma once

#include "common/bytes.h"
#include "stack/context.h"

#include <cstddef>
#include <cstdint>

namespace ravo
{

// `size` becomes the number of bytes stored in `data`. An upload that fails before the first leaves it.
int32_t ec_sdo_upload(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                      Bytes data, size_t& size, int32_t timeout) noexcept;

int32_t ec_sdo_download(EcContext& ctx, uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                        ConstBytes data, int32_t timeout) noexcept;

// ---- Default forms

inline int32_t ec_sdo_upload(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                             Bytes data, size_t& size, int32_t timeout) noexcept
{
    return ec_sdo_upload(ec_default_context, slave, index, subindex, completeAccess, data, size, timeout);
}

inline int32_t ec_sdo_download(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess,
                               ConstBytes data, int32_t timeout) noexcept
{
    return ec_sdo_download(ec_default_context, slave, index, subindex, completeAccess, data, timeout);
}

} // namespace ravo
