#include "io/io_maps.h"

#include "io/channel_maps.h"
#include "slave/coe_pdo_map.h"
#include "slave/sii_pdo_map.h"
#include "stack/context.h"
#include "stack/datagram.h"
#include "state/app.h"
#include "state/image.h"

#include <cinttypes>
#include <cstdio>

namespace ravo
{
namespace
{

static_assert(kMaxSlaves == kSlaveRecords);

void PrintDescription(uint16_t index, const EcSlave& slave)
{
    std::printf("\nSlave:%d\n Name:%s\n Output size: %dbits\n Input size: %dbits\n State: %d\n Delay: "
                "%d[ns]\n Has DC: %d\n",
                index, slave.name.data(), slave.output_bits, slave.input_bits, slave.state.Get(),
                slave.prop_delay, slave.dc_supported);
    std::printf(" Configured address: 0x%04x\n", slave.station_address);
    std::printf(" Alias address: 0x%04x\n", slave.alias);
    std::printf(" Manufacturer: 0x%08x\n", slave.vendor_id);
    std::printf(" Product ID: 0x%08x\n", slave.product_code);
    std::printf(" Device Type: 0x%04x\n", slave.device_type);
    std::printf(" Outputs address: 0x%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(slave.outputs));
    std::printf(" Inputs address: 0x%08" PRIxPTR "\n", reinterpret_cast<uintptr_t>(slave.inputs));
    for (int number = 0; const EcFmmu& fmmu : Slice(std::span(slave.fmmu), 0, slave.fmmu_used))
    {
        std::printf(" FMMU%1d Ls:%x Ll:%4d Lsb:%d Leb:%d Ps:%x Psb:%d Ty:%x Act:%x\n", number++,
                    fmmu.logical_start, fmmu.length, fmmu.logical_start_bit, fmmu.logical_end_bit,
                    fmmu.physical_start, fmmu.physical_start_bit, fmmu.type, fmmu.activate);
    }
    std::printf(" FMMUfunc 0:%d 1:%d 2:%d 3:%d\n", slave.fmmu_function[0], slave.fmmu_function[1],
                slave.fmmu_function[2], slave.fmmu_function[3]);
    std::printf(" MBX length wr: %d rd: %d MBX protocols : %2.2x\n", slave.mbx_length, slave.mbx_read_length,
                slave.mbx_protocols);
    std::printf(" CoE details: %2.2x FoE details: %2.2x EoE details: %2.2x SoE details: %2.2x\n",
                slave.coe_details, slave.foe_details, slave.eoe_details, slave.soe_details);
    std::printf(" Ebus current: %d[mA]\n only LRD/LWR:%d\n", slave.bus_current, slave.lrw_blocking);
}

// The first slave before this one that is the same device and exchanges the same: 0 when there is none.
uint16_t FindMappedTwin(uint16_t index)
{
    const auto& mappings = ec_default_context.coe_mappings;
    for (uint16_t twin = 1; twin < index; ++twin)
    {
        if (IsSameKind(ec_slave_table[twin], ec_slave_table[index]) && mappings[twin] == mappings[index])
            return twin;
    }
    return 0;
}

// Reading the SII is slow, so each kind of device is asked only once. But devices of one kind may have been
// given different mappings, and where one was sized from its CoE objects, those tell where its objects lie.
void FillPdoMaps(int32_t netId, NetBlock& block, uint16_t index)
{
    const EcCoeMapping& mapping = ec_default_context.coe_mappings[index];
    const uint16_t twin = FindMappedTwin(index);
    if (twin == 0)
    {
        if (mapping.read)
            PrintCoePdoMaps(netId, index, mapping);
        else
            _ecSlv_PrintSiiPdoMaps(netId, index);
        return;
    }
    block.slave[index].txMap = block.slave[twin].txMap;
    block.slave[index].rxMap = block.slave[twin].rxMap;
    std::printf(" Position %d Slave's InPDO/OutPDO Mapping Informations was copied from Position %d Slave.\n",
                index, twin);
}

// The images mirror the two areas of the IO map byte for byte, and record 0 points at their starts.
ImagePlace PlaceOf(const uint8_t* data, const uint8_t* area, uint8_t startBit, uint32_t bits, uint32_t bytes)
{
    if (data == nullptr)
        return {};
    return {static_cast<uint32_t>(data - area), startBit, bytes != 0 ? 8 * bytes : bits};
}

ImagePlace OutputPlace(const EcSlave& slave)
{
    return PlaceOf(slave.outputs, ec_slave_table[0].outputs, slave.output_start_bit, slave.output_bits,
                   slave.output_bytes);
}

ImagePlace InputPlace(const EcSlave& slave)
{
    return PlaceOf(slave.inputs, ec_slave_table[0].inputs, slave.input_start_bit, slave.input_bits,
                   slave.input_bytes);
}

uint32_t AddressField(const ProcessImage& image, ImagePlace place)
{
    return place.bits != 0 ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image.data())) + place.byte
                           : 0;
}

void FillRecord(NetBlock& block, uint16_t index, const EcSlave& slave)
{
    SlaveRecord record{};
    record.alState = slave.state.Get();
    record.alStatusCode = slave.al_status_code.Get();
    record.configAddr = slave.station_address;
    record.aliasAddr = slave.alias;
    record.vendorId = slave.vendor_id;
    record.productCode = slave.product_code;
    record.revision = slave.revision;
    record.itype = slave.pdi_control;
    record.dtype = slave.device_type;
    record.lost = slave.lost.Get();
    record.name = slave.name;
    record.outBits = slave.output_bits;
    record.outBytes = slave.output_bytes;
    record.outputs = AddressField(block.outImage, OutputPlace(slave));
    record.inBits = slave.input_bits;
    record.inBytes = slave.input_bytes;
    record.inputs = AddressField(block.inImage, InputPlace(slave));
    static_assert(sizeof record.fmmu == sizeof slave.fmmu);
    CopyBytes(BytesOf(record.fmmu), Slice(BytesOf(slave.fmmu), 0, slave.fmmu_used * sizeof(EcFmmu)));

    // Callers may be reading the record. Its PDO maps are in place already.
    image::Copy(BytesOf(block.slave[index]), BytesOf(record).first(offsetof(SlaveRecord, rxMap)));
}

void MapChannels(NetBlock& block, uint16_t index, const EcSlave& slave, const MakerValues& maker)
{
    const ModuleLayout& layout = FindModuleLayout(maker, slave.product_code, slave.revision);
    const ChannelMapping outcome =
        AppendChannels(block, index, layout, OutputPlace(slave), InputPlace(slave));
    if (slave.unmapped)
        std::printf(" %s at position %d gets no channels: it was left out of the process data\n",
                    slave.name.data(), index);
    else if (outcome != ChannelMapping::Done)
    {
        std::printf(" %s at position %d gets no channels: %s\n", slave.name.data(), index,
                    outcome == ChannelMapping::MapFull ? "a channel map is full"
                                                       : "it has less process data than its kind of module");
    }
    else if (layout.message != nullptr)
        std::printf(" %s %s\n", slave.name.data(), layout.message);
}

} // namespace

bool _ecNet_BuildIoMaps(int32_t netId, int32_t* pErr) noexcept
{
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId);
    if (block == nullptr)
        return false;

    for (Relaxed<uint32_t>* count : {&block->diBlockCount, &block->doBlockCount, &block->aiChanCount,
                                     &block->aoChanCount, &block->diChanTotal, &block->doChanTotal})
        *count = 0;
    image::Clear(BytesOf(block->slave));

    const MakerValues maker = Maker();
    const auto last = static_cast<uint16_t>(ec_slave_count);
    for (uint16_t index = 0; index <= last; ++index)
    {
        const EcSlave& slave = ec_slave_table[index];
        PrintDescription(index, slave);
        if (index != 0)
            FillPdoMaps(netId, *block, index);
        FillRecord(*block, index, slave);
        if (index != 0 && slave.vendor_id == maker.vendorId)
        {
            SwitchWatchdogOff(index);
            MapChannels(*block, index, slave, maker);
        }
    }
    SetError(pErr, RAVO_OK);
    return true;
}

void SwitchWatchdogOff(uint16_t slave) noexcept
{
    if (ec_slave_table[slave].vendor_id != Maker().vendorId)
        return;
    const uint16_t station = ec_slave_table[slave].station_address;
    ec_dgram_fpwr(station, kRegWatchdogTime, BytesOf(uint16_t{0}), kTimeoutFrame);
    ec_dgram_fpwr(station, kRegWatchdogCounter, BytesOf(uint8_t{0}), kTimeoutFrame);
}

} // namespace ravo
