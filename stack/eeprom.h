// A slave's EEPROM, through the registers of its controller. Addresses count 16-bit words.
//
// The EEPROM belongs either to the master or to the slave's own processor (the PDI). The forms that take a
// slave number fetch it for the master first; those by position (_ap) and by station address (_fp) leave that
// to the caller. Each command holds the slave's lock; hold it yourself to keep several together.
#pragma once

#include "stack/context.h"

#include <optional>

namespace ravo
{

// How many bytes one read brings.
inline size_t EepromReadBytes(const EcSlave& slave) noexcept
{
    return slave.eeprom_8byte ? 8 : 4;
}

// The working counter of the last write; 1 when the EEPROM was there already.
int32_t ec_eeprom_to_master(EcContext& ctx, uint16_t slave) noexcept;
int32_t ec_eeprom_to_pdi(EcContext& ctx, uint16_t slave) noexcept;

// True once the slave has answered that its EEPROM is not busy.
bool ec_eeprom_wait_ap(EcContext& ctx, uint16_t position, uint16_t& status, int32_t timeout) noexcept;
bool ec_eeprom_wait_fp(EcContext& ctx, uint16_t station, uint16_t& status, int32_t timeout) noexcept;

// 8 bytes, or 4 in the low half where the slave reads no more at a time. Nothing when the read failed.
std::optional<uint64_t> ec_eeprom_read_ap(EcContext& ctx, uint16_t position, uint16_t word,
                                          int32_t timeout) noexcept;
std::optional<uint64_t> ec_eeprom_read_fp(EcContext& ctx, uint16_t station, uint16_t word,
                                          int32_t timeout) noexcept;
std::optional<uint64_t> ec_eeprom_read(EcContext& ctx, uint16_t slave, uint16_t word,
                                       int32_t timeout) noexcept;

// True when the slave has confirmed the write.
bool ec_eeprom_write_ap(EcContext& ctx, uint16_t position, uint16_t word, uint16_t data,
                        int32_t timeout) noexcept;
bool ec_eeprom_write_fp(EcContext& ctx, uint16_t station, uint16_t word, uint16_t data,
                        int32_t timeout) noexcept;
bool ec_eeprom_write(EcContext& ctx, uint16_t slave, uint16_t word, uint16_t data, int32_t timeout) noexcept;

// A read of 4 bytes in two halves, so that many slaves can work at once. Fetch only what was requested with
// success: otherwise the slave still shows the data of its last read.
bool ec_eeprom_read_request(EcContext& ctx, uint16_t slave, uint16_t word) noexcept;
std::optional<uint32_t> ec_eeprom_read_fetch(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept;

// Copies the SII categories, from word 0x40 up to the first blank or the end of `buffer`. Returns the number
// of bytes, or nothing when a read failed.
std::optional<size_t> ec_eeprom_dump(EcContext& ctx, uint16_t slave, Bytes buffer) noexcept;

// Takes the EEPROM of a station for the master, whoever is thought to have it. Returns the working counter.
int32_t SeizeEeprom(EcNicPort& port, uint16_t station) noexcept;

// Holds a slave's lock for a scope, at whose end the EEPROM goes back to the PDI if that had it.
class EepromLoan
{
public:
    EepromLoan(EcContext& ctx, uint16_t slave) noexcept;
    ~EepromLoan();

private:
    EcContext& m_ctx;
    uint16_t m_slave;
    std::scoped_lock<platform::Mutex> m_lock;
    bool m_fromPdi;
};

// ---- Default forms

inline int32_t ec_eeprom_to_master(uint16_t slave) noexcept
{
    return ec_eeprom_to_master(ec_default_context, slave);
}

inline int32_t ec_eeprom_to_pdi(uint16_t slave) noexcept
{
    return ec_eeprom_to_pdi(ec_default_context, slave);
}

inline bool ec_eeprom_wait_ap(uint16_t position, uint16_t& status, int32_t timeout) noexcept
{
    return ec_eeprom_wait_ap(ec_default_context, position, status, timeout);
}

inline bool ec_eeprom_wait_fp(uint16_t station, uint16_t& status, int32_t timeout) noexcept
{
    return ec_eeprom_wait_fp(ec_default_context, station, status, timeout);
}

inline std::optional<uint64_t> ec_eeprom_read_ap(uint16_t position, uint16_t word, int32_t timeout) noexcept
{
    return ec_eeprom_read_ap(ec_default_context, position, word, timeout);
}

inline std::optional<uint64_t> ec_eeprom_read_fp(uint16_t station, uint16_t word, int32_t timeout) noexcept
{
    return ec_eeprom_read_fp(ec_default_context, station, word, timeout);
}

inline std::optional<uint64_t> ec_eeprom_read(uint16_t slave, uint16_t word, int32_t timeout) noexcept
{
    return ec_eeprom_read(ec_default_context, slave, word, timeout);
}

inline bool ec_eeprom_write_ap(uint16_t position, uint16_t word, uint16_t data, int32_t timeout) noexcept
{
    return ec_eeprom_write_ap(ec_default_context, position, word, data, timeout);
}

inline bool ec_eeprom_write_fp(uint16_t station, uint16_t word, uint16_t data, int32_t timeout) noexcept
{
    return ec_eeprom_write_fp(ec_default_context, station, word, data, timeout);
}

inline bool ec_eeprom_write(uint16_t slave, uint16_t word, uint16_t data, int32_t timeout) noexcept
{
    return ec_eeprom_write(ec_default_context, slave, word, data, timeout);
}

inline bool ec_eeprom_read_request(uint16_t slave, uint16_t word) noexcept
{
    return ec_eeprom_read_request(ec_default_context, slave, word);
}

inline std::optional<uint32_t> ec_eeprom_read_fetch(uint16_t slave, int32_t timeout) noexcept
{
    return ec_eeprom_read_fetch(ec_default_context, slave, timeout);
}

inline std::optional<size_t> ec_eeprom_dump(uint16_t slave, Bytes buffer) noexcept
{
    return ec_eeprom_dump(ec_default_context, slave, buffer);
}

} // namespace ravo
