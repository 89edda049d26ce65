/*
 * Ties the drives on a network to axis numbers and works out where each drive's objects lie in the
 * process images. AxisPdo_MarkDrives comes before AxisPdo_BuildMap, which passes over slaves that
 * are not marked as drives and fills AxisPdoTable with the rest. AxisPdo_PublishAxes then builds
 * the status image and marks the active axes as configured, and AxisPdo_WithdrawAxes undoes all of
 * this. AxisPdo_ReportUnbound repeats the tests of the binding to print why a drive was left
 * without an axis, so the two must be changed together.
 */
#include "motion/drive_binding.h"

#include "motion/axis_records.h"
#include "motion/drive_objects.h"
#include "motion/status_image.h"
#include "slave/sii_pdo_map.h"
#include "stack/context.h"
#include "state/maker.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ravo
{
namespace
{

// Both kinds can be bound to an axis, but AxisPdo_MarkDrives sets only this one.
constexpr uint32_t kDriveKind = 1;
constexpr uint32_t kOtherDriveKind = 2;
constexpr uint32_t kPanasonicVendorId = 0x66F;

bool IsDrive(const SlaveRecord& slave)
{
    const uint32_t kind = slave.axisKind;
    return kind == kDriveKind || kind == kOtherDriveKind;
}

bool IsAxisNo(int32_t axis)
{
    return axis >= 0 && axis < static_cast<int32_t>(kMaxAxes);
}

// The last drive with this axis number; 0 for none.
uint16_t LastDriveOf(int32_t net, NetBlock& block, int32_t axis)
{
    // Slaves count from 1, so the search can run down to 0 and use it for none. If drives 3 and 7
    // both claim axis 4, the answer is 7, and BindIfAxis then refuses drive 3.
    uint16_t slave = LastSlave(block);
    while (slave != 0 && !(IsDrive(block.slave[slave]) && AxisPdo_SlaveAxisNo(net, slave) == axis))
        --slave;
    return slave;
}

// A slave's own bytes in one of the images, as far as the image holds them and an FMMU serves them.
struct Window
{
    uint16_t offset = 0;
    size_t size = 0;
};

Window FindWindow(const SlaveRecord& slave, uint8_t fmmuType, uint32_t offset, uint32_t bytes)
{
    const bool served = std::any_of(slave.fmmu.begin(), slave.fmmu.end(),
                                    [fmmuType](const SlaveFmmu& fmmu) { return fmmu.type == fmmuType; });
    // An offset at or past the end must be refused before the subtraction below, which would wrap.
    // A window that starts 4 bytes before the end of the image is cut to 4 bytes, and an empty one
    // leaves every object of that direction unmapped.
    if (!served || offset >= kImageSize)
        return {};
    return {static_cast<uint16_t>(offset), std::min<size_t>(bytes, kImageSize - offset)};
}

// An object that cannot be reached as whole bytes of its own would be written over a neighbour.
uint8_t Locate(int32_t net, uint16_t slave, PdoDirection direction, const DriveObject& object,
               const Window& window)
{
    const auto found = FindPdoEntry(net, slave, direction, object.index, 0);
    // A 2-byte object needs an entry of at least 16 bits that starts on a byte boundary. The
    // address must also stay below kNotMapped, because it is stored in one byte and that value is
    // reserved. It counts from the slave's own window, not from the start of the image.
    const bool usable = found && found->bit == 0 && found->bitLen >= object.width * 8 &&
                        found->byteAddr < kNotMapped && Fits(window.size, found->byteAddr, object.width);
    return usable ? static_cast<uint8_t>(found->byteAddr) : kNotMapped;
}

// The objects are found through the PDO maps, so a map must lay out exactly the bytes that the slave's sync
// managers carry: each sync manager's entries within its own bytes, which follow those of the sync managers
// before it. Else a target would land where the drive reads something else.
bool MapFits(const SiiPdoMap& map, const EcSlave& device, uint8_t smType, uint32_t bits)
{
    std::array<uint32_t, kMaxSms> firstBit{};
    uint32_t mapped = 0;
    uint32_t next = 0;
    for (size_t sm = 0; sm < kMaxSms; ++sm)
    {
        const uint32_t smBits = map.smBitSize[sm];
        firstBit[sm] = next;
        if (smBits == 0)
            continue;
        if (device.sm_type[sm] != smType || device.sm[sm].length != SmLengthFor(smBits))
            return false;
        // The two sums differ by the padding: 20 mapped bits in a sync manager of 3 bytes add 20
        // to the total, but the next sync manager's entries start at bit 24.
        mapped += smBits;
        next += 8 * uint32_t{device.sm[sm].length};
    }
    // A direction without any data passes, since both sides are then 0.
    if (mapped != bits)
        return false;

    // A PDO without a sync manager of its own is not exchanged, and its objects lie beyond the window.
    for (size_t n = 1; n <= std::min<size_t>(map.pdoCount, SiiPdoMap::kPdoSlots - 1); ++n)
    {
        // PDOs and entries are counted from slot 1. The counts are capped at the last slot, so a
        // map that claims more than the arrays hold is not read past their end.
        const size_t sm = map.syncManager[n];
        for (size_t e = 1;
             sm < kMaxSms && e <= std::min<size_t>(map.entryCount[n], SiiPdoMap::kEntrySlots - 1); ++e)
        {
            const SiiPdoEntry& entry = map.entry[n][e];
            // Widened to 64 bits so that neither the product nor the sum below can wrap.
            const uint64_t at = uint64_t{entry.byteAddr} * 8 + entry.bit;
            // With a first bit of 24 and 16 mapped bits, a 16-bit entry at byte 3 ends at bit 40
            // and fits, while one at byte 4 ends at bit 48 and fails the whole map.
            if (at < firstBit[sm] || at + entry.bitLen > firstBit[sm] + map.smBitSize[sm])
                return false;
        }
    }
    return true;
}

bool MapsFit(const NetBlock& block, uint16_t slave)
{
    const SlaveRecord& record = block.slave[slave];
    const EcSlave& device = ec_slave_table[slave];
    // What the drive receives is what the master puts out, so the receive map is held against the
    // output sync managers and the transmit map against the input ones.
    return !device.unmapped && MapFits(record.rxMap, device, kSmOutputs, record.outBits) &&
           MapFits(record.txMap, device, kSmInputs, record.inBits);
}

void Bind(int32_t net, const NetBlock& block, uint16_t slave, uint32_t axis)
{
    const SlaveRecord& record = block.slave[slave];
    const Window outputs = FindWindow(record, SlaveFmmu::kWrite, block.OutputOffset(record), record.outBytes);
    const Window inputs = FindWindow(record, SlaveFmmu::kRead, block.InputOffset(record), record.inBytes);

    AxisPdoEntry& entry = AxisPdoTable[axis];
    entry.nAxisBits.slave = slave;
    entry.nOutOffset = outputs.offset;
    entry.nInOffset = inputs.offset;
    for (size_t i = 0; i < kRxObjectCount; ++i)
        entry.abyRxEntry[i] = Locate(net, slave, PdoDirection::Receive, AxisPdo_RxObjects[i], outputs);
    for (size_t i = 0; i < kTxObjectCount; ++i)
        entry.abyTxEntry[i] = Locate(net, slave, PdoDirection::Transmit, AxisPdo_TxObjects[i], inputs);

    const uint32_t vendor = _ecmSx_GetAxisVendorId(net, axis);
    entry.nDriveFlags.panasonic = vendor == kPanasonicVendorId;
    entry.nDriveFlags.alwaysOnTarget = Maker().targetReachedVendorId == vendor;
}

// Gives how much of the status image the slave takes, when `used` bytes of it are taken already.
size_t BindIfAxis(int32_t net, NetBlock& block, uint16_t slave, size_t used)
{
    const int32_t axis = AxisPdo_SlaveAxisNo(net, slave);
    // The range test comes first, because the axis number indexes AxisPdoTable once the other
    // tests have passed.
    if (IsAxisNo(axis) && LastDriveOf(net, block, axis) == slave && MapsFit(block, slave))
    {
        // The status layout is asked for by axis number, so the slave is bound first, and the
        // binding is taken back below if its status would run past the end of the image.
        Bind(net, block, slave, axis);
        uint8_t size = 0;
        AxisPdo_StatusLayout(net, axis, &size);
        if (Fits(kImageSize, used, size))
        {
            g_MaxAxisNo = std::max(g_MaxAxisNo, static_cast<int16_t>(axis));
            AxisPdo_InitOutputs(net, axis, 0);
            return size;
        }
        AxisPdoTable[axis].nAxisBits.slave = kNoSlave;
    }
    // A slave without an axis still takes room for its raw inputs: with 100 bytes used and 6 input
    // bytes, the next slave starts at 106.
    return block.slave[slave].inBytes;
}

void ClearMarks()
{
    // Only marks that are set are written, so that the blocks of unused networks stay untouched memory.
    for (int32_t net = 0; net < kMaxNetworks; ++net)
    {
        for (NetAxisRecord& record : CRavoSWEcatEngineApp::GetNetBlock(net)->axis)
        {
            if ((record.flags & NetAxisRecord::kConfigured) != 0)
                record.flags = record.flags & ~NetAxisRecord::kConfigured;
        }
    }
}

} // namespace

void AxisPdo_MarkDrives(int32_t net) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    for (uint16_t slave = 1; block != nullptr && slave <= LastSlave(*block); ++slave)
    {
        // Both objects must be mapped; a slave with just one of them keeps the kind it had.
        if (_ecSlv_FindRxPdoEntry(net, slave, AxisPdo_RxObjects[kRxControlword].index, 0) !=
                kPdoEntryNotMapped &&
            _ecSlv_FindTxPdoEntry(net, slave, AxisPdo_TxObjects[kTxStatusword].index, 0) !=
                kPdoEntryNotMapped)
            block->slave[slave].axisKind = kDriveKind;
    }
}

void AxisPdo_Reset() noexcept
{
    AxisPdoTable.fill({});
}

int32_t AxisPdo_SlaveAxisNo(int32_t net, uint16_t slave) noexcept
{
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    // Only the low byte counts, so aliases 0x0005 and 0x0105 both claim axis 4. A low byte of 0
    // gives -1, the same answer as for a slave that does not exist.
    return block != nullptr && slave < kSlaveRecords ? (block->slave[slave].aliasAddr & 0xFF) - 1 : -1;
}

void AxisPdo_BuildMap(int32_t net) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    if (block == nullptr)
        return;

    // The flag stays down while the table is half built and is raised only after the last slave.
    // If the network has no block, the function has returned by now and the former map stands.
    g_AxisMapReady = false;
    g_MaxAxisNo = -1;
    for (AxisPdoEntry& entry : AxisPdoTable)
        entry.nAxisBits.slave = kNoSlave;

    // Each slave's place in the status image depends on those before it, so the slaves must be
    // taken in order.
    size_t used = 0;
    for (uint16_t slave = 1; slave <= LastSlave(*block); ++slave)
        used += BindIfAxis(net, *block, slave, used);
    g_AxisMapReady = true;
}

void AxisPdo_PublishAxes(int32_t net) noexcept
{
    // The marks of all networks go first, so that no axis is left marked as configured if the
    // status image cannot be built.
    ClearMarks();
    if (!_ecNet_BuildStatusImage(net))
        return;
    for (const uint16_t axis : ActiveAxes())
    {
        NetAxisRecord& record = CRavoSWEcatEngineApp::GetNetBlock(net)->axis[axis];
        record.unitDist = 1;
        record.unitSpeed = 1;
        record.flags = record.flags | NetAxisRecord::kConfigured;
    }
}

void AxisPdo_WithdrawAxes() noexcept
{
    ClearMarks();
    // The axes are initialised while the axis count and the table still stand; both are cleared
    // only afterwards.
    for (int32_t net = 0; net < kMaxNetworks; ++net)
    {
        for (const uint16_t axis : ActiveAxes())
            ecmMot_InitAxis(net, axis);
    }
    g_MotCoreReady = false;
    g_ActiveAxisCount = 0;
    g_AxisMapReady = false;
    g_MaxAxisNo = -1;
    AxisPdo_Reset();
}

void AxisPdo_ReportUnbound(int32_t net) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    for (uint16_t slave = 1; block != nullptr && slave <= LastSlave(*block); ++slave)
    {
        if (!IsDrive(block->slave[slave]))
            continue;
        const int32_t axis = AxisPdo_SlaveAxisNo(net, slave);
        // Adding 1 gives back the low byte of the alias: 0x0141 is reported as 65. The tests run
        // from the most basic to the last, and only the first reason that applies is printed.
        if (!IsAxisNo(axis))
            std::printf("Slave %d gets no axis: the low byte of its station alias is %d, not 1 to 64.\n",
                        slave, axis + 1);
        else if (const uint16_t last = LastDriveOf(net, *block, axis); last != slave)
            std::printf("Slave %d gets no axis: slave %d has the same station alias, %d.\n", slave, last,
                        axis + 1);
        else if (ec_slave_table[slave].unmapped)
            std::printf("Slave %d gets no axis: it was left out of the process data.\n", slave);
        else if (!MapsFit(*block, slave))
            std::printf("Slave %d gets no axis: its PDO maps do not match the sizes of its sync managers.\n",
                        slave);
        else if (!_ecmSx_IsValidAxis(net, axis))
            std::printf("Slave %d gets no axis: there is no room for it in the status image.\n", slave);
    }
}

} // namespace ravo
