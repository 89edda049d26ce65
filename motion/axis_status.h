// What the axis exports read without sending a command or taking a lock: an axis's block in the status image,
// and the copies of its units in the network block.
#pragma once

#include "motion/drive_position.h"
#include "motion/status_image.h"
#include "state/app.h"
#include "state/image.h"

#include <cstdint>

namespace ravo
{

// `offset` is one of RAVO_STATUS_. Any number that is no configured axis's reads 0.
template <class T>
T ReadStatus(int32_t netId, uint32_t axis, size_t offset) noexcept
{
    return image::Load<T>(_ecmSxSt_GetStatusPtr(netId, axis), offset);
}

inline uint16_t _ecmSxSt_GetFlags(int32_t netId, uint32_t axis) noexcept
{
    return ReadStatus<uint16_t>(netId, axis, RAVO_STATUS_FLAGS);
}

inline uint16_t _ecmSxSt_GetDI(int32_t netId, uint32_t axis) noexcept
{
    return ReadStatus<uint16_t>(netId, axis, RAVO_STATUS_INPUTS);
}

// A motion state or a stop reason; or RAVO_ERR_ALARM, and only then `driveError` gets the drive's code.
inline int32_t _ecmSxSt_GetMotState(int32_t netId, uint32_t axis, int32_t* driveError = nullptr) noexcept
{
    // One access, since the flags say what the state means.
    static_assert(RAVO_STATUS_FLAGS == RAVO_STATUS_STATE + sizeof(int16_t));
    const auto stateAndFlags = ReadStatus<uint32_t>(netId, axis, RAVO_STATUS_STATE);
    const auto state = static_cast<int16_t>(stateAndFlags);
    if ((stateAndFlags >> 16 & RAVO_FLAG_FAULT) == 0)
        return state;
    SetError(driveError, state);
    return RAVO_ERR_ALARM;
}

// From here on the network must be valid and the axis below 64.
inline NetAxisRecord& AxisRecord(int32_t netId, uint32_t axis) noexcept
{
    return CRavoSWEcatEngineApp::GetNetBlock(netId)->axis[axis];
}

inline double _ecmSxCfg_GetUnitDistLocal(int32_t netId, uint32_t axis) noexcept
{
    return AxisRecord(netId, axis).unitDist;
}

inline double _ecmSxCfg_GetUnitSpeedLocal(int32_t netId, uint32_t axis) noexcept
{
    return AxisRecord(netId, axis).unitSpeed;
}

inline double _ecmSx_DistToCount(int32_t netId, uint32_t axis, double distance) noexcept
{
    return distance * _ecmSxCfg_GetUnitDistLocal(netId, axis);
}

inline double _ecmSx_CountToDist(int32_t netId, uint32_t axis, double counts) noexcept
{
    return ToUser(counts, _ecmSxCfg_GetUnitDistLocal(netId, axis));
}

inline double _ecmSx_SpeedToCount(int32_t netId, uint32_t axis, double speed) noexcept
{
    return speed * _ecmSxCfg_GetUnitSpeedLocal(netId, axis);
}

inline double _ecmSx_CountToSpeed(int32_t netId, uint32_t axis, double counts) noexcept
{
    return ToUser(counts, _ecmSxCfg_GetUnitSpeedLocal(netId, axis));
}

// Through the export, so that it is traced as a call of its own.
inline double _ecmSxSt_GetPosition(int32_t netId, uint32_t axis, int32_t counter,
                                   int32_t* pErr = nullptr) noexcept
{
    return _ecmSx_CountToDist(netId, axis, ecmSxSt_GetCount(netId, axis, counter, pErr));
}

} // namespace ravo
