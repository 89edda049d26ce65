#include "engine/al_change.h"

#include "common/result.h"
#include "engine/cycle.h"
#include "engine/network.h"
#include "ravoswecatengine.h"
#include "stack/al_state.h"
#include "stack/error_text.h"

#include <algorithm>
#include <cstdio>

namespace ravo
{
namespace
{

void Step(uint16_t slave, uint16_t state, int32_t timeout)
{
    RequestState(slave, state);
    ec_wait_state(slave, state, timeout);
}

// A slave may go down any number of states at once, but up only one at a time. BOOT is not served here.
void Walk(uint16_t slave, uint16_t from, uint32_t target)
{
    if (target == kAlInit || target == kAlPreOp)
    {
        Step(slave, static_cast<uint16_t>(target), kTimeoutState);
        return;
    }
    if ((target != kAlSafeOp && target != kAlOp) || from == kAlNone || (target == kAlOp && from == kAlBoot))
        return;
    // Some slaves would go to OP although no process data reaches them. One that the mapping left out is not
    // even asked.
    if (!IsCycleStarted() || ec_slave_table[slave].unmapped)
        return;

    if (from == kAlInit)
        Step(slave, kAlPreOp, kTimeoutState);
    if (target == kAlSafeOp || from < kAlSafeOp)
        Step(slave, kAlSafeOp, kTimeoutLongState);
    if (target == kAlOp)
        Step(slave, kAlOp, from < kAlSafeOp ? kTimeoutState : kTimeoutLongState);
}

void ReportStragglers(uint32_t target)
{
    std::printf("Not all slaves reached %d state.\n", static_cast<int32_t>(target));
    for (int32_t index = 1; index <= ec_slave_count; ++index)
    {
        const uint16_t state = ec_slave_table[index].state;
        const uint16_t code = ec_slave_table[index].al_status_code;
        if (state != target)
            std::printf("Slave %d State=%2x StatusCode=%4x : %s\n", index, state, code,
                        ec_al_status_text(code));
    }
}

// Those that the mapping left out stay in PRE-OP; the others are supervised once they are all in OP.
bool MappedInOp()
{
    for (int32_t index = 1; index <= ec_slave_count; ++index)
    {
        const EcSlave& slave = ec_slave_table[index];
        if (!slave.unmapped && slave.state != kAlOp)
            return false;
    }
    return true;
}

} // namespace

int32_t _ecNet_ChangeAlState(uint16_t slave, uint32_t state, int32_t* pErr) noexcept
{
    // The slaves behind a closed adapter were left in INIT.
    if (ec_slave_count < 1 || (state == kAlInit && !ec_nic_is_open()))
        return -1;

    ReadStates();
    Walk(slave, ec_slave_table[slave].state & kAlStateMask, state);
    const uint16_t reached = ReadStates();
    PublishStates();

    if (reached != state)
        ReportStragglers(state);
    g_allInOp = MappedInOp();
    // A slave that was short of SAFE-OP at the bring-up is not in that count, and would never be missed.
    if (g_allInOp)
        g_expectedWKC = std::max<int32_t>(g_expectedWKC, g_wkc);
    std::printf(reached == kAlOp ? "Operational state reached for all slaves.\n"
                                 : "Operational state is not reached for all slaves.\n");
    SetError(pErr, reached == state ? RAVO_OK : RAVO_ERR_AL_STATE);
    return 0;
}

} // namespace ravo
