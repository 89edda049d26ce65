/*
 * Accesses the CiA 402 objects of one axis's drive in the process images, so a write here changes
 * memory and a read gives what the image holds at that moment. The usual path is AxisPdo_Find for
 * the axis's table entry, a DriveView over that entry, then one object; the small templates at the
 * top hold this path and its errors. The entry also remembers the mode, target velocity, target
 * torque and two limits, which AxisPdo_InitOutputs puts back into the outputs. A command claims
 * the outputs before it writes, because the first claim overwrites them with these remembered
 * values.
 */
#include "motion/drive_objects.h"

#include "motion/drive_position.h"
#include "motion/drive_view.h"

namespace ravo
{
namespace
{

// CiA 402 has these at bits 1 and 2, so the word is 0x0006: voltage enabled, no quick stop
// requested, switch-on and enable-operation clear.
constexpr uint16_t kShutdownCommand = 1U << controlword::kEnableVoltage | 1U << controlword::kQuickStop;
constexpr uint8_t kModeMask = 0xF;

// The axis is settled before the object, so RAVO_ERR_NOT_MAPPED proves that AxisPdo_Find knew the
// axis. ReadCached relies on that when it indexes AxisPdoTable.
template <class T, class Object>
Result<T> ReadObject(int32_t net, uint32_t axis, Object object)
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    const DriveView drive(net, *entry);
    if (!drive.Has(object))
        return Failure{RAVO_ERR_NOT_MAPPED};
    return drive.Read<T>(object);
}

template <class T>
int32_t WriteObject(int32_t net, uint32_t axis, RxObject object, T value)
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? DriveView(net, *entry).Write(object, value) : RAVO_ERR_NO_DRIVE;
}

// Stores the value before it tries the image, so it outlives an RAVO_ERR_NOT_MAPPED from the write
// and is there for ReadCached and AxisPdo_InitOutputs. An axis without a drive stores nothing.
template <class T, class Cache>
int32_t WriteCached(int32_t net, uint32_t axis, RxObject object, Cache AxisPdoEntry::*cache, T value)
{
    if (AxisPdoEntry* entry = AxisPdo_Find(net, axis))
        entry->*cache = value;
    return WriteObject(net, axis, object, value);
}

template <class T, class Cache>
T ReadCached(int32_t net, uint32_t axis, RxObject object, Cache AxisPdoEntry::*cache, int32_t* pErr)
{
    const Result<T> value = ReadObject<T>(net, axis, object);
    SetError(pErr, value.error());
    // Only an unmapped object falls back on the remembered value. Without a drive the result is 0,
    // since the axis number may not even be a valid index.
    return value.error() == RAVO_ERR_NOT_MAPPED ? static_cast<T>(AxisPdoTable[axis].*cache)
                                                : value.value_or(0);
}

bool IsInputOn(int32_t net, uint32_t axis, uint16_t input)
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr &&
           (DriveView(net, *entry).Inputs(ecmAx_GetParam(net, axis).nMioFlags) & input) != 0;
}

// Serves both images through a member pointer. The bound covers the first byte only: a caller that
// goes on to access a word must know that the rest of it fits too.
uint8_t* ImageAddress(int32_t net, ProcessImage NetBlock::*image, uint16_t offset)
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    return block != nullptr && offset < kImageSize ? (block->*image).data() + offset : nullptr;
}

} // namespace

int32_t AxisPdo_ClaimOutputs(int32_t net, uint32_t axis) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return RAVO_ERR_NO_DRIVE;
    // Later calls end here, so a running axis does not get the shutdown command again.
    if (entry->nDriveFlags.ownsOutputs)
        return RAVO_OK;

    const NetBlock& block = *CRavoSWEcatEngineApp::GetNetBlock(net);
    const SlaveRecord& slave = block.slave[entry->nAxisBits.slave];
    theApp.ClaimOutputs(block.OutputOffset(slave), slave.outBytes);
    entry->nDriveFlags.ownsOutputs = true;
    // This writes just the 32-bit target. The sync after it also brings nTargetWraps, nCmdOffset
    // and the axis's command position into line, so that the first move starts from where the axis
    // stands.
    AxisPdo_InitOutputs(net, axis, entry->nRawActual);
    AxisPdo_SyncCommandToActual(net, axis);
    return RAVO_OK;
}

// The results of the writes are dropped on purpose: an object that the drive lacks is simply
// passed over. `target` goes out as the plain 32-bit value, without nOriginOffset and without a
// change to nTargetWraps.
void AxisPdo_InitOutputs(int32_t net, uint32_t axis, int32_t target) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return;
    const DriveView drive(net, *entry);
    drive.Write(kRxControlword, kShutdownCommand);
    drive.Write(kRxMode, entry->nAxisBits.mode);
    // Goes through the common target writer, so that the trace records this target as well.
    AxisPdo_WriteTargetPosition(net, axis, target);
    drive.Write(kRxTargetVelocity, entry->nTargVel);
    drive.Write(kRxTargetTorque, static_cast<int16_t>(entry->nTargTorq));
    drive.Write(kRxMaxTorque, entry->nMaxTorq);
    drive.Write(kRxMaxSpeed, entry->nMaxSpeed);
}

// The target is 0 here, not the actual position, and nothing syncs the command afterwards as
// AxisPdo_ClaimOutputs does.
void AxisPdo_InitOutputsIfValid(int32_t net, uint32_t axis) noexcept
{
    AxisPdo_InitOutputs(net, axis, 0);
}

// The reads serve as a test and their values are dropped. The first error wins, so a missing drive
// is reported by the target read.
int32_t AxisPdo_CheckPositionObjects(int32_t net, uint32_t axis) noexcept
{
    const int32_t error = AxisPdo_ReadTargetPosition(net, axis).error();
    return error != RAVO_OK ? error : ReadObject<int32_t>(net, axis, kTxPosition).error();
}

uint8_t* AxisPdo_OutputPtr(int32_t net, uint16_t offset) noexcept
{
    return ImageAddress(net, &NetBlock::outImage, offset);
}

const uint8_t* AxisPdo_InputPtr(int32_t net, uint16_t offset) noexcept
{
    return ImageAddress(net, &NetBlock::inImage, offset);
}

Result<const uint8_t*> AxisPdo_StatuswordPtr(int32_t net, uint32_t axis) noexcept
{
    // Reading the word checks both the axis and the mapping. Only after that may the table be
    // indexed and the object's offset be used.
    if (const auto word = AxisPdo_GetStatusword(net, axis); !word)
        return Failure{word.error()};
    return AxisPdo_InputPtr(net,
                            static_cast<uint16_t>(DriveView(net, AxisPdoTable[axis]).Offset(kTxStatusword)));
}

int32_t AxisPdo_SetControlword(int32_t net, uint32_t axis, uint16_t word) noexcept
{
    return WriteObject(net, axis, kRxControlword, word);
}

// A read-modify-write of the output image, which is why the lock must cover the whole call. With
// 0x0006 in the image, setting bit 0 gives 0x0007 and clearing bit 1 gives 0x0004.
int32_t AxisPdo_SetControlBit(int32_t net, uint32_t axis, unsigned bit, bool on) noexcept
{
    const auto word = AxisPdo_GetControlword(net, axis);
    if (!word)
        return word.error();
    // Shifting by the width of the type or more is undefined, so a bit above 15 becomes an empty
    // mask and the word is written back unchanged.
    const unsigned mask = bit < 16 ? 1U << bit : 0;
    return AxisPdo_SetControlword(net, axis, static_cast<uint16_t>(on ? *word | mask : *word & ~mask));
}

// Read back from the outputs: the word being commanded, not an answer from the drive.
Result<uint16_t> AxisPdo_GetControlword(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<uint16_t>(net, axis, kRxControlword);
}

int32_t AxisPdo_SetMode(int32_t net, uint32_t axis, uint8_t mode) noexcept
{
    // Asked first: the core must not go by a mode that the drive was never told.
    if (const auto object = AxisPdo_ReadModeObject(net, axis); !object)
        return object.error();
    // A missing drive is the one thing this can fail on, and the read above has ruled that out. A
    // first claim still writes the old mode; the new one follows below.
    AxisPdo_ClaimOutputs(net, axis);

    AxisPdoEntry& entry = AxisPdoTable[axis];
    // Setting the same mode again leaves the targets alone, so a repeated call does not disturb a
    // moving axis.
    if (mode != entry.nAxisBits.mode)
    {
        // The target is put right before the new mode goes into the image, so that the mode never
        // stands beside a stale target. The zeroes go through the cached writers and thus replace
        // the remembered values too.
        if (mode == RAVO_OPER_MODE_POSITION && DriveView(net, entry).IsOffTarget())
            AxisPdo_SyncCommandToActual(net, axis);
        else if (mode == RAVO_OPER_MODE_VELOCITY)
            AxisPdo_WriteTargetVelocity(net, axis, 0);
        else if (mode == RAVO_OPER_MODE_TORQUE)
            AxisPdo_WriteTargetTorque(net, axis, 0);
    }
    entry.nAxisBits.mode = mode;
    return AxisPdo_WriteModeObject(net, axis, static_cast<int8_t>(mode));
}

Result<uint8_t> AxisPdo_GetMode(int32_t net, uint32_t axis) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    // Only the low four bits are handed out, so the result is between 0 and 15.
    return static_cast<uint8_t>(entry->nAxisBits.mode & kModeMask);
}

// Writes the object alone. AxisPdo_GetMode does not notice; AxisPdo_SetMode is the one that keeps
// both in step.
int32_t AxisPdo_WriteModeObject(int32_t net, uint32_t axis, int8_t mode) noexcept
{
    return WriteObject(net, axis, kRxMode, mode);
}

Result<int8_t> AxisPdo_ReadModeObject(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<int8_t>(net, axis, kRxMode);
}

int32_t AxisPdo_WriteTargetPosition(int32_t net, uint32_t axis, int32_t counts) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? AxisPdo_WriteTargetPositionOf(DriveView(net, *entry), counts)
                            : RAVO_ERR_NO_DRIVE;
}

int32_t AxisPdo_WriteTargetPositionOf(const DriveView& drive, int32_t counts) noexcept
{
    const int32_t error = drive.Write(kRxTargetPosition, counts);
    // Only targets that reached the image are traced. The ring is shared by all axes and its
    // values carry no axis number.
    if (g_TargetTraceOn && error == RAVO_OK)
    {
        // The index is wrapped before the write, not after it, so between calls it can equal the
        // size, 50,000. The next target then goes into slot 0.
        if (g_TargetTraceIdx >= g_TargetTrace.size())
            g_TargetTraceIdx = 0;
        g_TargetTrace[g_TargetTraceIdx++] = counts;
    }
    return error;
}

Result<int32_t> AxisPdo_ReadTargetPosition(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<int32_t>(net, axis, kRxTargetPosition);
}

// For this and the next three writers RAVO_ERR_NOT_MAPPED does not mean that the value is lost:
// the entry holds it.
int32_t AxisPdo_WriteTargetTorque(int32_t net, uint32_t axis, int16_t torque) noexcept
{
    return WriteCached(net, axis, kRxTargetTorque, &AxisPdoEntry::nTargTorq, torque);
}

int32_t AxisPdo_WriteTargetVelocity(int32_t net, uint32_t axis, int32_t velocity) noexcept
{
    return WriteCached(net, axis, kRxTargetVelocity, &AxisPdoEntry::nTargVel, velocity);
}

int32_t AxisPdo_WriteMaxTorque(int32_t net, uint32_t axis, uint16_t torque) noexcept
{
    return WriteCached(net, axis, kRxMaxTorque, &AxisPdoEntry::nMaxTorq, torque);
}

int32_t AxisPdo_WriteMaxSpeed(int32_t net, uint32_t axis, uint32_t speed) noexcept
{
    return WriteCached(net, axis, kRxMaxSpeed, &AxisPdoEntry::nMaxSpeed, speed);
}

int16_t AxisPdo_ReadTargetTorque(int32_t net, uint32_t axis, int32_t* pErr) noexcept
{
    // A local error is needed because pErr may be null, while the code must be seen here to turn
    // RAVO_ERR_NOT_MAPPED into RAVO_OK.
    int32_t error = RAVO_OK;
    const auto torque = ReadCached<int16_t>(net, axis, kRxTargetTorque, &AxisPdoEntry::nTargTorq, &error);
    SetError(pErr, error == RAVO_ERR_NOT_MAPPED ? RAVO_OK : error);
    return torque;
}

int32_t AxisPdo_ReadTargetVelocity(int32_t net, uint32_t axis, int32_t* pErr) noexcept
{
    return ReadCached<int32_t>(net, axis, kRxTargetVelocity, &AxisPdoEntry::nTargVel, pErr);
}

uint16_t AxisPdo_ReadMaxTorque(int32_t net, uint32_t axis, int32_t* pErr) noexcept
{
    return ReadCached<uint16_t>(net, axis, kRxMaxTorque, &AxisPdoEntry::nMaxTorq, pErr);
}

uint32_t AxisPdo_ReadMaxSpeed(int32_t net, uint32_t axis, int32_t* pErr) noexcept
{
    return ReadCached<uint32_t>(net, axis, kRxMaxSpeed, &AxisPdoEntry::nMaxSpeed, pErr);
}

Result<uint16_t> AxisPdo_GetErrorCode(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<uint16_t>(net, axis, kTxErrorCode);
}

Result<uint16_t> AxisPdo_GetStatusword(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<uint16_t>(net, axis, kTxStatusword);
}

Result<int32_t> AxisPdo_GetActualVelocity(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<int32_t>(net, axis, kTxVelocity);
}

Result<double> AxisPdo_GetActualVelocityUser(int32_t net, uint32_t axis) noexcept
{
    const auto velocity = AxisPdo_GetActualVelocity(net, axis);
    if (!velocity)
        return Failure{velocity.error()};
    // With a scale of 1000, a velocity of 5000 reads as 5.0. The successful read above makes the
    // index valid.
    return ToUser(*velocity, AxisPdoTable[axis].fVelScale);
}

Result<int16_t> AxisPdo_GetActualTorque(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<int16_t>(net, axis, kTxTorque);
}

Result<uint32_t> AxisPdo_GetDigitalInputs(int32_t net, uint32_t axis) noexcept
{
    return ReadObject<uint32_t>(net, axis, kTxDigitalInputs);
}

bool AxisPdo_IsOperationEnabled(int32_t net, uint32_t axis) noexcept
{
    // An error becomes a word of 0, in which the bit is clear, so a missing drive counts as not
    // enabled.
    return HasBit(AxisPdo_GetStatusword(net, axis).value_or(0), statusword::kOperationEnabled);
}

bool AxisPdo_IsTargetReached(int32_t net, uint32_t axis) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    // The flag settles the answer without a look at the statusword, but only for a bound axis.
    return (entry != nullptr && entry->nDriveFlags.alwaysOnTarget) ||
           HasBit(AxisPdo_GetStatusword(net, axis).value_or(0), statusword::kTargetReached);
}

bool AxisPdo_GetNegLimit(int32_t net, uint32_t axis) noexcept
{
    return IsInputOn(net, axis, RAVO_INPUT_NEG_LIMIT);
}

bool AxisPdo_GetPosLimit(int32_t net, uint32_t axis) noexcept
{
    return IsInputOn(net, axis, RAVO_INPUT_POS_LIMIT);
}

bool AxisPdo_GetHomeSwitch(int32_t net, uint32_t axis) noexcept
{
    return IsInputOn(net, axis, RAVO_INPUT_HOME);
}

bool AxisPdo_GetInPosition(int32_t net, uint32_t axis) noexcept
{
    return IsInputOn(net, axis, RAVO_INPUT_IN_POSITION);
}

bool AxisPdo_GetAuxInput(int32_t net, uint32_t axis) noexcept
{
    return IsInputOn(net, axis, RAVO_INPUT_AUX);
}

Result<TouchProbe> AxisPdo_GetTouchProbe(int32_t net, uint32_t axis) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    const DriveView drive(net, *entry);
    // A missing object is no error here; the Result fails only when the axis has no drive.
    return TouchProbe{drive.Read<uint16_t>(kTxProbeStatus),
                      drive.Has(kTxProbePosition) ? drive.ProbePosition() : 0};
}

} // namespace ravo
