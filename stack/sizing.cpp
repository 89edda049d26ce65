#include "stack/sizing.h"

#include "stack/al_state.h"
#include "stack/coe_pdo_map.h"
#include "stack/sii.h"
#include "stack/slave_setup.h"
#include "stack/soe.h"

#include <cstdio>

namespace ravo
{
namespace
{

// A size beyond the record's range must not wrap to a harmless one: at the limit, the mapping refuses it.
uint16_t RecordBits(int64_t bits) noexcept
{
    return static_cast<uint16_t>(std::clamp<int64_t>(bits, 0, UINT16_MAX));
}

uint32_t RecordBytes(uint16_t bits) noexcept
{
    return bits < 8 ? 0 : SmLengthFor(bits);
}

bool HasProcessData(const EcSlave& slave) noexcept
{
    return slave.output_bits != 0 || slave.input_bits != 0;
}

uint16_t SizeFromSii(EcContext& ctx, uint16_t slave, bool outputs) noexcept
{
    EcSiiPdo pdo{};
    const uint32_t bits = ec_sii_pdo(ctx, slave, pdo, outputs);
    std::printf("  SII %csize:%d\n", outputs ? 'O' : 'I', static_cast<int>(bits));

    EcSlave& record = ctx.slaves[slave];
    for (int n = 0; n < static_cast<int>(kMaxSms); ++n)
    {
        if (pdo.sm_bits[n] == 0)
            continue;
        record.sm[n].length = SmLengthFor(pdo.sm_bits[n]);
        record.sm_type[n] = outputs ? kSmOutputs : kSmInputs;
        std::printf("    SM%d length %d\n", n, static_cast<int>(pdo.sm_bits[n]));
    }
    return RecordBits(bits);
}

} // namespace

void ec_map_mailbox_pdos(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return;
    EcSlave& record = ctx.slaves[slave];
    ec_wait_state(ctx, slave, kAlPreOp, kTimeoutState);
    std::printf(" >Slave %d, configadr %x, state %2.2x\n", slave, record.station_address, record.state.Get());
    if (record.setup_hook != nullptr)
        record.setup_hook(slave);
    if (record.known_device_row != 0)
        return;

    int32_t outputs = 0;
    int32_t inputs = 0;
    ctx.coe_mappings[slave] = {};
    if ((record.mbx_protocols & kProtocolCoe) != 0)
    {
        const bool completeAccess = (record.coe_details & kCoeCompleteAccess) != 0;
        if (!completeAccess || !ec_pdo_map_read_ca(ctx, slave, outputs, inputs))
            ec_pdo_map_read(ctx, slave, outputs, inputs);
        std::printf("  CoE Osize:%d Isize:%d\n", outputs, inputs);
    }
    if (outputs == 0 && inputs == 0 && (record.mbx_protocols & kProtocolSoe) != 0)
    {
        ec_soe_map_read(ctx, slave, outputs, inputs);
        record.sm[2].length = SmLengthFor(outputs);
        record.sm[3].length = SmLengthFor(inputs);
        std::printf("  SoE Osize:%d Isize:%d\n", outputs, inputs);
        if (outputs != 0 || inputs != 0)
            ctx.coe_mappings[slave] = {}; // what the drives exchange is not in those objects
    }
    record.output_bits = RecordBits(outputs);
    record.input_bits = RecordBits(inputs);
}

bool ec_mapping_copy_from_twin(EcContext& ctx, uint16_t slave) noexcept
{
    const uint16_t twin = FindTwin(ctx, slave);
    if (twin == 0)
        return false;

    EcSlave& record = ctx.slaves[slave];
    for (size_t n = 0; n < kMaxSms; ++n)
        record.sm[n].length = ctx.slaves[twin].sm[n].length;
    record.sm_type = ctx.slaves[twin].sm_type;
    record.output_bits = ctx.slaves[twin].output_bits;
    record.input_bits = ctx.slaves[twin].input_bits;
    ctx.coe_mappings[slave] = ctx.coe_mappings[twin]; // where its objects lie, with the sizes
    std::printf("Copy mapping slave %d from %d.\n", slave, twin);
    return true;
}

bool ec_map_from_sii(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return false;
    // A slave whose CoE assignment was read exchanges what that says, even if it is nothing.
    EcSlave& record = ctx.slaves[slave];
    const bool sized = HasProcessData(record) || ctx.coe_mappings[slave].read;
    if (!sized)
        ec_mapping_copy_from_twin(ctx, slave);
    if (!sized && !HasProcessData(record))
    {
        SiiReader sii(ctx, slave);
        record.input_bits = SizeFromSii(ctx, slave, false);
        record.output_bits = SizeFromSii(ctx, slave, true);
        if (sii.LostARead())
            return false;
        // Such a slave may have no PDOs at all, as a coupler has none, but whoever expects some must be told.
        if (!HasProcessData(record) && (sii.OutOfReach(kSiiRxPdos) || sii.OutOfReach(kSiiTxPdos)))
            std::printf("Slave %d lists no PDOs in the part of its SII that is read, and is mapped without "
                        "process data.\n",
                        slave);
    }
    std::printf("     ISIZE:%d %d OSIZE:%d\n", record.input_bits, record.input_bits, record.output_bits);
    return true;
}

bool ec_sm_program(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return false;
    EcSlave& record = ctx.slaves[slave];
    std::printf("  SM programming\n");
    for (unsigned n = record.mbx_length != 0 ? kFirstSmBehindMailbox : 0; n < kMaxSms; ++n)
    {
        EcSm& sm = record.sm[n];
        if (sm.start == 0)
            continue;
        if (sm.length == 0 && n >= kFirstSmBehindMailbox)
            sm.flags &= ~kSmEnable;
        if (!WriteSm(ctx, record, n, kTimeoutRegister))
            return false;
        std::printf("    SM%d Type:%d StartAddr:%4.4x Flags:%8.8x\n", n, record.sm_type[n], sm.start,
                    sm.flags);
    }
    record.input_bytes = RecordBytes(record.input_bits);
    record.output_bytes = RecordBytes(record.output_bits);
    return true;
}

} // namespace ravo
