#include "trace/state_text.h"

#include "ravoswecatengine.h"

#include <array>
#include <cstdio>
#include <span>

namespace ravo
{
namespace
{

struct StateText
{
    int32_t state;
    std::string_view text;
};

constexpr StateText kAlStates[] = {
    {RAVO_AL_NONE, "Disconnected"}, {RAVO_AL_INIT, "Initial"},   {RAVO_AL_PRE_OP, "PreOP"},
    {RAVO_AL_BOOT, "Bootstrap"},    {RAVO_AL_SAFE_OP, "SafeOP"}, {RAVO_AL_OP, "OP"},
};

constexpr int32_t kStateInitialSpeed = 4;

constexpr StateText kMotionStates[] = {
    {RAVO_STATE_STOP, "Stop"},
    {RAVO_STATE_ACCEL, "in Accel"},
    {RAVO_STATE_WORK_SPEED, "in Work Speed"},
    {RAVO_STATE_DECEL, "in Decel"},
    {kStateInitialSpeed, "in Initial Speed"},
    {RAVO_STATE_WAIT_INP, "Waitting INP"},
    {RAVO_STATE_HOME_IDLE, "Home Idling"},
    {RAVO_STATE_WAITING, "Waitting"},
};

std::string_view Find(std::span<const StateText> table, int32_t state, std::string_view otherwise)
{
    for (const StateText& row : table)
        if (row.state == state)
            return row.text;
    return otherwise;
}

} // namespace

std::string_view AlStateToText(int32_t state) noexcept
{
    return Find(kAlStates, state, "Unknown State");
}

std::string MotionStateToText(int32_t state, uint32_t alarm)
{
    if (state >= 0)
        return std::string(Find(kMotionStates, state, "Undefined"));
    std::array<char, 32> text{};
    if (state == RAVO_ERR_ALARM)
        std::snprintf(text.data(), text.size(), "Servo Alarm:%X", alarm);
    else
        std::snprintf(text.data(), text.size(), "Ctlr Error:%d", state);
    return text.data();
}

} // namespace ravo
