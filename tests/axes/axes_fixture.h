// The engine with simulated servo drives. Every test ends with the check that no drive ever saw a jump.
#pragma once

#include "platform/thread.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <functional>

namespace ravo::test
{

inline int32_t StateOf(uint32_t axis)
{
    return ecmSxSt_GetMotState(kNet, axis, nullptr);
}

inline int32_t CommandOf(uint32_t axis)
{
    return ecmSxSt_GetCount(kNet, axis, RAVO_COUNTER_COMMAND, nullptr);
}

inline int32_t ActualOf(uint32_t axis)
{
    return ecmSxSt_GetCount(kNet, axis, RAVO_COUNTER_ACTUAL, nullptr);
}

inline bool HasFlag(uint32_t axis, int flag)
{
    return (ecmSxSt_GetFlags(kNet, axis, nullptr) & flag) != 0;
}

[[nodiscard]] inline bool Reaches(uint32_t axis, int32_t state)
{
    return Eventually([=] { return StateOf(axis) == state; });
}

[[nodiscard]] inline bool Completes(uint32_t index)
{
    return index != 0 && Eventually([=] { return ecNet_IsCmdIdxCompt(kNet, index, nullptr) == 1; });
}

// A blocking move in a thread of its own.
class BackgroundMove
{
public:
    BackgroundMove(uint32_t axis, double distance)
    {
        m_thread.Start("mover", [=, this] { m_result = ecmSxMot_Move(kNet, axis, distance, &m_error); });
    }

    // Waits for the call to return.
    int32_t Error()
    {
        m_thread.Join();
        EXPECT_EQ(m_result, m_error == 0);
        return m_error;
    }

private:
    uint8_t m_result = 2;
    int32_t m_error = 1;
    platform::Thread m_thread;
};

class AxesTest : public EngineTest
{
protected:
    // Twice the step of the default pattern's work speed.
    static constexpr uint32_t kJumpLimit = 200;

    ~AxesTest() override
    {
        for (const size_t slave : m_drives)
            EXPECT_EQ(segment[slave].Drive().JumpCount(), 0U) << "slave " << slave;
    }

    virtual uint16_t Mode() const { return kDefaultMode; }

    void StartWith(const std::vector<sim::Device>& devices)
    {
        for (size_t i = 0; i < devices.size(); ++i)
        {
            if (devices[i].drive)
                m_drives.push_back(i + 1);
        }
        Start(devices, Mode());
    }

    // Axes 0, 1, ... with their shafts at these positions.
    void StartDrives(const std::vector<int32_t>& positions)
    {
        std::vector<sim::Device> devices;
        for (const int32_t position : positions)
            devices.push_back(sim::ServoDrive(devices.size() + 1, {position, kJumpLimit}));
        StartWith(devices);
    }

    void StartEnabled(const std::vector<int32_t>& positions)
    {
        StartDrives(positions);
        for (uint32_t axis = 0; axis < positions.size(); ++axis)
            ServoOn(axis);
    }

    void ServoOn(uint32_t axis)
    {
        if (!Completes(ecmSxCtl_SetSvon(kNet, axis, 1, &err)) || !HasFlag(axis, RAVO_FLAG_SERVO_ON))
            throw std::runtime_error("no servo on for axis " + std::to_string(axis) + ": " +
                                     std::to_string(err));
    }

    void JogAtWorkSpeed(uint32_t axis, int32_t dir)
    {
        if (ecmSxMot_VMoveStart(kNet, axis, dir, &err) == 0 || !Reaches(axis, RAVO_STATE_WORK_SPEED))
            throw std::runtime_error("no jog: " + std::to_string(err) + ", state " +
                                     std::to_string(StateOf(axis)));
        Cycles(5);
    }

    sim::Drive& Drive(uint32_t axis) { return segment[m_drives.at(axis)].Drive(); }

    // The way that the motor has gone, once the last target has reached it and its answer has come back.
    int64_t Travel(uint32_t axis)
    {
        Cycles(4);
        return Drive(axis).Travel();
    }

    bool StandsStill(uint32_t axis)
    {
        const int64_t travel = Travel(axis);
        Cycles(50);
        return Travel(axis) == travel;
    }

private:
    std::vector<size_t> m_drives;
};

// For scenarios that must hold whoever owns the output image.
class AxesInBothModes : public AxesTest, public testing::WithParamInterface<uint16_t>
{
protected:
    uint16_t Mode() const override { return GetParam(); }
};

} // namespace ravo::test

#define RUN_IN_BOTH_MODES(suite)                                                                             \
    using suite = AxesInBothModes;                                                                           \
    INSTANTIATE_TEST_SUITE_P(Axes, suite, testing::Values(kDefaultMode, kMirrorOff),                         \
                             [](const auto& mode)                                                            \
                             { return mode.param == kMirrorOff ? "MirrorOff" : "Mirrored"; })
