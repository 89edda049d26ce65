#include "motion/stop_sensor.h"

#include "motion/cycle_time.h"
#include "motion/drive_objects.h"
#include "motion/drive_position.h"
#include "motion/motion_job.h"
#include "state/image.h"

namespace ravo
{
namespace
{

// Bits of the touch probe status, object 0x60B9.
constexpr unsigned kProbeRisingEdge = 1;
constexpr unsigned kProbeFallingEdge = 2;

// After the edge, a jog goes on at its work speed for at most so many cycles.
constexpr int64_t kMaxCyclesBehindSensor = 50'000;

double CapturedPosition(int32_t net, uint32_t axis, SensorSource source)
{
    if (source != SensorSource::TouchProbe)
        return AxisPdo_GetActualPositionUser(net, axis).value_or(0);
    const int64_t counts = AxisPdo_GetTouchProbe(net, axis).value_or({}).position;
    return ToUser(static_cast<double>(counts), AxisPdoTable[axis].fPosScale);
}

// Makes the job a move that ends `offset` beyond `captured`.
void EndBehind(AxisMot& job, double captured, double offset)
{
    const ProfSect* current = ProfSectList_CurSect(job.Sects);
    if (current == nullptr)
        return;
    job.nIsPosMove = true;
    job.fEndPos = captured + current->nDir * offset;

    // The edge may come while a jog still accelerates, with its endless section yet to come.
    for (const ProfSectNode* node = ProfSectList_GetCursor(job.Sects); node != nullptr; node = node->next)
    {
        ProfSect& sect = *node->data;
        if (sect.nCycles == kEndlessCycles)
            sect.nCycles = sect.nElapsed + kMaxCyclesBehindSensor;
    }
}

} // namespace

bool ecmMot_ReadSensor(int32_t net, uint32_t axis) noexcept
{
    const NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(net);
    if (block == nullptr)
        return false;
    const SensorConfig& sensor = ecmAx_GetParam(net, axis).nSensCfg;
    if (sensor.source == SensorSource::InputImage)
        return sensor.inputBit < 8 &&
               HasBit(image::Load<uint8_t>(block->inImage, sensor.inputByte), sensor.inputBit);
    return sensor.source == SensorSource::TouchProbe &&
           HasBit(AxisPdo_GetTouchProbe(net, axis).value_or({}).status,
                  sensor.probeSelect == 0 ? kProbeFallingEdge : kProbeRisingEdge);
}

void ecmMot_SensorArm(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    st.nMotFlags.sensorLevel = ecmMot_ReadSensor(net, axis);
    ecmMot_SensorClear(st);
}

void ecmMot_SensorClear(AxisState& st) noexcept
{
    st.nMotFlags.sensorState = SensorState::Idle;
    st.nSensFilterCnt = 0;
}

void ecmMot_SensorStep(int32_t net, uint32_t axis) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, axis);
    AxisState& st = ecmAx_GetState(net, axis);
    if (st.nMotFlags.sensorState == SensorState::Filtering)
    {
        ++st.nSensFilterCnt;
        if (ecmMot_SensorFilterDone(net, axis))
            ecmMot_SensorTrigger(net, axis);
    }
    else if (st.nMotFlags.sensorState == SensorState::Idle && ecmMot_SensorEdge(net, axis))
    {
        if (param.nSensFilterMs > 0 && !param.nSensCfg.positionStop)
            ecmMot_SensorFilterStart(net, axis);
        else
            ecmMot_SensorTrigger(net, axis);
    }
}

bool ecmMot_SensorEdge(int32_t net, uint32_t axis) noexcept
{
    const bool level = ecmMot_ReadSensor(net, axis);
    return !std::exchange(ecmAx_GetState(net, axis).nMotFlags.sensorLevel, level) && level;
}

void ecmMot_SensorFilterStart(int32_t net, uint32_t axis) noexcept
{
    AxisState& st = ecmAx_GetState(net, axis);
    st.nSensFilterCnt = 0;
    st.nMotFlags.sensorState = SensorState::Filtering;
}

bool ecmMot_SensorFilterDone(int32_t net, uint32_t axis) noexcept
{
    const uint64_t elapsedUs = uint64_t{ecmAx_GetState(net, axis).nSensFilterCnt} * g_CycleTimeUs;
    return elapsedUs >= uint64_t{ecmAx_GetParam(net, axis).nSensFilterMs} * 1000;
}

void ecmMot_SensorTrigger(int32_t net, uint32_t axis) noexcept
{
    const AxisParam& param = ecmAx_GetParam(net, axis);
    AxisState& st = ecmAx_GetState(net, axis);
    if (!param.nSensCfg.positionStop)
        ecmMot_Stop(net, axis, false, kStopModeSensor);
    else if (st.pActiveMot != nullptr)
        EndBehind(*st.pActiveMot, CapturedPosition(net, axis, param.nSensCfg.source), param.fSensOffset);
    st.nMotFlags.sensorState = SensorState::Triggered;
}

} // namespace ravo
