// The whole engine, through its public interface, on up to three lying slaves: the scan, whatever an
// application would do with what the scan found, passes of the watch thread, and the unload.
#include "ravoswecatengine.h"
#include "tests/fuzz/lies.h"
#include "tests/fuzz/require.h"
#include "tests/support/virtual_time.h"
#include "trace/dbg_log.h"

#include <algorithm>
#include <cstring>

namespace ravo::test
{
namespace
{

using namespace std::chrono_literals;

constexpr int32_t kNet = 0;

// What the choices mean.
constexpr size_t kSlaveChoices = 3; // the first ones, each for a device
constexpr size_t kKindChoice = 3;
constexpr size_t kOptionsChoice = 4;

constexpr uint8_t kCarelessSlaves = 0x01; // they go to OP however they are set up
constexpr uint8_t kMirror = 0x02;
constexpr uint8_t kBranches = 0x04;
constexpr uint8_t kWatchPasses = 0x08;
constexpr uint8_t kFirmware = 0x10;

std::optional<sim::Device> DeviceOf(uint8_t choice, uint8_t kind)
{
    switch (choice % 12)
    {
    case 1:
        return sim::ServoDrive(1);
    case 2:
        return sim::ServoDrive(2, {}, {0x6040, 0x607A}, {0x6041, 0x6064}).With8ByteEeprom();
    case 3:
        return sim::MakerModule(kind % 42, 64, 256);
    case 4:
        return sim::MakerModule(kind % 42, 4, 4).WithoutDc();
    case 5:
        return sim::MakerModule(32, 32, 128).WithMailbox(sim::kCoe, 32);
    case 6:
        return sim::SoeDrives(2);
    case 7:
        return sim::FirmwareModule().WithoutLrw();
    case 8:
        return sim::IoModule(4800, 4800);
    case 9:
        return sim::Coupler();
    default:
        return std::nullopt;
    }
}

// A master takes slaves of one identity for one kind of device and reads the layout of the first of them
// only, so two devices that share an identity but not a layout are no honest network: the later one is made
// a twin of the earlier.
const sim::Device* TwinOf(const std::vector<sim::Device>& devices, const sim::Device& device)
{
    const auto twin = std::ranges::find_if(devices,
                                           [&](const sim::Device& earlier)
                                           {
                                               return earlier.vendor == device.vendor &&
                                                      earlier.product == device.product &&
                                                      earlier.revision == device.revision;
                                           });
    return twin == devices.end() ? nullptr : &*twin;
}

std::vector<sim::Device> DevicesOf(const Lies::Choices& choices)
{
    std::vector<sim::Device> devices;
    for (const uint8_t choice : std::span(choices).first(kSlaveChoices))
    {
        if (auto device = DeviceOf(choice, choices[kKindChoice]))
        {
            const sim::Device* twin = TwinOf(devices, *device);
            devices.push_back(twin == nullptr ? std::move(*device) : sim::Device(*twin));
        }
    }
    if (devices.empty())
        devices.push_back(sim::ServoDrive(1));

    const uint8_t options = choices[kOptionsChoice];
    for (sim::Device& device : devices)
        device.checksSyncManagers = (options & kCarelessSlaves) == 0;
    if ((options & kBranches) != 0 && devices.size() == kSlaveChoices)
        devices.back() = devices.back().WithParent(1, 2);
    return devices;
}

// The position of the first device that takes firmware, or 0 for none. A download to any other waits the
// whole time that a slave is given to reach BOOT, as long as a hundred runs, and always the same way.
uint16_t FirmwareTaker(const std::vector<sim::Device>& devices)
{
    const auto taker = std::ranges::find_if(devices, [](const sim::Device& device)
                                            { return (device.protocols & sim::kFoe) != 0; });
    return taker == devices.end() ? 0 : static_cast<uint16_t>(taker - devices.begin() + 1);
}

// An application trusts the pointer and the length that it is given, and no sanitizer knows an image's end.
void RequireWithin(const uint8_t* image, const uint8_t* bytes, uint32_t length)
{
    constexpr uint32_t kImageBytes = 2048;
    Require(bytes == nullptr || image == nullptr || (bytes >= image && bytes - image + length <= kImageBytes),
            "a slave's process data lies within the image");
}

void UseSlave(uint16_t slave, bool withFirmware)
{
    SlaveProdInfo info{};
    ecSlv_GetProdInfo_A(kNet, slave, &info, nullptr);
    Require(std::memchr(info.name, 0, sizeof info.name) != nullptr, "a slave's name ends");

    RequireWithin(ecNet_InPDO_GetBufPtr(kNet, 0, nullptr), ecSlv_InPDO_GetBufPtr_A(kNet, slave, nullptr),
                  ecSlv_InPDO_GetBufLen_A(kNet, slave, nullptr));
    RequireWithin(ecNet_OutPDO_GetBufPtr(kNet, 0, nullptr), ecSlv_OutPDO_GetBufPtr_A(kNet, slave, nullptr),
                  ecSlv_OutPDO_GetBufLen_A(kNet, slave, nullptr));

    std::array<uint8_t, 16> buffer{};
    ecSlv_ReadEEPR_A(kNet, slave, 0, buffer.size(), buffer.data(), nullptr);
    ecSlv_ReadCoeSdo_A(kNet, slave, 0x1008, 0, 0, buffer.size(), buffer.data(), nullptr);
    ecSlv_WriteCoeSdo_A(kNet, slave, 0x2001, 0, 0, buffer.size(), buffer.data(), nullptr);
    if (withFirmware)
        ecSlv_WriteFwFile_A(kNet, slave, DbgLog_GetCfgPath(), nullptr); // any small file will do
}

void UseChannels()
{
    for (uint32_t chan = ecdiGetNumChannels(kNet, nullptr); chan-- > 0;)
        ecdiGetOne(kNet, chan, nullptr);
    for (uint32_t chan = ecdoGetNumChannels(kNet, nullptr); chan-- > 0;)
        ecdoPutOne(kNet, chan, 1, nullptr);
    for (uint32_t chan = ecaiGetNumChannels(kNet, nullptr); chan-- > 0;)
        ecaiGetChanVal_F(kNet, chan, nullptr);
    for (uint32_t chan = ecaoGetNumChannels(kNet, nullptr); chan-- > 0;)
        ecaoSetChanVal_F(kNet, chan, 5, nullptr);
}

// True when the move was made.
bool UseAxis(uint8_t axis)
{
    ecmSxCtl_ResetAlm(kNet, axis, nullptr);
    ecmSxCtl_SetSvon(kNet, axis, 1, nullptr);
    platform::SleepFor(50ms);
    ecmSxMot_MoveStart(kNet, axis, 20, nullptr);
    platform::SleepFor(50ms);

    for (int32_t counter = RAVO_COUNTER_COMMAND; counter <= RAVO_COUNTER_DRIVE_ACTUAL; ++counter)
        ecmSxSt_GetPosition(kNet, axis, counter, nullptr);
    ecmSxSt_GetCurSpeed(kNet, axis, RAVO_COUNTER_ACTUAL, nullptr);
    ecmSxSt_GetCurTorque(kNet, axis, nullptr);
    ecmSxSt_GetMotState(kNet, axis, nullptr);
    return ecmSxSt_GetCount(kNet, axis, RAVO_COUNTER_ACTUAL, nullptr) != 0;
}

void Run(const Lies& lies)
{
    const uint8_t options = lies.Chosen()[kOptionsChoice];
    sim::Segment segment;
    const sim::Adapter adapter("sim0", segment);
    std::vector<sim::Device> devices = DevicesOf(lies.Chosen());
    const uint16_t firmwareTaker = (options & kFirmware) != 0 ? FirmwareTaker(devices) : 0;
    lies.Build(segment, std::move(devices));
    lies.Begin(segment);

    ecGn_SetEngineMode(RAVO_ENGINE_MODE_AUTO_RECOVER, nullptr);
    Require(ecGn_LoadDevices(nullptr) == 1, "the engine loads");
    int32_t error = RAVO_OK;
    const int32_t slaves = ecNet_ScanSlaves(kNet, &error);
    Require(error == RAVO_OK || !lies.Empty(), "honest slaves reach OP");

    UseChannels();
    std::array<uint8_t, kSlaveChoices> axes{};
    const size_t drives = ecmGn_GetAxisList(kNet, axes.data(), axes.size(), nullptr);
    for (const uint8_t axis : std::span(axes).first(std::min(drives, axes.size())))
        Require(UseAxis(axis) || !lies.Empty(), "an honest drive moves");
    for (uint16_t slave = 1; slave <= std::min<int32_t>(slaves, kSlaveChoices + 1); ++slave)
        UseSlave(slave, slave == firmwareTaker);

    if ((options & kWatchPasses) != 0)
        platform::SleepFor(2s);
    if ((options & kMirror) != 0)
        ecGn_SetEngineMode(RAVO_ENGINE_MODE_SHM_MIRROR, nullptr); // the unload makes a last pass
    ecGn_UnloadDevices(nullptr);

    Require(LiveThreads() == 0 && sim::OpenHandles() == 0, "the unload leaves nothing behind");
    Require(segment.MalformedFrameCount() == 0, "the master sends only well-formed frames");
}

} // namespace
} // namespace ravo::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ravo::test::Run(ravo::test::Lies({data, size}));
    return 0;
}
