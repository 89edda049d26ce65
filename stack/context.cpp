#include "stack/context.h"

#include "platform/immortal.h"

namespace ravo
{
namespace
{

Immortal<EcContext> g_defaultContext;
Immortal<EcRedPort> g_redundantPort;

} // namespace

EcContext& ec_default_context = *g_defaultContext;
EcNicPort& ec_default_port = g_defaultContext->port;
EcRedPort& ec_redundant_port = *g_redundantPort;
EcSlaveTable& ec_slave_table = g_defaultContext->slaves;
Relaxed<int32_t>& ec_slave_count = g_defaultContext->slave_count;
EcGroupTable& ec_group_table = g_defaultContext->groups;
Relaxed<int64_t>& ec_dc_time = g_defaultContext->dc_time;

uint16_t FindTwin(const EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return 0;
    for (uint16_t twin = 1; twin < slave; ++twin)
    {
        if (IsSameKind(ctx.slaves[twin], ctx.slaves[slave]))
            return twin;
    }
    return 0;
}

void ec_context_reset(EcContext& ctx) noexcept
{
    ctx.slave_count = 0;
    ctx.slaves.fill({});
    ctx.groups.fill({});
    ctx.coe_mappings.fill({});
    for (uint32_t group = 0; group < kMaxGroups; ++group)
        ctx.groups[group].logical_start = group << 16;
    ec_nic_reserve_indexes(ctx.port, 0);

    const std::scoped_lock lock(ctx.sii_lock);
    ctx.sii_slave = 0;
    ctx.sii_bitmap.reset();
}

bool ec_init(EcContext& ctx, const char* ifname) noexcept
{
    ctx.index_stack = {}; // its indexes belong to the port as it was
    return ec_nic_open(ctx.port, ifname, EcSide::Primary);
}

void ec_shutdown(EcContext& ctx) noexcept
{
    ec_nic_close(ctx.port);
}

bool ec_init_redundant(EcContext& ctx, EcRedPort& red, const char* ifname, const char* if2name) noexcept
{
    if (!ec_init(ctx, ifname))
        return false;
    ctx.port.red_port = &red;
    if (ec_nic_open(ctx.port, if2name, EcSide::Redundant))
        return true;
    ec_shutdown(ctx);
    return false;
}

} // namespace ravo
