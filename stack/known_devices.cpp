#include "stack/known_devices.h"

#include <string_view>

namespace ravo
{
namespace
{

struct EcKnownDevice
{
    uint32_t vendor;
    uint32_t product;
    std::string_view name;
    uint8_t device_type;
    uint16_t input_bits;
    uint16_t output_bits;
    uint16_t sm2_start; // 0: bit-oriented outputs
    uint32_t sm2_flags;
    uint16_t sm3_start; // 0: bit-oriented inputs
    uint32_t sm3_flags;
    uint8_t fmmu0_active;
    uint8_t fmmu1_active;
};

constexpr auto ec_known_devices = std::to_array<EcKnownDevice>({
    {}, // row 0 means "none"
    {0x00000002, 0x044C2C52, "EK1100", 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x03EA3052, "EL1002", 2, 2, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x03EC3052, "EL1004", 2, 4, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x03F43052, "EL1012", 2, 2, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x03F63052, "EL1014", 2, 4, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x03FA3052, "EL1018", 2, 8, 0, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x07D23052, "EL2002", 3, 0, 2, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x07D43052, "EL2004", 3, 0, 4, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x07D83052, "EL2008", 3, 0, 8, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x07F03052, "EL2032", 6, 2, 2, 0, 0, 0, 0, 0, 0},
    {0x00000002, 0x0C1E3052, "EL3102", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0C283052, "EL3112", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0C323052, "EL3122", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0C463052, "EL3142", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0C503052, "EL3152", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0C5A3052, "EL3162", 4, 48, 0, 0x1000, 0x24, 0x1100, 0x10020, 0, 1},
    {0x00000002, 0x0FC03052, "EL4032", 5, 0, 32, 0x1100, 0x10024, 0x1180, 0x22, 1, 0},
    {0x00000002, 0x10063052, "EL4102", 5, 0, 32, 0x1000, 0x10024, 0x1100, 0x22, 1, 0},
    {0x00000002, 0x10103052, "EL4112", 5, 0, 32, 0x1000, 0x10024, 0x1100, 0x22, 1, 0},
    {0x00000002, 0x101A3052, "EL4122", 5, 0, 32, 0x1000, 0x10024, 0x1100, 0x22, 1, 0},
    {0x00000002, 0x10243052, "EL4132", 5, 0, 32, 0x1000, 0x10024, 0x1100, 0x22, 1, 0},
    {0x00000002, 0x13ED3052, "EL5101", 7, 40, 24, 0x1000, 0x10024, 0x1100, 0x10020, 1, 1},
    {0x0000066F, 0x515050A1, "MADHT1505BA1", 7, 200, 152, 0x1400, 0x10064, 0x1600, 0x10020, 1, 1},
});

// Where a bit-oriented terminal has its digital outputs and inputs.
constexpr uint16_t kBitOutputsStart = 0x0F00;
constexpr uint32_t kBitOutputsFlags = kSmEnable | 0x44;
constexpr uint16_t kBitInputsStart = 0x1000;

void ApplyOutputs(EcSlave& slave, const EcKnownDevice& device) noexcept
{
    const uint16_t bytes = SmLengthFor(device.output_bits);
    slave.output_bits = device.output_bits;
    slave.fmmu[0].activate = device.fmmu0_active;
    slave.sm[2].start = device.sm2_start;
    slave.sm[2].flags = device.sm2_flags;
    if (bytes != 0)
        slave.fmmu_function[0] = kFmmuForOutputs;

    if (bytes != 0 && device.sm2_start == 0)
    {
        slave.sm[0] = {kBitOutputsStart, bytes, kBitOutputsFlags};
        slave.sm_type[0] = kSmOutputs;
        slave.fmmu[0].activate = 1;
        slave.fmmu[0].type = kFmmuWrite;
        return;
    }
    slave.sm[2].length = bytes;
    slave.sm_type[2] = kSmOutputs;
}

void ApplyInputs(EcSlave& slave, const EcKnownDevice& device) noexcept
{
    const uint16_t bytes = SmLengthFor(device.input_bits);
    const bool bitOriented = bytes != 0 && device.sm3_start == 0;
    slave.input_bits = device.input_bits;
    slave.fmmu[1].activate = bitOriented ? 1 : device.fmmu1_active;
    slave.sm[3] = {device.sm3_start, bitOriented ? uint16_t{0} : bytes, device.sm3_flags};
    slave.sm_type[bitOriented ? 1 : 3] = kSmInputs;
    if (bytes != 0)
        slave.fmmu_function[1] = kFmmuForInputs;
    if (bitOriented)
    {
        slave.sm[1] = {kBitInputsStart, bytes, 0};
        slave.fmmu[1].type = kFmmuRead;
    }
}

} // namespace

uint16_t ec_known_device_find(uint32_t vendor, uint32_t product) noexcept
{
    for (size_t row = 1; row < ec_known_devices.size(); ++row)
    {
        if (ec_known_devices[row].vendor == vendor && ec_known_devices[row].product == product)
            return static_cast<uint16_t>(row);
    }
    return 0;
}

uint16_t ec_known_device_apply(EcContext& ctx, uint16_t slave) noexcept
{
    if (!IsSlave(ctx, slave))
        return 0;
    EcSlave& record = ctx.slaves[slave];
    record.known_device_row = ec_known_device_find(record.vendor_id, record.product_code);
    if (record.known_device_row == 0)
        return 0;

    const EcKnownDevice& device = ec_known_devices[record.known_device_row];
    record.device_type = device.device_type;
    record.name = {};
    device.name.copy(record.name.data(), record.name.size() - 1);
    ApplyOutputs(record, device);
    ApplyInputs(record, device);
    return record.known_device_row;
}

} // namespace ravo
