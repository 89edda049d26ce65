#include "stack/sii.h"

#include <algorithm>
#include <string_view>

namespace ravo
{
namespace
{

constexpr size_t kWordBytes = 2;
constexpr size_t kSmBytes = 8;
constexpr uint8_t kBlankByte = 0xFF;

// A PDO is a header and its entries, all of one size.
constexpr size_t kPdoRecordBytes = 8;
constexpr size_t kPdoEntryCount = 2; // offsets in the header
constexpr size_t kPdoSm = 3;
constexpr size_t kPdoEntryBits = 5; // offset in an entry

// A refusal is a reply: a small EEPROM gives it to a walk that meets no end mark.
bool EepromRefused(EcContext& ctx, uint16_t slave) noexcept
{
    uint16_t status = 0;
    return IsSlave(ctx, slave) && ec_eeprom_wait_fp(ctx, ctx.slaves[slave].station_address, status, 0) &&
           (status & kEepromNack) != 0;
}

// The caller holds the slave's lock and the cache's. A failed read is not cached, so it can be tried again.
std::optional<uint8_t> CachedByte(EcContext& ctx, uint16_t slave, size_t address, bool mayRead) noexcept
{
    if (ctx.sii_slave != slave)
    {
        ctx.sii_bitmap.reset();
        ctx.sii_slave = slave;
    }
    if (address >= kSiiCacheBytes)
        return kBlankByte;
    if (ctx.sii_bitmap[address])
        return ctx.sii_cache[address];
    if (!mayRead)
        return std::nullopt;

    const auto word = static_cast<uint16_t>(address / kWordBytes);
    const auto data = ec_eeprom_read(ctx, slave, word, kTimeoutEeprom);
    if (!data)
    {
        if (!EepromRefused(ctx, slave))
            ++ctx.sii_lost_reads;
        return std::nullopt;
    }

    const size_t start = word * kWordBytes;
    const size_t count =
        CopyBytes(Slice(Bytes(ctx.sii_cache), start, EepromReadBytes(ctx.slaves[slave])), BytesOf(*data));
    for (size_t i = 0; i < count; ++i)
        ctx.sii_bitmap[start + i] = true;
    return ctx.sii_cache[address];
}

// A category's size in bytes, as far as it lies within reach.
size_t CategoryBytes(SiiReader& sii, uint16_t start) noexcept
{
    const size_t data = start + kWordBytes;
    return start == 0 || data >= kSiiCacheBytes
               ? 0
               : std::min(sii.Word(start) * kWordBytes, kSiiCacheBytes - data);
}

} // namespace

SiiReader::SiiReader(EcContext& ctx, uint16_t slave) noexcept
    : m_ctx(ctx), m_slave(slave), m_loan(ctx, slave), m_cacheLock(ctx.sii_lock),
      m_lostBefore(ctx.sii_lost_reads)
{
}

uint8_t SiiReader::Byte(size_t address) noexcept
{
    // After one failure, every further read would only wait for its time-out.
    const std::optional<uint8_t> byte = CachedByte(m_ctx, m_slave, address, !m_failed);
    m_failed = m_failed || !byte;
    return byte.value_or(0);
}

uint16_t SiiReader::Word(size_t address) noexcept
{
    const uint8_t low = Byte(address);
    return static_cast<uint16_t>(low | Byte(address + 1) << 8);
}

size_t SiiReader::WalkTo(uint16_t type) noexcept
{
    for (size_t address = kSiiCategories * kWordBytes;;)
    {
        if (address + kWordBytes > kSiiCacheBytes)
            return kSiiCacheBytes;
        const uint16_t found = Word(address);
        if (found == kSiiEnd || m_failed)
            return 0;
        address += kWordBytes;
        if (found == type)
            return address;
        address += kWordBytes + Word(address) * kWordBytes;
    }
}

uint16_t SiiReader::FindCategory(uint16_t type) noexcept
{
    const size_t address = WalkTo(type);
    return address < kSiiCacheBytes ? static_cast<uint16_t>(address) : 0;
}

bool SiiReader::OutOfReach(uint16_t type) noexcept
{
    return WalkTo(type) == kSiiCacheBytes;
}

uint8_t ec_sii_byte(EcContext& ctx, uint16_t slave, uint16_t address) noexcept
{
    const auto slaveLock = LockSlave(ctx, slave);
    const std::scoped_lock cacheLock(ctx.sii_lock);
    return CachedByte(ctx, slave, address, true).value_or(0);
}

uint16_t ec_sii_find_category(EcContext& ctx, uint16_t slave, uint16_t type) noexcept
{
    return SiiReader(ctx, slave).FindCategory(type);
}

bool ec_sii_out_of_reach(EcContext& ctx, uint16_t slave, uint16_t type) noexcept
{
    return SiiReader(ctx, slave).OutOfReach(type);
}

bool ec_sii_string(EcContext& ctx, std::span<char> out, uint16_t slave, uint16_t n) noexcept
{
    SiiReader sii(ctx, slave);
    const uint16_t start = sii.FindCategory(kSiiStrings);
    if (start == 0 || out.empty())
        return false;

    // The number of strings, then each with its length in front.
    EcName text{};
    size_t address = start + kWordBytes;
    const uint8_t count = sii.Byte(address++);
    if (n >= 1 && n <= count)
    {
        for (uint16_t skipped = 1; skipped < n; ++skipped)
            address += 1 + sii.Byte(address);
        const size_t length = std::min<size_t>(sii.Byte(address++), text.size() - 1);
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(sii.Byte(address + i));
    }
    if (sii.Failed())
        return false;

    out[std::string_view(text.data()).copy(out.data(), out.size() - 1)] = '\0';
    return true;
}

uint16_t ec_sii_fmmu(EcContext& ctx, uint16_t slave, EcSiiFmmu& fmmu) noexcept
{
    SiiReader sii(ctx, slave);
    fmmu = {};
    fmmu.start = sii.FindCategory(kSiiFmmus);
    fmmu.count = static_cast<uint16_t>(CategoryBytes(sii, fmmu.start));
    for (size_t n = 0; n < fmmu.count && n < kMaxFmmus; ++n)
        fmmu.function[n] = sii.Byte(fmmu.start + kWordBytes + n);
    if (sii.Failed())
        fmmu = {};
    return fmmu.count;
}

uint16_t ec_sii_sm(EcContext& ctx, uint16_t slave, EcSiiSm& sm) noexcept
{
    SiiReader sii(ctx, slave);
    sm = {};
    sm.start = sii.FindCategory(kSiiSms);
    sm.count = static_cast<uint16_t>(CategoryBytes(sii, sm.start) / kSmBytes);
    if (!ec_sii_sm_next(ctx, slave, sm, 0))
        sm.count = 0;
    return sm.count;
}

bool ec_sii_sm_next(EcContext& ctx, uint16_t slave, EcSiiSm& sm, uint16_t n) noexcept
{
    if (n >= sm.count)
        return false;
    SiiReader sii(ctx, slave);
    const size_t entry = sm.start + kWordBytes + n * kSmBytes;
    sm.physical_start = sii.Word(entry);
    sm.length = sii.Word(entry + 2);
    sm.control = sii.Byte(entry + 4);
    sm.status = sii.Byte(entry + 5);
    sm.activate = sii.Byte(entry + 6);
    sm.pdi_control = sii.Byte(entry + 7);
    return !sii.Failed();
}

uint32_t ec_sii_pdo(EcContext& ctx, uint16_t slave, EcSiiPdo& pdo, bool rx) noexcept
{
    SiiReader sii(ctx, slave);
    pdo = {};
    pdo.start = sii.FindCategory(rx ? kSiiRxPdos : kSiiTxPdos);
    if (pdo.start == 0)
        return 0;
    pdo.length = sii.Word(pdo.start);

    uint32_t total = 0;
    size_t address = pdo.start + kWordBytes;
    const size_t end = address + CategoryBytes(sii, pdo.start);
    while (address + kPdoRecordBytes <= end && pdo.count + 1U < EcSiiPdo::kRoom)
    {
        const uint16_t n = ++pdo.count;
        pdo.index[n] = sii.Word(address);
        const uint8_t entries = sii.Byte(address + kPdoEntryCount);
        pdo.sm[n] = sii.Byte(address + kPdoSm);
        if (pdo.sm[n] < kMaxSms)
        {
            for (size_t entry = 1; entry <= entries; ++entry)
                pdo.bits[n] += sii.Byte(address + entry * kPdoRecordBytes + kPdoEntryBits);
            pdo.sm_bits[pdo.sm[n]] += pdo.bits[n];
            total += pdo.bits[n];
        }
        address += (1U + entries) * kPdoRecordBytes;
    }

    if (!sii.Failed())
        return total;
    pdo = {}; // a part of the size would pass for the whole
    return 0;
}

} // namespace ravo
