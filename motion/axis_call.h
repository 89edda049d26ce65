// The course that every axis export takes: trace, checks, command, result.
//
//     AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
//     call.Enter("ecmSxCfg_Ring_SetPosRange (0x%x, %d, %g, 0x%x): ", PosRange);
//     call.Require(IsFinite(PosRange) && PosRange > 0);
//     call.Send(kCmdRingPosRange, {.range = PosRange});
//     return call.FinishWithFlag();
//
// The first check that fails refuses the call. From then on nothing is sent or handed out, and the call
// finishes with 0 and that check's error, so an export needs no branch for it.
#pragma once

#include "motion/command_codes.h"
#include "state/checks.h"
#include "trace/traced_call.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ravo
{

template <class... Doubles>
bool IsFinite(Doubles... values) noexcept
{
    return (std::isfinite(values) && ...);
}

// For a value that travels in single precision.
inline bool FitsFloat(double value) noexcept
{
    return std::abs(value) <= std::numeric_limits<float>::max();
}

inline float ToFloat(double value) noexcept
{
    return FitsFloat(value) ? static_cast<float>(value) : 0;
}

// The axis to which this one is linked, or -1. Nothing in the library links axes.
int32_t _ecmSx_GetAxisLinkIdx(int32_t netId, uint32_t axis, int32_t* pErr = nullptr) noexcept;

inline bool _ecmSx_IsAxisLinked(int32_t netId, uint32_t axis, int32_t* pErr = nullptr) noexcept
{
    return _ecmSx_GetAxisLinkIdx(netId, axis, pErr) >= 0;
}

// Gives the command's index, or 0 for one that was dropped because the axis is linked. A start is refused
// with RAVO_ERR_MOVING unless the axis rests, and the axis shows an accepted one before this returns. It is
// all one step under MotionLock(), so two threads never both start an axis and no command slips into a new
// scan.
Result<uint32_t> _ecmSx_SendAxisCmd(int32_t netId, uint32_t axis, uint16_t code, WhenLinked whenLinked,
                                    Bytes payload) noexcept;

// The core's own units, of which the network block has copies.
Result<double> _ecmSxCfg_ReadUnitDist(int32_t netId, uint32_t axis) noexcept;
Result<double> _ecmSxCfg_ReadUnitSpeed(int32_t netId, uint32_t axis) noexcept;

class AxisCall : public TracedCall
{
public:
    // Checks the network and the axis.
    AxisCall(TraceLevel level, const char* name, int32_t netId, uint32_t axis, int32_t* pErr) noexcept
        : TracedCall(level, name, pErr), m_netId(netId), m_axis(axis), m_callerErr(pErr)
    {
        Require(_ecNet_IsValidNetId(netId), RAVO_ERR_NETWORK);
        RequireAxis(axis);
    }

    // `own` are the arguments between the axis and pErr.
    template <class... Args>
    void Enter(const char* format, Args... own) noexcept
    {
        TracedCall::Enter(format, m_netId, m_axis, own..., m_callerErr);
    }

    void Require(bool holds, int32_t error = RAVO_ERR_ARGUMENT) noexcept
    {
        if (holds || m_refused)
            return;
        m_refused = true;
        m_outcome = error;
    }

    void RequireAxis(uint32_t axis) noexcept { Require(_ecmSx_IsValidAxis(m_netId, axis), RAVO_ERR_AXIS); }

    // An error of the work itself, which still counts as done.
    void Report(int32_t error) noexcept
    {
        if (m_outcome == RAVO_OK)
            m_outcome = error;
    }

    // Fills in the axis, sends unless the call has failed already, and gives the payload with its answers.
    template <class Args>
    Args Send(Command<Args> command, std::type_identity_t<Args> args = {}) noexcept
    {
        if (!Succeeded())
            return args;
        args.axis = static_cast<decltype(args.axis)>(m_axis);
        const Result<uint32_t> sent =
            _ecmSx_SendAxisCmd(m_netId, m_axis, command.code, command.whenLinked, BytesOf(args));
        m_index = sent.value_or(0);
        m_outcome = sent.error();
        return args;
    }

    // Opens the trace line of the output arguments, which Output then stores and adds one by one.
    void BeginOutputs() noexcept
    {
        if (!m_refused)
            Param("[out] ");
    }

    template <class T>
    void Output(T* out, std::type_identity_t<T> value, const char* format = nullptr) noexcept
    {
        if (m_refused || out == nullptr)
            return;
        *out = value;
        if (format != nullptr)
            Append(format, value);
    }

    template <class T>
    T Finish(T result) noexcept
    {
        return m_refused ? Leave(T{}, m_outcome) : Complete(result, m_outcome);
    }

    uint32_t FinishWithIndex() noexcept { return Finish(m_index); }
    uint8_t FinishWithFlag() noexcept { return Finish<uint8_t>(Succeeded()); }

    int32_t NetId() const noexcept { return m_netId; }
    uint32_t Axis() const noexcept { return m_axis; }
    uint32_t Index() const noexcept { return m_index; }
    int32_t Error() const noexcept { return m_outcome; }
    bool IsRefused() const noexcept { return m_refused; }
    bool Succeeded() const noexcept { return m_outcome == RAVO_OK; }
    bool WasSent() const noexcept { return m_index != 0; }

private:
    const int32_t m_netId;
    const uint32_t m_axis;
    const int32_t* const m_callerErr;
    uint32_t m_index = 0;
    int32_t m_outcome = RAVO_OK;
    bool m_refused = false;
};

} // namespace ravo
