// The ecNet_ exports that bring a network up and change and read its AL state.
#include "engine/al_change.h"
#include "engine/bring_up.h"
#include "engine/network.h"
#include "motion/motion_task.h"
#include "state/checks.h"
#include "state/slave_access.h"
#include "trace/traced_call.h"

using namespace ravo;

int32_t ecNet_ScanSlaves(int32_t netId, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecNet_ScanSlaves (0x%x, 0x%x): ", netId, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);

    const std::scoped_lock engine(EngineLock());
    StopMotion();
    const Gate::Closure noServices(g_serviceGate);

    _ecNet_ChangeAlState(0, kAlInit, nullptr);
    // Supervised or not, a network with a slave that was left out of the process data is not in OP.
    int32_t error = RAVO_ERR_NOT_IN_OP;
    if (_ecNet_OpenNetwork(netId))
        _ecNet_ChangeAlState(0, kAlOp, &error);
    return call.Complete(ec_slave_count.Get(), error == RAVO_OK ? RAVO_OK : RAVO_ERR_NOT_IN_OP);
}

int32_t ecNet_SetAlState(int32_t netId, int32_t slave, uint32_t state, int32_t* pErr)
{
    TracedCall call(TraceLevel::Command, __func__, pErr);
    call.Enter("ecNet_SetAlState (0x%x, %d, %d, 0x%x): ", netId, slave, state, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);

    const std::scoped_lock engine(EngineLock());
    if (slave < 0 || slave > ec_slave_count)
        return call.Complete(0, RAVO_ERR_SLAVE);
    int32_t error = RAVO_OK;
    const int32_t result = _ecNet_ChangeAlState(static_cast<uint16_t>(slave), state, &error);
    return call.Complete(result, error);
}

int32_t ecNet_GetAlState(int32_t netId, int32_t* pErr)
{
    TracedCall call(TraceLevel::Frequent, __func__, pErr);
    call.Enter("ecNet_GetAlState (0x%x, 0x%x): ", netId, pErr);

    if (!_ecNet_IsValidNetId(netId))
        return call.Refuse(RAVO_ERR_NETWORK);
    // The block has each state that was read, and none of the passing values of a wait or a bring-up.
    return call.Complete(theApp.ActiveBlock().slave[0].alState.Get());
}
