/*
 * Checks and sends axis commands under the motion lock, and finds an axis's link index in its
 * flags. The unit readers pass through the same sending function as other commands and take their
 * value from the answer.
 */
#include "motion/axis_call.h"

#include "motion/axis_status.h"
#include "motion/command_channel.h"
#include "motion/motion_cycle.h"

#include <bit>

namespace ravo
{
namespace
{

constexpr int32_t kNotLinked = -1;

Result<double> ReadUnit(int32_t netId, uint32_t axis, Command<ValueArgs> command)
{
    ValueArgs args{.axis = axis};
    const Result<uint32_t> sent =
        _ecmSx_SendAxisCmd(netId, axis, command.code, command.whenLinked, BytesOf(args));
    if (!sent)
        return Failure{sent.error()};
    // The answer was written over the same bytes that carried the request.
    return double{args.value};
}

} // namespace

int32_t _ecmSx_GetAxisLinkIdx(int32_t netId, uint32_t axis, int32_t* pErr) noexcept
{
    if (!_ecmSx_IsValidAxis(netId, axis, pErr))
        return kNotLinked;

    // Moved to the top of the word first, so that the way down extends its sign.
    constexpr uint32_t kField = NetAxisRecord::kLinkIndex;
    // In a field of four bits, for example, 0111 gives 7 and 1111 gives -1, which equals
    // kNotLinked.
    const auto atTop = static_cast<int32_t>(AxisRecord(netId, axis).flags << std::countl_zero(kField));
    return atTop >> (32 - std::popcount(kField));
}

Result<uint32_t> _ecmSx_SendAxisCmd(int32_t netId, uint32_t axis, uint16_t code, WhenLinked whenLinked,
                                    Bytes payload) noexcept
{
    const std::scoped_lock lock(MotionLock());
    if (!_ecmSx_IsValidAxis(netId, axis))
        return Failure{RAVO_ERR_AXIS};
    if (whenLinked == WhenLinked::Drop && _ecmSx_IsAxisLinked(netId, axis))
        return 0;

    // The state is read in the same hold of the lock as the sending, so two threads cannot both
    // find the axis at rest and start it.
    if (IsStartCode(code))
    {
        if (_ecmSxSt_GetStatusPtr(netId, axis).empty())
            return Failure{RAVO_ERR_IMAGE_OFFSET}; // nobody could tell whether the axis moves
        if (_ecmSxSt_GetMotState(netId, axis) > RAVO_STATE_STOP)
            return Failure{RAVO_ERR_MOVING};
    }
    return _ecNet_SendCmd(netId, 0, code, payload);
}

Result<double> _ecmSxCfg_ReadUnitDist(int32_t netId, uint32_t axis) noexcept
{
    return ReadUnit(netId, axis, kCmdGetUnitDist);
}

Result<double> _ecmSxCfg_ReadUnitSpeed(int32_t netId, uint32_t axis) noexcept
{
    return ReadUnit(netId, axis, kCmdGetUnitSpeed);
}

} // namespace ravo
