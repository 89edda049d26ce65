#include "engine/network.h"

#include "platform/immortal.h"
#include "stack/al_state.h"
#include "state/checks.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr std::chrono::milliseconds kTwoCycles{2};

Immortal<platform::Mutex> g_engineLock;

} // namespace

platform::Mutex& EngineLock() noexcept
{
    return *g_engineLock;
}

void RequestState(uint16_t slave, uint16_t state) noexcept
{
    if (state == kAlOp)
    {
        for (std::atomic<bool>& asked : std::span(g_askedForOp).subspan(slave, slave == 0 ? kMaxSlaves : 1))
            asked = true;
        platform::SleepFor(kTwoCycles);
    }
    ec_request_state(slave, state);
}

uint16_t ReadStates() noexcept
{
    const uint16_t state = ec_read_all_states();
    std::fill(g_askedForOp.begin(), g_askedForOp.end(), false);
    return state;
}

void PublishStates() noexcept
{
    NetBlock& block = theApp.ActiveBlock();
    for (int32_t index = 0; index <= ec_slave_count; ++index)
    {
        const EcSlave& slave = ec_slave_table[index];
        SlaveRecord& record = block.slave[index];
        record.alState = slave.state.Get();
        record.alStatusCode = slave.al_status_code.Get();
        record.lost = slave.lost.Get();
    }
}

} // namespace ravo
