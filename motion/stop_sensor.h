// The stop sensor: an input whose rising edge ends an axis's motion, by decelerating or at a set distance
// behind the edge. AxisParam::nSensCfg configures it. Under MotionLock().
#pragma once

#include <cstdint>

namespace ravo
{

struct AxisState;

bool ecmMot_ReadSensor(int32_t net, uint32_t axis) noexcept;

// At a start: a sensor that is on already gives no edge.
void ecmMot_SensorArm(int32_t net, uint32_t axis) noexcept;
void ecmMot_SensorClear(AxisState& st) noexcept;

// Before each step of a job. It may end the job or change its sections.
void ecmMot_SensorStep(int32_t net, uint32_t axis) noexcept;

// The parts of that step.
bool ecmMot_SensorEdge(int32_t net, uint32_t axis) noexcept;
void ecmMot_SensorFilterStart(int32_t net, uint32_t axis) noexcept;
bool ecmMot_SensorFilterDone(int32_t net, uint32_t axis) noexcept;
void ecmMot_SensorTrigger(int32_t net, uint32_t axis) noexcept;

} // namespace ravo
