#include "engine/setup_hooks.h"

#include "stack/coe_sdo.h"
#include "stack/datagram.h"
#include "stack/dc.h"
#include "stack/errors.h"
#include "state/app.h"
#include "state/maker.h"

#include <cstdio>

namespace ravo
{
namespace
{

constexpr uint16_t kLongestWatchdogTime = 0xFFFF;
constexpr uint32_t kSync0CycleNs = 1'000'000;

constexpr uint16_t kOutputAssignment = 0x1C12;
constexpr uint16_t kInputAssignment = 0x1C13;
constexpr uint16_t kA5nOutputPdo = 0x1601;
constexpr uint16_t kA5nInputPdo = 0x1A01;

void SwitchSync0(uint16_t slave, bool on)
{
    if (!ec_slave_table[slave].dc_supported)
        return;
    ec_dc_set_sync0(slave, on, kSync0CycleNs, 0);
    std::printf(on ? "Slave Idx = %d DC SYNC0 ON.\n" : "Slave Idx = %d DC SYNC0 OFF.\n", slave);
}

void PrintPendingErrors()
{
    while (ec_error_flag())
        std::printf("%s", ec_error_to_string().c_str());
}

// An assignment can be changed only while its count is 0. Returns the result of the last download.
int32_t AssignOnlyPdo(uint16_t slave, uint16_t assignment, uint16_t pdo)
{
    const auto download = [=](uint8_t subindex, auto value)
    { return ec_sdo_download(slave, assignment, subindex, false, BytesOf(value), kTimeoutMailboxReceive); };
    download(0, uint8_t{0});
    download(1, pdo);
    return download(0, uint8_t{1});
}

} // namespace

void _ecNet_InstallSetupHooks() noexcept
{
    const uint32_t makerId = Maker().vendorId;
    for (int32_t index = 1; index <= ec_slave_count; ++index)
    {
        EcSlave& slave = ec_slave_table[index];
        std::printf("Found %s at position %d\n", slave.name.data(), index);
        if (slave.vendor_id == makerId)
            slave.setup_hook = _ecNet_SetupHookIoModule;
    }
}

int32_t _ecNet_SetupHookIoModule(uint16_t slave) noexcept
{
    const int32_t wkc = ec_dgram_fpwr_word(ec_slave_table[slave].station_address, kRegWatchdogTime,
                                           kLongestWatchdogTime, kTimeoutFrame);
    SwitchSync0(slave, false);
    PrintPendingErrors();
    std::printf("Ravotek IO slave %d set, retval = %d\n", slave, wkc);
    return 1;
}

int32_t _ecNet_SetupHookA5N(uint16_t slave) noexcept
{
    AssignOnlyPdo(slave, kOutputAssignment, kA5nOutputPdo);
    const int32_t result = AssignOnlyPdo(slave, kInputAssignment, kA5nInputPdo);
    SwitchSync0(slave, theApp.HasMode(ENGINE_MODE_DC_SYNC0));
    PrintPendingErrors();
    std::printf("Panasonic A5N slave %d set, retval = %d\n", slave, result);
    return 1;
}

} // namespace ravo
