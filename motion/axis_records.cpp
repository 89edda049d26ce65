/*
 * Holds the parameters and the state of the axes on each network and gives access to the settings
 * among them. Initialising a network resets its axes, then lists those with a drive, and only then
 * lets the executor run. Machine-I/O properties go through one table from id to member, which the
 * setter and the getter share.
 */
#include "motion/axis_records.h"

#include "motion/drive_table.h"
#include "motion/fuzzy_math.h"
#include "platform/immortal.h"

#include <algorithm>

namespace ravo
{
namespace
{

Immortal<std::array<NetAxes, kMaxNetworks>> g_records;

// A property is either a flag or the number of an input.
struct MioProperty
{
    uint16_t id;
    bool MioFlags::*flag;
    uint8_t MioFlags::*input;
};

constexpr uint32_t kMioInputMask = 0x7;
// Each row sets just one of the two pointers, and the size must match the rows: a spare entry
// would have both null. waitPosError has no row, so no id reaches it.
constexpr std::array<MioProperty, 10> kMioProperties{{
    {RAVO_MIO_DECEL_ON_LIMIT, &MioFlags::decelOnLimit, nullptr},
    {RAVO_MIO_DECEL_ON_SOFT_LIMIT, &MioFlags::decelOnSoftLimit, nullptr},
    {RAVO_MIO_DECEL_ON_FAULT, &MioFlags::decelOnFault, nullptr},
    {RAVO_MIO_WAIT_IN_POSITION, &MioFlags::waitInPosition, nullptr},
    {RAVO_MIO_IGNORE_SERVO_OFF, &MioFlags::ignoreServoOff, nullptr},
    {RAVO_MIO_AUTO_ALARM_RESET, &MioFlags::autoAlarmReset, nullptr},
    {RAVO_MIO_IGNORE_NEG_LIMIT, &MioFlags::ignoreNegLimit, nullptr},
    {RAVO_MIO_IGNORE_POS_LIMIT, &MioFlags::ignorePosLimit, nullptr},
    {RAVO_MIO_NEG_LIMIT_INPUT, nullptr, &MioFlags::negLimitInput},
    {RAVO_MIO_POS_LIMIT_INPUT, nullptr, &MioFlags::posLimitInput},
}};

const MioProperty* FindMioProperty(uint16_t id)
{
    const auto found = std::find_if(kMioProperties.begin(), kMioProperties.end(),
                                    [id](const MioProperty& property) { return property.id == id; });
    return found != kMioProperties.end() ? &*found : nullptr;
}

} // namespace

// Must stay below g_records, as the two are initialised in the order of their definitions.
std::array<NetAxes, kMaxNetworks>& g_NetAxes = *g_records;

void ecmMot_InitNet(int32_t net) noexcept
{
    for (uint32_t axis = 0; axis < kMaxAxes; ++axis)
        ecmMot_InitAxis(net, axis);
    ecmMot_BuildAxisList(net);
    g_MotCoreReady = true;
    g_MotUpdateBusy = false;
}

void ecmMot_InitAxis(int32_t net, uint32_t axis) noexcept
{
    AxisParam& param = ecmAx_GetParam(net, axis);
    param = {};
    // By default no axis is its own sync axis: axis 0 gets axis 1, the others get axis 0.
    param.SyncAxis = axis == 0 ? 1 : 0;

    AxisState& st = ecmAx_GetState(net, axis);
    st = {};
    st.nAxisNo = static_cast<uint8_t>(axis);
    // The reset has left this null. It points into the record itself, so a copied record would
    // still refer to the job of its source.
    st.pActiveMot = st.Mot.data();
}

void ecmMot_BuildAxisList(int32_t net) noexcept
{
    g_ActiveAxisCount = 0;
    for (uint16_t axis = 0; axis < kMaxAxes; ++axis)
    {
        if (AxisPdo_Find(net, axis) != nullptr)
            g_ActiveAxisList[g_ActiveAxisCount++] = axis;
    }
}

void ecmAx_SetMioProp(int32_t net, uint32_t axis, uint16_t id, uint32_t value) noexcept
{
    const MioProperty* property = FindMioProperty(id);
    if (property == nullptr)
        return;
    MioFlags& mio = ecmAx_GetParam(net, axis).nMioFlags;
    // Only bit 0 counts for a flag, so 2 clears it; an input keeps the low three bits, so 9
    // becomes 1.
    if (property->flag != nullptr)
        mio.*property->flag = HasBit(value, 0);
    else
        mio.*property->input = value & kMioInputMask;
}

Result<uint32_t> ecmAx_GetMioProp(int32_t net, uint32_t axis, uint16_t id) noexcept
{
    const MioProperty* property = FindMioProperty(id);
    if (property == nullptr)
        return Failure{RAVO_ERR_PARAMETER};
    const MioFlags& mio = ecmAx_GetParam(net, axis).nMioFlags;
    return property->flag != nullptr ? uint32_t{mio.*property->flag} : uint32_t{mio.*property->input};
}

int32_t ecmAx_SetSoftLimit(int32_t net, uint32_t axis, const SoftLimit& limit) noexcept
{
    // Checked before anything is stored, so a refused pair leaves the old limits and their enable
    // as they were.
    if (ecmMath_FuzzyGt(limit.neg, limit.pos))
        return RAVO_ERR_PARAMETER;
    AxisParam& param = ecmAx_GetParam(net, axis);
    param.nSwlEnable = limit.enable;
    param.NegLimit = limit.neg;
    param.PosLimit = limit.pos;
    return RAVO_OK;
}

SoftLimit ecmAx_GetSoftLimit(int32_t net, uint32_t axis) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, axis);
    return {param.nSwlEnable, param.NegLimit, param.PosLimit};
}

void ecmAx_SetHomeParam(int32_t net, uint32_t axis, const HomeParam& home) noexcept
{
    HomeParam& stored = ecmAx_GetParam(net, axis).Home;
    // A mode such as 2 keeps the stored one, while the other three values are still taken.
    stored = {home.mode <= 1 ? home.mode : stored.mode, home.speed, home.offset, home.option};
}

HomeParam ecmAx_GetHomeParam(int32_t net, uint32_t axis) noexcept
{
    return ecmAx_GetParam(net, axis).Home;
}

} // namespace ravo
