#include "stack/datagram.h"

namespace ravo
{
namespace
{

// Sends `data`, and copies what came back into `answer` if a slave has worked on it.
int32_t Exchange(EcNicPort& port, EcCommand command, uint16_t adp, uint16_t ado, ConstBytes data,
                 Bytes answer, int32_t timeout, bool fresh = false) noexcept
{
    const HeldIndex index(port, fresh);
    if (!index || !ec_dgram_setup(index.Frame(), command, *index, adp, ado, data))
        return kNoFrame;

    const int32_t wkc = ec_nic_send_confirm(port, *index, timeout);
    if (wkc > 0)
        CopyBytes(answer, Slice(index.Answer(), kAnswerData));
    return wkc;
}

uint16_t ReadWord(EcNicPort& port, EcCommand command, uint16_t adp, uint16_t ado, int32_t timeout) noexcept
{
    uint16_t value = 0;
    Exchange(port, command, adp, ado, BytesOf(value), BytesOf(value), timeout);
    return value;
}

} // namespace

int32_t ec_dgram_brd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Brd, adp, ado, data, data, timeout);
}

int32_t ec_dgram_aprd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Aprd, adp, ado, data, data, timeout);
}

int32_t ec_dgram_fprd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Fprd, adp, ado, data, data, timeout);
}

int32_t ReadFresh(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Fprd, adp, ado, data, data, timeout, true);
}

int32_t ec_dgram_armw(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Armw, adp, ado, data, data, timeout);
}

int32_t ec_dgram_frmw(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Frmw, adp, ado, data, data, timeout);
}

int32_t ec_dgram_bwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Bwr, adp, ado, data, {}, timeout);
}

int32_t ec_dgram_apwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Apwr, adp, ado, data, {}, timeout);
}

int32_t ec_dgram_fpwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Fpwr, adp, ado, data, {}, timeout);
}

int32_t ec_dgram_lrd(EcNicPort& port, uint32_t address, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Lrd, LogicalAdp(address), LogicalAdo(address), data, data, timeout);
}

int32_t ec_dgram_lwr(EcNicPort& port, uint32_t address, ConstBytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Lwr, LogicalAdp(address), LogicalAdo(address), data, {}, timeout);
}

int32_t ec_dgram_lrw(EcNicPort& port, uint32_t address, Bytes data, int32_t timeout) noexcept
{
    return Exchange(port, EcCommand::Lrw, LogicalAdp(address), LogicalAdo(address), data, data, timeout);
}

int32_t ec_dgram_lrw_dc(EcNicPort& port, uint32_t address, Bytes data, uint16_t reference, int64_t& dcTime,
                        int32_t timeout) noexcept
{
    const HeldIndex index(port);
    if (!index || !ec_dgram_setup(index.Frame(), EcCommand::Lrw, *index, LogicalAdp(address),
                                  LogicalAdo(address), data))
        return kNoFrame;
    const uint16_t timeOffset = ec_dgram_append(index.Frame(), EcCommand::Frmw, *index, false, reference,
                                                kRegDcSystemTime, BytesOf(dcTime));
    if (timeOffset == 0)
        return kNoFrame;

    if (const int32_t timeWkc = ec_nic_send_confirm(port, *index, timeout); timeWkc <= 0)
        return timeWkc;
    CopyBytes(data, Slice(index.Answer(), kAnswerData));
    dcTime = LoadLe<int64_t>(index.Answer(), timeOffset);
    return LoadLe<uint16_t>(index.Answer(), kAnswerData + data.size());
}

uint16_t ec_dgram_aprd_word(EcNicPort& port, uint16_t adp, uint16_t ado, int32_t timeout) noexcept
{
    return ReadWord(port, EcCommand::Aprd, adp, ado, timeout);
}

uint16_t ec_dgram_fprd_word(EcNicPort& port, uint16_t adp, uint16_t ado, int32_t timeout) noexcept
{
    return ReadWord(port, EcCommand::Fprd, adp, ado, timeout);
}

int32_t ec_dgram_apwr_word(EcNicPort& port, uint16_t adp, uint16_t ado, uint16_t value,
                           int32_t timeout) noexcept
{
    return ec_dgram_apwr(port, adp, ado, BytesOf(value), timeout);
}

int32_t ec_dgram_fpwr_word(EcNicPort& port, uint16_t adp, uint16_t ado, uint16_t value,
                           int32_t timeout) noexcept
{
    return ec_dgram_fpwr(port, adp, ado, BytesOf(value), timeout);
}

} // namespace ravo
