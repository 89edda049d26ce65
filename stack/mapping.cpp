#include "stack/mapping.h"

#include "stack/al_state.h"
#include "stack/config.h"
#include "stack/eeprom.h"
#include "stack/process_data.h"
#include "stack/sii.h"
#include "stack/sizing.h"
#include "stack/slave_setup.h"

#include <cstdio>

namespace ravo
{
namespace
{

static_assert(kMaxSegmentBytes + kDatagramOverhead + sizeof(int64_t) <= kMaxDatagramBytes);

// All that differs between outputs and inputs.
struct Direction
{
    uint8_t smType;
    uint8_t fmmuType;
    uint16_t EcSlave::*bits;
    uint32_t EcSlave::*bytes;
    uint8_t* EcSlave::*data;
    uint8_t EcSlave::*startBit;
    uint16_t EcGroup::*fmmuCount;
};

constexpr Direction kOutputs{kSmOutputs,
                             kFmmuWrite,
                             &EcSlave::output_bits,
                             &EcSlave::output_bytes,
                             &EcSlave::outputs,
                             &EcSlave::output_start_bit,
                             &EcGroup::output_fmmu_count};
constexpr Direction kInputs{kSmInputs,
                            kFmmuRead,
                            &EcSlave::input_bits,
                            &EcSlave::input_bytes,
                            &EcSlave::inputs,
                            &EcSlave::input_start_bit,
                            &EcGroup::input_fmmu_count};

template <class Step>
void ForEachMember(EcContext& ctx, uint8_t group, Step step) noexcept
{
    for (uint16_t slave = 1; IsSlave(ctx, slave); ++slave)
    {
        if (group == 0 || ctx.slaves[slave].group == group)
            step(slave);
    }
}

// The same, up to the first slave for which the step fails.
template <class Step>
bool AllMembers(EcContext& ctx, uint8_t group, Step step) noexcept
{
    bool done = true;
    ForEachMember(ctx, group, [&](uint16_t slave) { done = done && step(slave); });
    return done;
}

bool Refuse(uint16_t slave, const char* why) noexcept
{
    std::printf("Slave %d cannot be mapped: %s.\n", slave, why);
    return false;
}

bool Refuse(uint16_t slave, const char* what, size_t limit) noexcept
{
    std::printf("Slave %d cannot be mapped: it exceeds the limit of %zu %s.\n", slave, limit, what);
    return false;
}

// A stretch of a slave's memory that one FMMU can map.
struct Stretch
{
    uint16_t start = 0;
    size_t bytes = 0;
};

// The sync managers of a type from number `n` on, as far as each begins where the last one ends. `n` moves
// behind them.
Stretch NextStretch(const EcSlave& slave, uint8_t smType, size_t wantedBytes, unsigned& n) noexcept
{
    Stretch stretch;
    for (; n < kMaxSms && stretch.bytes < wantedBytes; ++n)
    {
        const EcSm& sm = slave.sm[n];
        if (slave.sm_type[n] != smType || sm.start == 0 || sm.length == 0)
            continue;
        if (stretch.bytes == 0)
            stretch.start = sm.start;
        else if (sm.start != stretch.start + stretch.bytes)
            break;
        std::printf("      SM%d\n", n);
        stretch.bytes += sm.length;
    }
    stretch.bytes = std::min(stretch.bytes, wantedBytes);
    return stretch;
}

// Works out a group's layout in the records alone, so that nothing of a refused one reaches the slaves.
// A slave that cannot be mapped whatever its place makes a misfit, which the others can do without; a limit
// of the whole network refuses the group.
class Layout
{
public:
    Layout(EcContext& ctx, Bytes ioMap, uint8_t group) noexcept
        : m_ctx(ctx), m_map(ioMap), m_groupNumber(group), m_group(ctx.groups[group])
    {
    }

    // False after a console line that names the limit.
    bool Plan() noexcept
    {
        if (!PlaceAll(kOutputs))
            return false;
        const size_t outputBytes = BytesUsed();
        m_group.first_input_segment = m_group.segment_count;
        m_group.input_segment_offset = static_cast<uint16_t>(outputBytes - m_segmentStart);
        if (!PlaceAll(kInputs))
            return false;

        CloseSegment(BytesUsed());
        m_group.outputs = m_map.data();
        m_group.output_bytes = static_cast<uint32_t>(outputBytes);
        m_group.inputs = m_map.data() + outputBytes;
        m_group.input_bytes = static_cast<uint32_t>(BytesUsed() - outputBytes);
        return CountFrames(m_group) <= kMaxReservedIndexes ||
               Refuse(m_lastSlave, "frames in a cycle", kMaxReservedIndexes);
    }

    // After a failed plan: the slave that made it fail on its own, or 0.
    uint16_t Misfit() const noexcept { return m_misfit; }

private:
    size_t BytesUsed() const noexcept { return (m_bit + 7) / 8; }
    void MoveToFreshByte() noexcept { m_bit = BytesUsed() * 8; }

    bool PlaceAll(const Direction& direction) noexcept
    {
        const auto place = [&](uint16_t slave)
        {
            const EcSlave& record = m_ctx.slaves[slave];
            return record.unmapped || record.*direction.bits == 0 || Place(slave, direction);
        };
        const bool placed = AllMembers(m_ctx, m_groupNumber, place);
        MoveToFreshByte();
        return placed;
    }

    bool Place(uint16_t slave, const Direction& direction) noexcept
    {
        const bool outputs = direction.smType == kSmOutputs;
        if (outputs)
            std::printf("  OUTPUT MAPPING\n");
        else
            std::printf(" =Slave %d, INPUT MAPPING\n", slave);

        EcSlave& record = m_ctx.slaves[slave];
        const size_t bytes = record.*direction.bytes;
        if (bytes > kMaxSegmentBytes)
            return Misfit(slave, "bytes in one direction", kMaxSegmentBytes);
        if (bytes != 0)
            MoveToFreshByte();
        const size_t firstBit = m_bit;
        const size_t bits = bytes != 0 ? bytes * 8 : record.*direction.bits;
        // The slave's own limits first: without it, the network may well fit.
        if (!AssignFmmus(slave, direction, firstBit, bits) || !Claim(slave, bits))
            return false;

        record.*direction.data = &m_map[firstBit / 8];
        record.*direction.startBit = firstBit % 8;
        const void* data = record.*direction.data;
        if (outputs)
            std::printf("    slave %d Outputs %p startbit %d\n", slave, data, record.output_start_bit);
        else
            std::printf("    Inputs %p startbit %d\n", data, record.input_start_bit);
        return true;
    }

    // Takes the next bits of the map. A segment ends only on a byte boundary between two slaves, so that no
    // slave has a part of its outputs or inputs in one frame and the rest in the next.
    bool Claim(uint16_t slave, size_t bits) noexcept
    {
        if (m_bit % 8 == 0)
            m_lastBoundary = m_bit / 8;
        m_bit += bits;
        m_lastSlave = slave;
        if (BytesUsed() > m_map.size())
            return Refuse(slave, "bytes in the IO map", m_map.size());
        if (BytesUsed() - m_segmentStart <= kMaxSegmentBytes)
            return true;

        // Each segment takes a frame, so the frames run out long before the table of segments does.
        static_assert(kMaxReservedIndexes <= kMaxSegments);
        CloseSegment(m_lastBoundary);
        return m_group.segment_count < kMaxReservedIndexes ||
               Refuse(slave, "frames in a cycle", kMaxReservedIndexes);
    }

    void CloseSegment(size_t end) noexcept
    {
        m_group.segment_bytes[m_group.segment_count++] = static_cast<uint32_t>(end - m_segmentStart);
        m_segmentStart = end;
    }

    bool AssignFmmus(uint16_t slave, const Direction& direction, size_t bit, size_t bits) noexcept
    {
        EcSlave& record = m_ctx.slaves[slave];
        const size_t end = bit + bits;
        for (unsigned sm = 0; bit < end;)
        {
            if (record.fmmu_used == kMaxFmmus)
                return Misfit(slave, "FMMUs", kMaxFmmus);
            std::printf("    FMMU %d\n", record.fmmu_used);
            const Stretch stretch = NextStretch(record, direction.smType, (end - bit + 7) / 8, sm);
            if (stretch.bytes == 0 && ec_sii_out_of_reach(m_ctx, slave, kSiiSms))
                return Misfit(slave, "its sync managers are not in the part of its SII that is read");
            if (stretch.bytes == 0)
                return Misfit(slave, "bytes in its sync managers", (bits - (end - bit)) / 8);

            const size_t last = std::min(bit + stretch.bytes * 8, end) - 1;
            record.fmmu[record.fmmu_used++] = {
                .logical_start = static_cast<uint32_t>(m_group.logical_start + bit / 8),
                .length = static_cast<uint16_t>(last / 8 - bit / 8 + 1),
                .logical_start_bit = static_cast<uint8_t>(bit % 8),
                .logical_end_bit = static_cast<uint8_t>(last % 8),
                .physical_start = stretch.start,
                .physical_start_bit = 0,
                .type = direction.fmmuType,
                .activate = 1,
                .reserved = {},
            };
            ++(m_group.*direction.fmmuCount);
            bit = last + 1;
        }
        return true;
    }

    template <class... Why>
    bool Misfit(uint16_t slave, Why... why) noexcept
    {
        m_misfit = slave;
        return Refuse(slave, why...);
    }

    EcContext& m_ctx;
    Bytes m_map;
    uint8_t m_groupNumber;
    EcGroup& m_group;

    size_t m_bit = 0; // the first free one of the map
    size_t m_lastBoundary = 0;
    size_t m_segmentStart = 0;
    uint16_t m_lastSlave = 0;
    uint16_t m_misfit = 0;
};

void ForgetPlace(EcSlave& record) noexcept
{
    record.fmmu_used = 0;
    for (const Direction& direction : {kOutputs, kInputs})
    {
        record.*direction.data = nullptr;
        record.*direction.startBit = 0;
    }
}

// Of the slaves' process data, only the sizes stay.
void ForgetPlaces(EcContext& ctx, uint8_t number) noexcept
{
    ForEachMember(ctx, number, [&](uint16_t slave) { ForgetPlace(ctx.slaves[slave]); });
    EcGroup& group = ctx.groups[number];
    EcGroup empty{};
    empty.logical_start = group.logical_start;
    empty.dc_present = group.dc_present;
    empty.first_dc_slave = group.first_dc_slave;
    empty.lrw_blocking = group.lrw_blocking;
    empty.bus_current = group.bus_current;
    group = empty;
}

// A slave without process data, for the cycle and all who look at its record.
void ForgetSizes(EcSlave& record) noexcept
{
    record.output_bytes = 0;
    record.input_bytes = 0;
}

void ForgetLayout(EcContext& ctx, uint8_t number) noexcept
{
    ForgetPlaces(ctx, number);
    ForEachMember(ctx, number,
                  [&](uint16_t slave)
                  {
                      ForgetSizes(ctx.slaves[slave]);
                      ctx.slaves[slave].unmapped = false;
                  });
    ctx.groups[number].lrw_blocking = 0;
    ctx.groups[number].bus_current = 0;
}

bool SetUpSyncManagers(EcContext& ctx, EcGroup& group, uint16_t slave) noexcept
{
    group.lrw_blocking += ctx.slaves[slave].lrw_blocking;
    group.bus_current = static_cast<int16_t>(group.bus_current + ctx.slaves[slave].bus_current);
    if (!ec_map_from_sii(ctx, slave))
        return Refuse(slave, "its SII cannot be read");
    return ec_sm_program(ctx, slave) || Refuse(slave, "it does not confirm its sync managers");
}

// A slave that cannot be mapped on its own is left in PRE-OP, and the others are laid out again without it.
bool PlanWithoutMisfits(EcContext& ctx, Bytes ioMap, uint8_t group) noexcept
{
    for (;;)
    {
        Layout layout(ctx, ioMap, group);
        if (layout.Plan())
            return true;
        const uint16_t misfit = layout.Misfit();
        if (misfit == 0)
            return false;
        ForgetPlaces(ctx, group);
        EcSlave& record = ctx.slaves[misfit];
        ForgetSizes(record);
        record.output_bits = record.input_bits = 0; // for all who look at its record
        record.unmapped = true;
        std::printf("Slave %d stays in PRE-OP without process data; the others are mapped again.\n", misfit);
    }
}

bool SetUpFmmus(EcContext& ctx, uint16_t slave) noexcept
{
    return WriteFmmus(ctx, ctx.slaves[slave], kTimeoutRegister) ||
           Refuse(slave, "it does not confirm its FMMUs");
}

bool MapSlaves(EcContext& ctx, Bytes ioMap, uint8_t group) noexcept
{
    ForEachMember(ctx, group, [&](uint16_t slave) { ec_map_mailbox_pdos(ctx, slave); });
    return AllMembers(ctx, group,
                      [&](uint16_t slave) { return SetUpSyncManagers(ctx, ctx.groups[group], slave); }) &&
           PlanWithoutMisfits(ctx, ioMap, group) &&
           AllMembers(ctx, group, [&](uint16_t slave) { return SetUpFmmus(ctx, slave); });
}

void TakeToSafeOp(EcContext& ctx, uint16_t slave) noexcept
{
    ec_eeprom_to_pdi(ctx, slave);
    ec_request_state(ctx, slave, kAlSafeOp); // not sent to one that is left out
}

// Brings record 0 and the port in line with the groups.
void Publish(EcContext& ctx) noexcept
{
    EcSlave& network = ctx.slaves[0];
    network.outputs = ctx.groups[0].outputs;
    network.output_bytes = ctx.groups[0].output_bytes;
    network.inputs = ctx.groups[0].inputs;
    network.input_bytes = ctx.groups[0].input_bytes;

    size_t frames = 0;
    for (const EcGroup& group : ctx.groups)
        frames += CountFrames(group);
    ec_nic_reserve_indexes(ctx.port, frames);
}

} // namespace

int32_t ec_config_map_group(EcContext& ctx, Bytes ioMap, uint8_t group) noexcept
{
    if (ctx.slave_count < 1 || group >= kMaxGroups)
        return 0;
    std::printf("ec_config_map_group IOmap:%p group:%d\n", static_cast<void*>(ioMap.data()), group);

    ForgetLayout(ctx, group);
    const bool mapped = MapSlaves(ctx, ioMap, group);
    if (!mapped)
        ForgetLayout(ctx, group);
    Publish(ctx);
    if (!mapped)
        return kNetworkRefused;

    ForEachMember(ctx, group, [&](uint16_t slave) { TakeToSafeOp(ctx, slave); });
    const auto size = static_cast<int32_t>(ctx.groups[group].output_bytes + ctx.groups[group].input_bytes);
    std::printf("IOmapSize %d\n", size);
    return size;
}

int32_t ec_config_init_and_map(bool useTable, Bytes ioMap) noexcept
{
    const int32_t count = ec_config_init(useTable);
    return count > 0 && ec_config_map_default(ioMap) == kNetworkRefused ? kNetworkRefused : count;
}

} // namespace ravo
