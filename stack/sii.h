// The slave information (SII) in a slave's EEPROM: fixed words, then a chain of categories. It is read
// through a cache that holds one slave at a time. Every walk ends, whatever the EEPROM holds.
#pragma once

#include "stack/context.h"
#include "stack/eeprom.h"

#include <span>

namespace ravo
{

// Word addresses. A mailbox has its offset in one word and its length in the next.
constexpr uint16_t kSiiVendorId = 0x08;
constexpr uint16_t kSiiProductCode = 0x0A;
constexpr uint16_t kSiiRevision = 0x0C;
constexpr uint16_t kSiiBootWriteMailbox = 0x14;
constexpr uint16_t kSiiBootReadMailbox = 0x16;
constexpr uint16_t kSiiWriteMailbox = 0x18;
constexpr uint16_t kSiiReadMailbox = 0x1A;
constexpr uint16_t kSiiMailboxProtocols = 0x1C;
constexpr uint16_t kSiiCategories = 0x40;

// Category types.
constexpr uint16_t kSiiStrings = 10;
constexpr uint16_t kSiiGeneral = 30;
constexpr uint16_t kSiiFmmus = 40;
constexpr uint16_t kSiiSms = 41;
constexpr uint16_t kSiiTxPdos = 50; // inputs
constexpr uint16_t kSiiRxPdos = 51; // outputs
constexpr uint16_t kSiiEnd = 0xFFFF;

// In these three, `start` is the byte address of the category's length word, 0 when there is none.
struct EcSiiFmmu
{
    uint16_t start;
    uint16_t count;
    std::array<uint8_t, kMaxFmmus> function;
};

struct EcSiiSm
{
    uint16_t start;
    uint16_t count;

    // The entry read last.
    uint16_t physical_start;
    uint16_t length;
    uint8_t control;
    uint8_t status;
    uint8_t activate;
    uint8_t pdi_control;
};

struct EcSiiPdo
{
    static constexpr size_t kRoom = 64; // PDOs are numbered from 1

    uint16_t start;
    uint16_t length; // in words
    uint16_t count;
    std::array<uint16_t, kRoom> index;
    std::array<uint16_t, kRoom> sm;
    std::array<uint16_t, kRoom> bits;
    std::array<uint32_t, kMaxSms> sm_bits;
};

// Reads one slave's SII by byte address. While it lives, the slave and the cache are locked, so the functions
// below find the cache as they left it; at its end the EEPROM goes back to the PDI if that had it.
class SiiReader
{
public:
    SiiReader(EcContext& ctx, uint16_t slave) noexcept;

    // 0xFF beyond the cache. 0 for a byte that cannot be read, and from then on for all that are not cached.
    uint8_t Byte(size_t address) noexcept;
    uint16_t Word(size_t address) noexcept;
    bool Failed() const noexcept { return m_failed; }

    // Whether a read got no reply since this reader began, also one by the functions below. What they took
    // for absent may then be there.
    bool LostARead() const noexcept { return m_ctx.sii_lost_reads != m_lostBefore; }

    // The byte address of the category's length word, which its data follows; 0 when there is none.
    uint16_t FindCategory(uint16_t type) noexcept;
    // Whether the categories before it run on beyond the cache, so that it may lie out of reach.
    bool OutOfReach(uint16_t type) noexcept;

private:
    // FindCategory's result, or kSiiCacheBytes where the walk leaves the cache.
    size_t WalkTo(uint16_t type) noexcept;

    EcContext& m_ctx;
    uint16_t m_slave;
    EepromLoan m_loan;
    std::scoped_lock<platform::Mutex> m_cacheLock;
    uint32_t m_lostBefore;
    bool m_failed = false;
};

// As SiiReader::Byte, but the EEPROM stays with the master.
uint8_t ec_sii_byte(EcContext& ctx, uint16_t slave, uint16_t address) noexcept;

// To the rest, a category that cannot be read is absent.
uint16_t ec_sii_find_category(EcContext& ctx, uint16_t slave, uint16_t type) noexcept;

// Only the first kSiiCacheBytes of an SII are read: true when the category of that type is not found in them,
// but the chain of categories goes on behind them.
bool ec_sii_out_of_reach(EcContext& ctx, uint16_t slave, uint16_t type) noexcept;

// String n, counted from 1: zero-terminated, cut to `out` and to 62 characters, empty when there is no such
// string. Without a strings category `out` stays as it is, and the result is false.
bool ec_sii_string(EcContext& ctx, std::span<char> out, uint16_t slave, uint16_t n) noexcept;

// The number of entries. ec_sii_sm reads entry 0 as well.
uint16_t ec_sii_fmmu(EcContext& ctx, uint16_t slave, EcSiiFmmu& fmmu) noexcept;
uint16_t ec_sii_sm(EcContext& ctx, uint16_t slave, EcSiiSm& sm) noexcept;
bool ec_sii_sm_next(EcContext& ctx, uint16_t slave, EcSiiSm& sm, uint16_t n) noexcept;

// The bits of all PDOs that have a sync manager: the outputs when `rx`, else the inputs.
uint32_t ec_sii_pdo(EcContext& ctx, uint16_t slave, EcSiiPdo& pdo, bool rx) noexcept;

// ---- Default forms

inline uint8_t ec_sii_byte(uint16_t slave, uint16_t address) noexcept
{
    return ec_sii_byte(ec_default_context, slave, address);
}

inline uint16_t ec_sii_find_category(uint16_t slave, uint16_t type) noexcept
{
    return ec_sii_find_category(ec_default_context, slave, type);
}

inline bool ec_sii_string(std::span<char> out, uint16_t slave, uint16_t n) noexcept
{
    return ec_sii_string(ec_default_context, out, slave, n);
}

inline uint16_t ec_sii_fmmu(uint16_t slave, EcSiiFmmu& fmmu) noexcept
{
    return ec_sii_fmmu(ec_default_context, slave, fmmu);
}

inline uint16_t ec_sii_sm(uint16_t slave, EcSiiSm& sm) noexcept
{
    return ec_sii_sm(ec_default_context, slave, sm);
}

inline bool ec_sii_sm_next(uint16_t slave, EcSiiSm& sm, uint16_t n) noexcept
{
    return ec_sii_sm_next(ec_default_context, slave, sm, n);
}

inline uint32_t ec_sii_pdo(uint16_t slave, EcSiiPdo& pdo, bool rx) noexcept
{
    return ec_sii_pdo(ec_default_context, slave, pdo, rx);
}

} // namespace ravo
