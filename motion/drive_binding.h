// Which slave is which axis. InitMotionForNet binds them and StopMotion withdraws them, both in
// motion_task.cpp. Under MotionLock(), but for the report.
#pragma once

#include <cstdint>

namespace ravo
{

// Gives `axisKind` 1 to every slave whose process data holds a controlword and a statusword.
void AxisPdo_MarkDrives(int32_t net) noexcept;

// Unbinds every axis and gives its drive record the defaults.
void AxisPdo_Reset() noexcept;

// The low byte of the slave's station alias, less 1.
int32_t AxisPdo_SlaveAxisNo(int32_t net, uint16_t slave) noexcept;

// Binds each drive to its axis number, locates its objects and initialises its outputs. Of two drives with
// one number the later is bound; one whose block would not fit in the status image is not.
void AxisPdo_BuildMap(int32_t net) noexcept;

// Builds the status image, then marks the bound axes configured, with unit copies of 1.0, and no others on
// any network. The other bits of their flags stay.
void AxisPdo_PublishAxes(int32_t net) noexcept;

// Clears the marks on every network, halts the executor, unbinds every axis and frees its jobs. The outputs
// and the status image stay as they are.
void AxisPdo_WithdrawAxes() noexcept;

// A console line for every drive that got no axis. It prints, so not under the lock.
void AxisPdo_ReportUnbound(int32_t net) noexcept;

} // namespace ravo
