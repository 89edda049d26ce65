/*
 * Turns positions between user units, the axis's counts and the drive's wrapping 32-bit values. On
 * the way out a position is scaled, sent through the forward compensation, shifted by nCmdOffset
 * and nOriginOffset, then split into a 32-bit target and a wrap count. On the way in,
 * AxisPdo_UpdateActualPosition counts the wraps of each new sample, and the getters add the offset
 * and apply the inverse compensation. The offsets and wrap counts live in the axis's table entry,
 * so code that changes one of them must keep the command and the actual side in agreement.
 */
#include "motion/drive_position.h"

#include "motion/axis_state.h"
#include "motion/drive_objects.h"
#include "motion/drive_view.h"
#include "motion/motion_cycle.h"
#include "stack/coe_sdo.h"
#include "state/slave_access.h"

#include <cmath>
#include <span>

namespace ravo
{
namespace
{

// A step from beyond this to beyond its negative, or back, is the 32-bit position wrapping.
constexpr int32_t kWrapZone = 2'000'000'000;

constexpr uint16_t kPositionDemand = 0x6062;
constexpr size_t kSdoBufferSize = 128;
// This is 0.7 s, far too long to hold the lock that the motion cycle needs.
constexpr int32_t kSdoTimeoutUs = 700'000;

using CompColumn = int32_t CompPoint::*;

// Out of line, so that the look at whether there is a table stays small enough to be inlined in the cycle.
[[gnu::noinline]] int64_t Interpolate(std::span<const CompPoint> points, CompColumn from, CompColumn to,
                                      int64_t x)
{
    // Needs the points in ascending order of the `from` column. Both columns serve as `from`, one
    // for each direction, so both must ascend.
    const auto above = std::partition_point(points.begin(), points.end(),
                                            [&](const CompPoint& point) { return point.*from <= x; });
    // At or beyond an end the edge point's offset holds. With points 0 to 0 and 1000 to 1010, an x
    // of 1500 gives 1510.
    if (above == points.begin() || above == points.end())
    {
        const CompPoint& edge = above == points.begin() ? points.front() : points.back();
        return x + edge.*to - edge.*from;
    }
    // Here low.from <= x < high.from, so the divisor is above 0 even if the table repeats a point.
    // With the same two points, 500 gives 505.
    const CompPoint& low = above[-1];
    const CompPoint& high = *above;
    // The subtraction is done in double because the difference of two 32-bit values may not fit in
    // 32 bits.
    const auto span = [&](CompColumn column) { return static_cast<double>(high.*column) - low.*column; };
    return std::llround(static_cast<double>(x - low.*from) * span(to) / span(from) + low.*to);
}

int64_t Compensate(const AxisPdoEntry& entry, CompColumn from, CompColumn to, int64_t x)
{
    // One point alone gives no segment, so a table that short counts as none and the position
    // passes unchanged.
    if (!entry.bCompEnable || entry.pCompPoints == nullptr || entry.nCompCount < 2)
        return x;
    return Interpolate({entry.pCompPoints, entry.nCompCount}, from, to, x);
}

int64_t Forward(const AxisPdoEntry& entry, int64_t counts)
{
    return Compensate(entry, &CompPoint::commanded, &CompPoint::drive, counts);
}

int64_t Inverse(const AxisPdoEntry& entry, int64_t counts)
{
    return Compensate(entry, &CompPoint::drive, &CompPoint::commanded, counts);
}

Result<double> InUserUnits(const Result<int64_t>& counts, uint32_t axis)
{
    if (!counts)
        return Failure{counts.error()};
    return ToUser(static_cast<double>(*counts), AxisPdoTable[axis].fPosScale);
}

// Of a bound drive.
int32_t SetTargetWide(int32_t net, AxisPdoEntry& entry, int64_t counts)
{
    // The cast keeps the low 32 bits and the rest is a whole number of wraps. A wide position of
    // 3,000,000,000 gives the target -1,294,967,296 and 1 wrap.
    const int64_t wide = counts + entry.nOriginOffset;
    const auto target = static_cast<int32_t>(wide);
    entry.nTargetWraps = static_cast<int32_t>((wide - target) >> 32);
    return AxisPdo_WriteTargetPositionOf(DriveView(net, entry), target);
}

// Puts both the target and the axis's command position on a place as the drive counts it.
int32_t SyncCommand(int32_t net, uint32_t axis, int64_t place)
{
    AxisPdoEntry& entry = AxisPdoTable[axis];
    // With equal offsets the command and the actual position read the same for the same place.
    // This comes first because the next line already uses the new offset.
    entry.nCmdOffset = entry.nActOffset;
    const int64_t counts = Inverse(entry, place + entry.nCmdOffset);
    ecmAx_SetCmdPosition(net, axis, RAVO_COUNTER_COMMAND,
                         ToUser(static_cast<double>(counts), entry.fPosScale));
    // `place` is in the drive's own counts, so it skips the forward compensation.
    return AxisPdo_SetTargetPositionWide(net, axis, place);
}

} // namespace

// Takes the entry without a check, so the axis must be bound. It must run every cycle: a wrap is
// recognised only when the samples on either side of it both lie within about 147 million counts
// of the 32-bit limits.
void AxisPdo_UpdateActualPosition(int32_t net, uint32_t axis) noexcept
{
    AxisPdoEntry& entry = AxisPdoTable[axis];
    const int32_t before = entry.nRawActual;
    const auto now = DriveView(net, entry).Read<int32_t>(kTxPosition);
    entry.nPrevRawActual = before;
    entry.nRawActual = now;

    int wraps = 0;
    // From 2,147,483,000 to -2,147,483,000 the axis moved up across the limit, though the number
    // fell.
    if (now < -kWrapZone && before > kWrapZone)
        wraps = 1;
    else if (now > kWrapZone && before < -kWrapZone)
        wraps = -1;
    entry.nActualWraps += wraps;
    // On a wrap the plain comparison would give the wrong sign, so the wrap itself supplies the
    // direction.
    entry.nAxisBits.direction = static_cast<int8_t>(wraps != 0 ? wraps : (now > before) - (now < before));
}

Result<int64_t> AxisPdo_ExtendedPosition(int32_t net, uint32_t axis) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    return DriveView(net, *entry).ExtendedActual();
}

Result<int64_t> AxisPdo_GetActualPosition(int32_t net, uint32_t axis, bool raw) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    const DriveView drive(net, *entry);
    return raw ? drive.OffsetActual() : AxisPdo_ActualPositionOf(drive);
}

int64_t AxisPdo_ActualPositionOf(const DriveView& drive) noexcept
{
    return Inverse(drive.Entry(), drive.OffsetActual());
}

Result<double> AxisPdo_GetActualPositionUser(int32_t net, uint32_t axis, bool raw) noexcept
{
    return InUserUnits(AxisPdo_GetActualPosition(net, axis, raw), axis);
}

Result<int64_t> AxisPdo_GetCommandPosition(int32_t net, uint32_t axis) noexcept
{
    // The value is not used; the read proves that the drive is bound and has a target.
    // DriveCommand then gives the widened one.
    if (const auto target = AxisPdo_ReadTargetPosition(net, axis); !target)
        return Failure{target.error()};
    return DriveView(net, AxisPdoTable[axis]).DriveCommand();
}

int32_t AxisPdo_SetTargetPositionWide(int32_t net, uint32_t axis, int64_t counts) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? SetTargetWide(net, *entry, counts) : RAVO_ERR_NO_DRIVE;
}

Result<int64_t> AxisPdo_GetCommandPositionComp(int32_t net, uint32_t axis) noexcept
{
    const auto command = AxisPdo_GetCommandPosition(net, axis);
    if (!command)
        return command;
    return Inverse(AxisPdoTable[axis], *command + AxisPdoTable[axis].nCmdOffset);
}

Result<double> AxisPdo_GetCommandPositionUser(int32_t net, uint32_t axis) noexcept
{
    return InUserUnits(AxisPdo_GetCommandPositionComp(net, axis), axis);
}

int32_t AxisPdo_SetCommandPosition(int32_t net, uint32_t axis, int64_t counts) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return RAVO_ERR_NO_DRIVE;
    // The reverse of AxisPdo_GetCommandPositionComp. Without a table and with nCmdOffset at 200,
    // 1000 counts make a drive command of 800, which reads back as 1000.
    return SetTargetWide(net, *entry, Forward(*entry, counts) - entry->nCmdOffset);
}

int32_t AxisPdo_SetCommandPositionUser(int32_t net, uint32_t axis, double user) noexcept
{
    // Checked here because the scale is taken from the table before AxisPdo_SetCommandPosition
    // looks for the drive.
    if (axis >= kMaxAxes)
        return RAVO_ERR_NO_DRIVE;
    return AxisPdo_SetCommandPosition(net, axis, ToCounts(user, AxisPdoTable[axis].fPosScale));
}

int32_t AxisPdo_SyncCommandToActual(int32_t net, uint32_t axis) noexcept
{
    const auto actual = AxisPdo_ExtendedPosition(net, axis);
    return actual ? SyncCommand(net, axis, *actual) : actual.error();
}

int32_t AxisPdo_SetPosition(int32_t net, uint32_t axis, double user) noexcept
{
    AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return RAVO_ERR_NO_DRIVE;

    // Until the outputs are ours, the target in the image is somebody else's.
    const DriveView drive(net, *entry);
    const bool commanded = entry->nDriveFlags.ownsOutputs && drive.Has(kRxTargetPosition);
    const int64_t counts = Forward(*entry, ToCounts(user, entry->fPosScale));
    // The new offset replaces the old one instead of adding to it, since neither the drive command
    // nor the extended actual contains an offset.
    entry->nCmdOffset = counts - (commanded ? drive.DriveCommand() : drive.ExtendedActual());

    // A drive that follows its target keeps its following error; any other reads the new position exactly.
    const bool follows =
        drive.StatusBit(statusword::kOperationEnabled) && entry->nAxisBits.mode == RAVO_OPER_MODE_POSITION;
    // Example without a table: the drive command is 5000, the actual 4990 and the new position 0.
    // A following drive gets -5000 for both offsets and reads -10; any other gets -4990 here and
    // reads 0.
    entry->nActOffset = follows ? entry->nCmdOffset : counts - drive.ExtendedActual();

    ecmAx_SetCmdPosition(net, axis, RAVO_COUNTER_COMMAND, user);
    return RAVO_OK;
}

int64_t AxisPdo_CompensateForward(int32_t net, uint32_t axis, int64_t counts) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? Forward(*entry, counts) : counts;
}

int64_t AxisPdo_CompensateInverse(int32_t net, uint32_t axis, int64_t counts) noexcept
{
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    return entry != nullptr ? Inverse(*entry, counts) : counts;
}

Result<int32_t> AxisPdo_ReadPositionDemandSdo(int32_t net, uint32_t axis) noexcept
{
    // The lock is held just long enough to copy what the transfer needs from the entry.
    std::unique_lock lock(MotionLock());
    const AxisPdoEntry* entry = AxisPdo_Find(net, axis);
    if (entry == nullptr)
        return Failure{RAVO_ERR_NO_DRIVE};
    const uint16_t slave = entry->nAxisBits.slave;
    const int32_t origin = entry->nOriginOffset;
    lock.unlock();

    const SlaveAccess access(net, slave);
    if (!access)
        return Failure{RAVO_ERR_NO_DRIVE};
    std::array<uint8_t, kSdoBufferSize> data{};
    size_t size = 0;
    // An answer shorter than four bytes is refused as well, since it could not fill the value.
    if (ec_sdo_upload(slave, kPositionDemand, 0, false, data, size, kSdoTimeoutUs) <= 0 ||
        size < sizeof(int32_t))
        return Failure{RAVO_ERR_SDO_READ};
    // Takes off the origin that SetTargetWide adds. The 64-bit subtraction lets the result wrap
    // instead of overflowing.
    return static_cast<int32_t>(int64_t{LoadLe<int32_t>(data)} - origin);
}

int32_t AxisPdo_SyncCommandToDemand(int32_t net, uint32_t axis) noexcept
{
    const auto demand = AxisPdo_ReadPositionDemandSdo(net, axis);
    if (!demand)
        return demand.error();

    // Taken only after the transfer, and the actual position is read afresh because the axis may
    // have moved meanwhile.
    const std::scoped_lock lock(MotionLock());
    const auto actual = AxisPdo_ExtendedPosition(net, axis);
    if (!actual)
        return actual.error();
    // The demand has only 32 bits, so the place nearest the actual position with those low bits is
    // chosen. An actual of 4,294,967,300 and a demand of 10 differ by 6 after the cast, which
    // gives 4,294,967,306.
    return SyncCommand(net, axis, *actual + static_cast<int32_t>(*demand - *actual));
}

} // namespace ravo
