// The exports that say how fast an axis moves: the speed patterns, ratios and ramp times of ecmSxCfg_.
#include "motion/axis_call.h"
#include "ravoswecatengine.h"

#include <cmath>

using namespace ravo;

namespace
{

constexpr double kMinSpeedRatio = 0.0001; // itself too small
// A ramp time below this, in either sign, counts as no ramp at all.
constexpr double kMinRampTime = 0.0001;
// Far smaller than the time limit, because slow ramps have tiny rates: a change of 0.001 over 100
// gives 0.00001, which must still be turned back into a time.
constexpr double kMinRampRate = 1e-7;

// Six decimals are about what single precision holds, so a ratio or a time reads back as it was given.
double RoundToSixDecimals(double value)
{
    constexpr double kScale = 1e6;
    constexpr double kHalfStep = 0.0000005;
    // Adding half a step makes the cut round to the nearest for values from zero up. 0.7 in single
    // precision is about 0.69999999; with the half step it scales to 700000.49 and is cut to
    // 700000, giving 0.7. Without it the result would be 0.699999.
    return std::trunc((value + kHalfStep) * kScale) / kScale;
}

float ToRoundedFloat(double value)
{
    // Rounded before the narrowing, so what is sent is the float nearest to the six-decimal value;
    // the getters round again after widening.
    return ToFloat(RoundToSixDecimals(value));
}

// The rate of a change of speed from its time, or its time from the rate. 0 stands for a step in both.
double DivideSpeedChange(double change, double divisor, double minDivisor)
{
    // The one formula serves both ways: a change of 800 in 0.5 gives the rate 1600, and 800 at
    // 1600 gives 0.5 again. The result carries no sign, so slowing down also yields a positive
    // number. A divisor below the limit gives 0 instead of a huge or infinite quotient, and that 0
    // read back gives 0 once more.
    return std::abs(divisor) >= minDivisor ? std::abs(change / divisor) : 0;
}

// Both setters end here. The pattern comes by value, so the mode can be filled in without touching
// the caller's copy.
uint32_t _ecmSxCfg_SendSpeedPatt(AxisCall& call, uint32_t mode, SpeedPattArgs patt)
{
    // For the timed form this also covers the computed rates: a difference of two huge speeds that
    // overflows to infinity is refused here.
    call.Require(IsFinite(patt.vIni, patt.vEnd, patt.vWork, patt.acc, patt.dec));
    patt.spdMode = static_cast<uint16_t>(mode);
    call.Send(kCmdSetSpeedPatt, patt);
    return call.FinishWithIndex();
}

// Hands out what both forms of the pattern have in common.
SpeedPattArgs _ecmSxCfg_ReadSpeedPatt(AxisCall& call, uint32_t* mode, double* vIni, double* vEnd,
                                      double* vWork)
{
    // The answer is also returned, because each caller still has to hand out the last two values
    // in its own form, rates or times.
    const SpeedPattArgs patt = call.Send(kCmdGetSpeedPatt);
    // Opens the output list for the callers as well, which must add theirs after this function and
    // not call it again.
    call.BeginOutputs();
    call.Output(mode, patt.spdMode, "*SpdMode=%d  ");
    call.Output(vIni, patt.vIni, "*VIni=%g  ");
    call.Output(vEnd, patt.vEnd, "*VEnd=%g  ");
    call.Output(vWork, patt.vWork, "*VWork=%g  ");
    return patt;
}

} // namespace

uint32_t ecmSxCfg_SetSpeedPatt(int32_t netId, uint32_t Axis, uint32_t SpdMode, double VIni, double VEnd,
                               double VWork, double Acc, double Dec, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSpeedPatt (0x%x, %d, %d, %g, %g, %g, %g, %g, 0x%x): ", SpdMode, VIni, VEnd, VWork,
               Acc, Dec);
    // Checked at full width, since the mode is cut to 16 bits later and 65536 would become 0.
    call.Require(SpdMode <= RAVO_SPEED_S_CURVE);
    return _ecmSxCfg_SendSpeedPatt(call, SpdMode,
                                   {.vIni = VIni, .vEnd = VEnd, .vWork = VWork, .acc = Acc, .dec = Dec});
}

uint32_t ecmSxCfg_SetSpeedPatt_Time(int32_t netId, uint32_t Axis, uint32_t SpdMode, double VIni, double VEnd,
                                    double VWork, double AccTime, double DecTime, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSpeedPatt_Time (0x%x, %d, %d, %g, %g, %g, %g, %g, 0x%x): ", SpdMode, VIni, VEnd,
               VWork, AccTime, DecTime);
    // The times must be checked before the division, which would hide them: a NaN time fails the
    // comparison and an infinite one divides to nothing, so both would turn into a
    // harmless-looking 0.
    call.Require(IsFinite(AccTime, DecTime));
    // Speeding up runs from VIni to VWork, slowing down from VWork to VEnd. With 200, 1000 and 0
    // and both times 0.5, the rates are 1600 and 2000.
    const double acc = DivideSpeedChange(VWork - VIni, AccTime, kMinRampTime);
    const double dec = DivideSpeedChange(VWork - VEnd, DecTime, kMinRampTime);
    return _ecmSxCfg_SendSpeedPatt(call, SpdMode,
                                   {.vIni = VIni, .vEnd = VEnd, .vWork = VWork, .acc = acc, .dec = dec});
}

uint8_t ecmSxCfg_GetSpeedPatt(int32_t netId, uint32_t Axis, uint32_t* SpdMode, double* VIni, double* VEnd,
                              double* VWork, double* Acc, double* Dec, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSpeedPatt (0x%x, %d, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x): ", SpdMode, VIni,
               VEnd, VWork, Acc, Dec);
    const SpeedPattArgs patt = _ecmSxCfg_ReadSpeedPatt(call, SpdMode, VIni, VEnd, VWork);
    call.Output(Acc, patt.acc, "*Acc=%g  ");
    call.Output(Dec, patt.dec, "*Dec=%g  ");
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_GetSpeedPatt_Time(int32_t netId, uint32_t Axis, uint32_t* SpdMode, double* VIni,
                                   double* VEnd, double* VWork, double* AccTime, double* DecTime,
                                   int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSpeedPatt_Time (0x%x, %d, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x): ", SpdMode,
               VIni, VEnd, VWork, AccTime, DecTime);
    const SpeedPattArgs patt = _ecmSxCfg_ReadSpeedPatt(call, SpdMode, VIni, VEnd, VWork);
    // Now the divisor is a rate, so the smaller limit applies. The times are worked out from the
    // speeds just read, not remembered from the setter.
    call.Output(AccTime, DivideSpeedChange(patt.vWork - patt.vIni, patt.acc, kMinRampRate), "*AccTime=%g  ");
    call.Output(DecTime, DivideSpeedChange(patt.vWork - patt.vEnd, patt.dec, kMinRampRate), "*DecTime=%g  ");
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_SetSpeedRatio(int32_t netId, uint32_t Axis, double SpeedRatio, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetSpeedRatio (0x%x, %d, %f, 0x%x): ", SpeedRatio);
    // The lower bound is exclusive: 0.0001 itself is refused. FitsFloat comes first because the
    // ratio is narrowed for sending.
    call.Require(FitsFloat(SpeedRatio) && SpeedRatio > kMinSpeedRatio);
    call.Send(kCmdSpeedRatio, {.ratio = ToRoundedFloat(SpeedRatio)});
    return call.FinishWithIndex();
}

double ecmSxCfg_GetSpeedRatio(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetSpeedRatio (0x%x, %d, 0x%x): ");
    // Rounding removes the digits that widening a float brings in, so 0.3 does not read back as
    // 0.30000001.
    return call.Finish(RoundToSixDecimals(call.Send(kCmdSpeedRatio, {.isGet = 1}).ratio));
}

uint8_t ecmSxCfg_SetMinAccDecTime(int32_t netId, uint32_t Axis, double MinAccTime, double MinDecTime,
                                  double LowLimitVel, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetMinAccDecTime (0x%x, %d, %g, %g, %g, 0x%x): ", MinAccTime, MinDecTime,
               LowLimitVel);
    // The two times travel in single precision and must fit it; the velocity stays a double and
    // need only be finite.
    call.Require(FitsFloat(MinAccTime) && FitsFloat(MinDecTime) && IsFinite(LowLimitVel));
    call.Send(kCmdMinAccDecTime, {.minAccTime = ToRoundedFloat(MinAccTime),
                                  .minDecTime = ToRoundedFloat(MinDecTime),
                                  .lowLimitVel = LowLimitVel});
    return call.FinishWithFlag();
}

uint8_t ecmSxCfg_GetMinAccDecTime(int32_t netId, uint32_t Axis, double* MinAccTime, double* MinDecTime,
                                  double* LowLimitVel, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetMinAccDecTime (0x%x, %d, 0x%x, 0x%x, 0x%x, 0x%x): ", MinAccTime, MinDecTime,
               LowLimitVel);
    const MinTimeArgs times = call.Send(kCmdMinAccDecTime, {.isGet = 1});
    call.BeginOutputs();
    // Only the times are rounded, as only they were narrowed on the way out.
    call.Output(MinAccTime, RoundToSixDecimals(times.minAccTime), "*MinAccTime=%g  ");
    call.Output(MinDecTime, RoundToSixDecimals(times.minDecTime), "*MinDecTime=%g  ");
    call.Output(LowLimitVel, times.lowLimitVel, "*LowLimitVel=%g  ");
    return call.FinishWithFlag();
}

uint32_t ecmSxCfg_SetJerkRatio(int32_t netId, uint32_t Axis, double JerkRatio, int32_t* pErr)
{
    AxisCall call(TraceLevel::Command, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_SetJerkRatio (0x%x, %d, %g, 0x%x): ", JerkRatio);
    // Both ends of the range are valid. NaN needs its own test because every comparison with it is
    // false.
    if (std::isnan(JerkRatio) || JerkRatio < 0 || JerkRatio > 1)
        call.Report(RAVO_ERR_ARGUMENT);
    call.Send(kCmdSetJerkRatio, {.ratio = ToRoundedFloat(JerkRatio)});
    return call.FinishWithIndex();
}

double ecmSxCfg_GetJerkRatio(int32_t netId, uint32_t Axis, int32_t* pErr)
{
    AxisCall call(TraceLevel::Getter, __func__, netId, Axis, pErr);
    call.Enter("ecmSxCfg_GetJerkRatio (0x%x, %d, 0x%x): ");
    // The jerk ratio is read with its own command code, while the speed ratio shares one code and
    // sets isGet.
    return call.Finish(RoundToSixDecimals(call.Send(kCmdGetJerkRatio).ratio));
}
