// The CiA 402 objects of an axis's drive, read and written in the process images. Under MotionLock().
//
// A writer gives RAVO_OK or an error and then changes nothing; a reader gives a Result. The errors are
// RAVO_ERR_NO_DRIVE for an axis without a slave and RAVO_ERR_NOT_MAPPED for an object that its process data
// lacks. Where a plain bool is given, either reads as false.
#pragma once

#include "common/result.h"
#include "motion/drive_table.h"

#include <array>
#include <cstdint>

namespace ravo
{

class DriveView;

// Call before a command writes any drive object. The first time it takes the slave's outputs from the mirror
// and initialises them: servo off, the command on the actual position. Until then the cycle writes none of
// them. Starts, gearing and a change of mode call it themselves.
int32_t AxisPdo_ClaimOutputs(int32_t net, uint32_t axis) noexcept;

// The shutdown command, the mode, the target and the remembered velocity, torque and limits, as far as
// mapped.
void AxisPdo_InitOutputs(int32_t net, uint32_t axis, int32_t target) noexcept;
void AxisPdo_InitOutputsIfValid(int32_t net, uint32_t axis) noexcept;

// RAVO_OK when the drive has both a target and an actual position, as position control needs.
int32_t AxisPdo_CheckPositionObjects(int32_t net, uint32_t axis) noexcept;

// Null without a block, or beyond the image.
uint8_t* AxisPdo_OutputPtr(int32_t net, uint16_t offset) noexcept;
const uint8_t* AxisPdo_InputPtr(int32_t net, uint16_t offset) noexcept;
Result<const uint8_t*> AxisPdo_StatuswordPtr(int32_t net, uint32_t axis) noexcept;

int32_t AxisPdo_SetControlword(int32_t net, uint32_t axis, uint16_t word) noexcept;
int32_t AxisPdo_SetControlBit(int32_t net, uint32_t axis, unsigned bit, bool on) noexcept;
Result<uint16_t> AxisPdo_GetControlword(int32_t net, uint32_t axis) noexcept;

// Entering position mode puts the command on the actual position; entering velocity or torque mode zeroes
// that target. The getter gives the mode last set, not the drive's.
int32_t AxisPdo_SetMode(int32_t net, uint32_t axis, uint8_t mode) noexcept;
Result<uint8_t> AxisPdo_GetMode(int32_t net, uint32_t axis) noexcept;

int32_t AxisPdo_WriteModeObject(int32_t net, uint32_t axis, int8_t mode) noexcept;
int32_t AxisPdo_WriteTargetPosition(int32_t net, uint32_t axis, int32_t counts) noexcept;
int32_t AxisPdo_WriteTargetPositionOf(const DriveView& drive, int32_t counts) noexcept; // of a bound drive
Result<int8_t> AxisPdo_ReadModeObject(int32_t net, uint32_t axis) noexcept;
Result<int32_t> AxisPdo_ReadTargetPosition(int32_t net, uint32_t axis) noexcept;

// These four are remembered even where the object is not mapped, and their readers then give that value, with
// RAVO_ERR_NOT_MAPPED for all but the torque.
int32_t AxisPdo_WriteTargetTorque(int32_t net, uint32_t axis, int16_t torque) noexcept;
int32_t AxisPdo_WriteTargetVelocity(int32_t net, uint32_t axis, int32_t velocity) noexcept;
int32_t AxisPdo_WriteMaxTorque(int32_t net, uint32_t axis, uint16_t torque) noexcept;
int32_t AxisPdo_WriteMaxSpeed(int32_t net, uint32_t axis, uint32_t speed) noexcept;
int16_t AxisPdo_ReadTargetTorque(int32_t net, uint32_t axis, int32_t* pErr = nullptr) noexcept;
int32_t AxisPdo_ReadTargetVelocity(int32_t net, uint32_t axis, int32_t* pErr = nullptr) noexcept;
uint16_t AxisPdo_ReadMaxTorque(int32_t net, uint32_t axis, int32_t* pErr = nullptr) noexcept;
uint32_t AxisPdo_ReadMaxSpeed(int32_t net, uint32_t axis, int32_t* pErr = nullptr) noexcept;

Result<uint16_t> AxisPdo_GetErrorCode(int32_t net, uint32_t axis) noexcept;
Result<uint16_t> AxisPdo_GetStatusword(int32_t net, uint32_t axis) noexcept;
Result<int32_t> AxisPdo_GetActualVelocity(int32_t net, uint32_t axis) noexcept;
Result<double> AxisPdo_GetActualVelocityUser(int32_t net, uint32_t axis) noexcept;
Result<int16_t> AxisPdo_GetActualTorque(int32_t net, uint32_t axis) noexcept;
Result<uint32_t> AxisPdo_GetDigitalInputs(int32_t net, uint32_t axis) noexcept;

bool AxisPdo_IsOperationEnabled(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_IsTargetReached(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_GetNegLimit(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_GetPosLimit(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_GetHomeSwitch(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_GetInPosition(int32_t net, uint32_t axis) noexcept;
bool AxisPdo_GetAuxInput(int32_t net, uint32_t axis) noexcept;

// Each is 0 where its object is not mapped.
struct TouchProbe
{
    uint16_t status;
    int64_t position; // counted like the actual position
};

Result<TouchProbe> AxisPdo_GetTouchProbe(int32_t net, uint32_t axis) noexcept;

// While it is on, every target written to any drive is also kept in this ring.
inline std::array<int32_t, 50'000> g_TargetTrace;
inline size_t g_TargetTraceIdx = 0;
inline bool g_TargetTraceOn = false;

} // namespace ravo
