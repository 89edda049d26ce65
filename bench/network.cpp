#include "bench/network.h"

#include "ravoswecatengine.h"

#include <array>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ravo::bench
{
namespace
{

constexpr double kSpeed = 100'000; // counts per second
constexpr double kAcceleration = 1'000'000;
constexpr double kFarAway = 1e9;
constexpr uint16_t kDeviceName = 0x1008;

// Calls an export, adding its last argument.
template <class Function, class... Args>
auto Checked(const char* what, Function function, Args... args)
{
    int32_t error = RAVO_OK;
    const auto result = function(args..., &error);
    if (error != RAVO_OK)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(error));
    return result;
}

void Await(uint32_t command)
{
    while (!Checked("a command", ecNet_IsCmdIdxCompt, kNet, command))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A stall of the machine can make it time out, so a failure is only counted.
void ReadSdo(uint32_t axis)
{
    std::array<uint8_t, 64> name{};
    const auto drive = Checked("finding a drive", ecmGn_AxisToSlaveIndex, kNet, axis);
    int32_t error = RAVO_OK;
    ecSlv_ReadCoeSdo_A(kNet, drive, kDeviceName, 0, 0, name.size(), name.data(), &error);
    ++(error == RAVO_OK ? g_sdosRead : g_sdosFailed);
}

void UseChannels()
{
    Checked("an output", ecdoPutOne, kNet, 0, !Checked("an input", ecdiGetOne, kNet, 0));
    Checked("an analog input", ecaiGetChanVal_F, kNet, 0);
}

// The first two take the lock that the cycle needs for the axes.
void UseAxes()
{
    Checked("a setting", ecmSxCfg_SetSpeedPatt, kNet, 0, RAVO_SPEED_S_CURVE, 0, 0, kSpeed, kAcceleration,
            kAcceleration);
    Checked("a drive's count", ecmSxSt_GetCount, kNet, 1, RAVO_COUNTER_DRIVE_ACTUAL);
    Checked("a position", ecmSxSt_GetPosition, kNet, 1, RAVO_COUNTER_ACTUAL);
}

} // namespace

Network::Network()
{
    Checked("the load", ecGn_LoadDevices);
    m_slaves = Checked("the scan", ecNet_ScanSlaves, kNet);
}

Network::~Network()
{
    ecGn_UnloadDevices(nullptr);
}

void Network::StartAxes()
{
    std::array<uint8_t, 64> numbers{};
    m_axes = Checked("listing the axes", ecmGn_GetAxisList, kNet, numbers.data(), numbers.size());

    std::vector<uint32_t> commands;
    for (uint32_t axis = 0; axis < m_axes; ++axis)
        commands.push_back(Checked("servo on", ecmSxCtl_SetSvon, kNet, axis, 1));
    for (uint32_t axis = 0; axis < m_axes; ++axis)
    {
        Await(commands[axis]);
        Checked("a setting", ecmSxCfg_SetSpeedPatt, kNet, axis, RAVO_SPEED_S_CURVE, 0, 0, kSpeed,
                kAcceleration, kAcceleration);
        commands[axis] = Checked("a start", ecmSxMot_MoveStart, kNet, axis, kFarAway);
    }
    for (const uint32_t start : commands)
        Await(start);
}

void Network::RequireAxesMoving() const
{
    for (uint32_t axis = 0; axis < m_axes; ++axis)
    {
        if (ecmSxSt_GetMotState(kNet, axis, nullptr) <= RAVO_STATE_STOP)
            throw std::runtime_error("axis " + std::to_string(axis) + " does not move");
    }
}

void WithCallers(const std::function<void()>& work)
{
    std::atomic<bool> stop = false;
    const auto repeat = [&stop](void (*calls)())
    {
        return std::async(std::launch::async,
                          [&stop, calls]
                          {
                              while (!stop)
                                  calls();
                          });
    };
    std::array callers{repeat([] { ReadSdo(0); }), repeat([] { ReadSdo(1); }), repeat(UseChannels),
                       repeat(UseAxes)};
    work();
    stop = true;
    for (std::future<void>& caller : callers)
        caller.get();
}

} // namespace ravo::bench
