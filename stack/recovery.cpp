#include "stack/recovery.h"

#include "stack/al_state.h"
#include "stack/config.h"
#include "stack/datagram.h"
#include "stack/dc.h"
#include "stack/sii.h"
#include "stack/slave_setup.h"

namespace ravo
{
namespace
{

constexpr uint16_t kNoAddress = 0; // as after power-on
constexpr uint16_t kTemporaryAddress = 0xFFFF;

// Gives the slave at the temporary address another one.
bool Readdress(EcContext& ctx, uint16_t station, int32_t timeout) noexcept
{
    return ec_dgram_fpwr_word(ctx.port, kTemporaryAddress, kRegStationAddress, station, timeout) > 0;
}

// Whether the slave at the temporary address is the one in the record.
bool IsSameDevice(EcContext& ctx, const EcSlave& slave, int32_t timeout) noexcept
{
    const auto holds = [&](uint16_t word, uint32_t expected)
    {
        const auto data = ec_eeprom_read_fp(ctx, kTemporaryAddress, word, kTimeoutEeprom);
        return data && static_cast<uint32_t>(*data) == expected;
    };
    uint16_t alias = 0;
    return ec_dgram_fprd(ctx.port, kTemporaryAddress, kRegStationAlias, BytesOf(alias), timeout) > 0 &&
           alias == slave.alias && holds(kSiiProductCode, slave.product_code) &&
           holds(kSiiVendorId, slave.vendor_id) && holds(kSiiRevision, slave.revision);
}

// Whether the scan found another slave that would pass for this one.
bool HasDouble(const EcContext& ctx, uint16_t slave) noexcept
{
    const EcSlave& record = ctx.slaves[slave];
    for (uint16_t other = 1; IsSlave(ctx, other); ++other)
    {
        const EcSlave& candidate = ctx.slaves[other];
        if (other != slave && IsSameKind(candidate, record) && candidate.alias == record.alias)
            return true;
    }
    return false;
}

} // namespace

// The record keeps its station address throughout, so other threads never reach a slave not yet identified.
bool ec_slave_recover(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept
{
    if (!IsSlave(ctx, slave))
        return false;
    EcSlave& record = ctx.slaves[slave];
    const uint16_t position = PositionAddress(slave);

    uint16_t address = 0;
    if (ec_dgram_aprd(ctx.port, position, kRegStationAddress, BytesOf(address), timeout) <= 0)
        return false;
    if (address == record.station_address)
        return true;
    // A slave is left with the temporary address when an earlier attempt was cut short.
    if (address != kNoAddress && address != kTemporaryAddress)
        return false;
    // Behind a slave that is away, each one has moved up a position, and an identical one further on would
    // take the missing one's address; a device added ahead may be identical too. So a position counts only
    // while the segment has as many slaves as the scan found, or fewer where none of them could pass for this
    // one.
    const int32_t count = ec_count_slaves(ctx, timeout);
    if (count > ctx.slave_count || (count < ctx.slave_count && HasDouble(ctx, slave)))
        return false;

    const auto lock = LockSlave(ctx, slave);
    Readdress(ctx, kNoAddress, 0);
    if (ec_dgram_apwr_word(ctx.port, position, kRegStationAddress, kTemporaryAddress, timeout) > 0)
    {
        SeizeEeprom(ctx.port, kTemporaryAddress);
        if (IsSameDevice(ctx, record, timeout))
        {
            record.eeprom_pdi_owned = false;
            return Readdress(ctx, record.station_address, timeout);
        }
    }
    Readdress(ctx, kNoAddress, timeout);
    return false;
}

uint16_t ec_slave_reconfigure(EcContext& ctx, uint16_t slave, int32_t timeout) noexcept
{
    if (!IsSlave(ctx, slave))
        return kAlNone;
    const auto lock = LockSlave(ctx, slave);
    EcSlave& record = ctx.slaves[slave];

    const auto request = [&](uint16_t state)
    {
        const uint16_t control = ec_with_acknowledge(ctx, slave, state);
        return WriteConfirmed(ctx.port, record.station_address, kRegAlControl, BytesOf(control), timeout);
    };
    const auto await = [&](uint16_t state) { return ec_wait_state(ctx, slave, state, kTimeoutState); };
    // As in the bring-up: the mailbox in INIT, so that the slave takes PRE-OP, and the process data in
    // PRE-OP.
    const unsigned behindMailbox = record.mbx_length != 0 ? kFirstSmBehindMailbox : 0;
    const auto writeSms = [&](unsigned first, unsigned end)
    {
        for (unsigned n = first; n < end; ++n)
        {
            if (record.sm[n].start != 0 && !WriteSm(ctx, record, n, timeout))
                return false;
        }
        return true;
    };

    if (!request(kAlInit))
        return kAlNone;
    ec_eeprom_to_pdi(ctx, slave);
    if (const uint16_t state = await(kAlInit); state != kAlInit)
        return state;

    // A slave left in BOOT may still show its bootstrap mailbox in its first two sync managers, which give it
    // up only while disabled, whether they carry a mailbox after it or process data.
    if (record.mbx_state.elsewhere && !DisableSms(ctx, record, kFirstSmBehindMailbox, timeout))
        return kAlNone;
    if (!writeSms(0, behindMailbox))
        return kAlNone;
    record.mbx_state.elsewhere = false;
    request(kAlPreOp);
    if (const uint16_t state = await(kAlPreOp); state != kAlPreOp)
        return state;

    if (record.setup_hook != nullptr)
        record.setup_hook(slave);
    // A slave takes SAFE-OP only with its process data mapped.
    if (!writeSms(behindMailbox, kMaxSms) || !WriteFmmus(ctx, record, timeout) || !ec_dc_restore(ctx, slave))
    {
        request(kAlInit);
        return kAlNone;
    }
    request(kAlSafeOp);
    return await(kAlSafeOp);
}

} // namespace ravo
