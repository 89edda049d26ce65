// Blocking datagram commands: each sends one frame, again if need be, and waits for its answer.
// Any thread may issue them at any time.
//
//     uint16_t status = 0;
//     if (ec_dgram_fprd(port, station, kRegAlStatus, BytesOf(status), kTimeoutFrame) > 0) ...
//
// `adp` is a position (see PositionAddress), a station address, or 0 for a broadcast; `ado` is the register.
// The result is the working counter, or kNoFrame when no answer came in time, the port is closed or the data
// does not fit a frame. A read changes `data` only when the result is above 0.
#pragma once

#include "common/bytes.h"
#include "stack/port.h"
#include "stack/registers.h"

namespace ravo
{

int32_t ec_dgram_brd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;
int32_t ec_dgram_aprd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;
int32_t ec_dgram_fprd(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;
int32_t ec_dgram_armw(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;
int32_t ec_dgram_frmw(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;

int32_t ec_dgram_bwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept;
int32_t ec_dgram_apwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept;
int32_t ec_dgram_fpwr(EcNicPort& port, uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept;

int32_t ec_dgram_lrd(EcNicPort& port, uint32_t address, Bytes data, int32_t timeout) noexcept;
int32_t ec_dgram_lwr(EcNicPort& port, uint32_t address, ConstBytes data, int32_t timeout) noexcept;
int32_t ec_dgram_lrw(EcNicPort& port, uint32_t address, Bytes data, int32_t timeout) noexcept;

// LRW, and in the same frame the system time of station `reference` goes to the others and into `dcTime`.
int32_t ec_dgram_lrw_dc(EcNicPort& port, uint32_t address, Bytes data, uint16_t reference, int64_t& dcTime,
                        int32_t timeout) noexcept;

// The register's value; 0 when it could not be read.
uint16_t ec_dgram_aprd_word(EcNicPort& port, uint16_t adp, uint16_t ado, int32_t timeout) noexcept;
uint16_t ec_dgram_fprd_word(EcNicPort& port, uint16_t adp, uint16_t ado, int32_t timeout) noexcept;

int32_t ec_dgram_apwr_word(EcNicPort& port, uint16_t adp, uint16_t ado, uint16_t value,
                           int32_t timeout) noexcept;
int32_t ec_dgram_fpwr_word(EcNicPort& port, uint16_t adp, uint16_t ado, uint16_t value,
                           int32_t timeout) noexcept;

// Repeats a command until a slave has carried it out, four times at most. Returns its last result.
template <class Command>
int32_t UntilAnswered(Command command)
{
    constexpr int kTries = 4;
    int32_t wkc = 0;
    for (int tries = 0; tries < kTries && wkc <= 0; ++tries)
        wkc = command();
    return wkc;
}

// A write that the slave must not miss. True when it has confirmed one of the tries.
inline bool WriteConfirmed(EcNicPort& port, uint16_t station, uint16_t reg, ConstBytes data,
                           int32_t timeout) noexcept
{
    return UntilAnswered([&] { return ec_dgram_fpwr(port, station, reg, data, timeout); }) > 0;
}

// An FPRD that would rather wait, up to 200 ms on a bad cable, than take the late answer to an earlier one.
int32_t ReadFresh(EcNicPort& port, uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept;

// ---- Default forms

inline int32_t ec_dgram_brd(uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_brd(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_aprd(uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_aprd(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_fprd(uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_fprd(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_armw(uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_armw(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_frmw(uint16_t adp, uint16_t ado, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_frmw(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_bwr(uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return ec_dgram_bwr(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_apwr(uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return ec_dgram_apwr(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_fpwr(uint16_t adp, uint16_t ado, ConstBytes data, int32_t timeout) noexcept
{
    return ec_dgram_fpwr(ec_default_port, adp, ado, data, timeout);
}

inline int32_t ec_dgram_lrd(uint32_t address, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_lrd(ec_default_port, address, data, timeout);
}

inline int32_t ec_dgram_lwr(uint32_t address, ConstBytes data, int32_t timeout) noexcept
{
    return ec_dgram_lwr(ec_default_port, address, data, timeout);
}

inline int32_t ec_dgram_lrw(uint32_t address, Bytes data, int32_t timeout) noexcept
{
    return ec_dgram_lrw(ec_default_port, address, data, timeout);
}

inline int32_t ec_dgram_lrw_dc(uint32_t address, Bytes data, uint16_t reference, int64_t& dcTime,
                               int32_t timeout) noexcept
{
    return ec_dgram_lrw_dc(ec_default_port, address, data, reference, dcTime, timeout);
}

inline uint16_t ec_dgram_aprd_word(uint16_t adp, uint16_t ado, int32_t timeout) noexcept
{
    return ec_dgram_aprd_word(ec_default_port, adp, ado, timeout);
}

inline uint16_t ec_dgram_fprd_word(uint16_t adp, uint16_t ado, int32_t timeout) noexcept
{
    return ec_dgram_fprd_word(ec_default_port, adp, ado, timeout);
}

inline int32_t ec_dgram_apwr_word(uint16_t adp, uint16_t ado, uint16_t value, int32_t timeout) noexcept
{
    return ec_dgram_apwr_word(ec_default_port, adp, ado, value, timeout);
}

inline int32_t ec_dgram_fpwr_word(uint16_t adp, uint16_t ado, uint16_t value, int32_t timeout) noexcept
{
    return ec_dgram_fpwr_word(ec_default_port, adp, ado, value, timeout);
}

} // namespace ravo
