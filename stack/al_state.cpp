#include "stack/al_state.h"

#include "stack/datagram.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr size_t kSlavesPerFrame = 64;
constexpr int32_t kTimeoutStatusFrame = 60'000;
constexpr uint32_t kStatePollPauseUs = 1'000;
constexpr uint16_t kNoSlaves = 0xFF;

// Orders status words by their state, and those with the error flag before those without.
int Rank(uint16_t status) noexcept
{
    return (status & kAlStateMask) * 2 + ((status & kAlError) != 0 ? 0 : 1);
}

bool EmulatesDevice(const EcSlave& record) noexcept
{
    return (record.pdi_control & kPdiDeviceEmulation) != 0;
}

// A controller that emulates the device copies the acknowledge bit into its status as the error flag, so such
// a slave never has an error of its own.
bool ShowsError(const EcSlave& record) noexcept
{
    return !EmulatesDevice(record) && (record.state & kAlError) != 0;
}

// A slave that the mapping left out has no FMMUs, and would refuse these with an error.
bool NeedsProcessData(uint16_t state) noexcept
{
    const uint16_t wanted = state & kAlStateMask;
    return wanted == kAlSafeOp || wanted == kAlOp;
}

bool SomeUnmapped(const EcContext& ctx) noexcept
{
    const auto slaves = std::span(ctx.slaves).subspan(1, ctx.slave_count);
    return std::ranges::any_of(slaves, [](const EcSlave& slave) { return slave.unmapped.Get(); });
}

// Hands every slave with its status to `take`, reading the statuses with a frame for each kSlavesPerFrame.
// One whose frame got no answer reads 0.
template <class Take>
void ForEachStatus(EcContext& ctx, Take take) noexcept
{
    const auto slaves = std::span(ctx.slaves).subspan(1, ctx.slave_count);
    for (size_t first = 0; first < slaves.size(); first += kSlavesPerFrame)
    {
        const auto batch = Slice(slaves, first, kSlavesPerFrame);
        std::array<uint16_t, kSlavesPerFrame> stations{};
        std::array<EcAlStatus, kSlavesPerFrame> statuses{};
        for (size_t n = 0; n < batch.size(); ++n)
            stations[n] = batch[n].station_address;
        ec_fprd_multi_status(ctx, std::span(stations).first(batch.size()), statuses, kTimeoutStatusFrame);
        for (size_t n = 0; n < batch.size(); ++n)
            take(batch[n], statuses[n]);
    }
}

// As a broadcast read would give it, without the slaves that the mapping left out; `none` when it left out
// every one.
uint16_t StatusOfMapped(EcContext& ctx, uint16_t none) noexcept
{
    uint16_t ored = 0;
    bool any = false;
    ForEachStatus(ctx,
                  [&](const EcSlave& slave, const EcAlStatus& read)
                  {
                      if (slave.unmapped)
                          return;
                      ored |= read.status;
                      any = true;
                  });
    return any ? ored : none;
}

} // namespace

int32_t ec_fprd_multi_status(EcContext& ctx, std::span<const uint16_t> stations,
                             std::span<EcAlStatus> statuses, int32_t timeout) noexcept
{
    const size_t count = std::min(stations.size(), statuses.size());
    const HeldIndex index(ctx.port);
    if (!index || count == 0)
        return kNoFrame;

    const EcAlStatus room{};
    ec_dgram_setup(index.Frame(), EcCommand::Fprd, *index, stations[0], kRegAlStatus, BytesOf(room));
    for (size_t n = 1; n < count; ++n)
    {
        if (ec_dgram_append(index.Frame(), EcCommand::Fprd, *index, n + 1 < count, stations[n], kRegAlStatus,
                            BytesOf(room)) == 0)
            return kNoFrame;
    }

    const int32_t wkc = ec_nic_send_confirm(ctx.port, *index, timeout);
    for (size_t n = 0; n < count && wkc >= 0; ++n)
        CopyBytes(BytesOf(statuses[n]),
                  Slice(index.Answer(), kAnswerData + n * (kDatagramOverhead + sizeof room)));
    return wkc;
}

uint16_t ec_read_all_states(EcContext& ctx) noexcept
{
    uint16_t lowest = kNoSlaves;
    uint16_t codes = 0;
    ForEachStatus(ctx,
                  [&](EcSlave& slave, const EcAlStatus& read)
                  {
                      slave.state = read.status;
                      slave.al_status_code = read.code;
                      codes |= read.code;
                      if (Rank(read.status) < Rank(lowest))
                          lowest = read.status;
                  });
    ctx.slaves[0].state = lowest;
    ctx.slaves[0].al_status_code = codes;
    return lowest;
}

// A slave that shows an error ignores every request but INIT until it is acknowledged, and an acknowledge to
// a slave without an error does nothing. Goes by the status last read.
uint16_t ec_with_acknowledge(const EcContext& ctx, uint16_t slave, uint16_t state) noexcept
{
    if (slave == 0 || slave > ctx.slave_count || EmulatesDevice(ctx.slaves[slave]))
        return state & ~kAlAcknowledge;
    return ShowsError(ctx.slaves[slave]) ? state | kAlAcknowledge : state;
}

// A broadcast never carries the acknowledge, which would put every emulating slave into the error it shows.
// Each slave that needs it gets it after the broadcast, which a slave showing an error ignores unless it asks
// for INIT, so the two requests never race.
int32_t ec_request_state(EcContext& ctx, uint16_t slave, uint16_t state) noexcept
{
    if (slave != 0 && !IsSlave(ctx, slave))
        return 0;
    const uint16_t control = ec_with_acknowledge(ctx, slave, state);
    if (slave != 0)
    {
        if (NeedsProcessData(state) && ctx.slaves[slave].unmapped)
            return 0;
        return ec_dgram_fpwr_word(ctx.port, ctx.slaves[slave].station_address, kRegAlControl, control,
                                  kTimeoutRegister);
    }
    if (NeedsProcessData(state) && SomeUnmapped(ctx))
    {
        int32_t confirmed = 0;
        for (uint16_t each = 1; IsSlave(ctx, each); ++each)
            confirmed += ec_request_state(ctx, each, state);
        return confirmed;
    }

    const int32_t wkc = ec_dgram_bwr(ctx.port, 0, kRegAlControl, BytesOf(control), kTimeoutRegister);
    const bool askedToAcknowledge = (state & kAlAcknowledge) != 0;
    for (uint16_t each = 1; IsSlave(ctx, each); ++each)
    {
        const EcSlave& record = ctx.slaves[each];
        if (!EmulatesDevice(record) && (askedToAcknowledge || ShowsError(record)))
            ec_dgram_fpwr_word(ctx.port, record.station_address, kRegAlControl, state | kAlAcknowledge,
                               kTimeoutRegister);
    }
    return wkc;
}

bool ec_all_in_op(EcContext& ctx) noexcept
{
    if (SomeUnmapped(ctx))
    {
        bool inOp = true;
        ForEachStatus(
            ctx, [&](const EcSlave& slave, const EcAlStatus& read)
            { inOp = inOp && (slave.unmapped || (read.status & (kAlStateMask | kAlError)) == kAlOp); });
        return inOp;
    }
    uint16_t status = 0;
    const int32_t answered = ec_dgram_brd(ctx.port, 0, kRegAlStatus, BytesOf(status), kTimeoutFrame);
    return answered >= ctx.slave_count && (status & (kAlStateMask | kAlError)) == kAlOp;
}

int32_t ec_request_state(EcContext& ctx, uint16_t slave) noexcept
{
    return slave < kMaxSlaves ? ec_request_state(ctx, slave, ctx.slaves[slave].state) : 0;
}

uint16_t ec_wait_state(EcContext& ctx, uint16_t slave, uint16_t state, int32_t timeout) noexcept
{
    if (slave > ctx.slave_count)
        return kAlNone;

    EcSlave& record = ctx.slaves[slave];
    EcAlStatus read{};
    const auto done = [&]
    {
        read = {};
        if (slave == 0 && NeedsProcessData(state) && SomeUnmapped(ctx))
            read.status = StatusOfMapped(ctx, state);
        else if (slave == 0)
            ec_dgram_brd(ctx.port, 0, kRegAlStatus, BytesOf(read.status), kTimeoutFrame);
        else
            ec_dgram_fprd(ctx.port, record.station_address, kRegAlStatus, BytesOf(read), kTimeoutFrame);
        return (read.status & kAlStateMask) == state || !ec_nic_is_open(ctx.port);
    };
    Poll(StartTimer(timeout), kStatePollPauseUs, done);

    record.state = read.status;
    if (slave != 0)
        record.al_status_code = read.code;
    return read.status & kAlStateMask;
}

} // namespace ravo
