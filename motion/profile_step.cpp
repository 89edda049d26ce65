// One cycle of a jog or move: the step along the current section, and the rules for how a job ends.
#include "motion/cycle_time.h"
#include "motion/drive_position.h"
#include "motion/motion_job.h"
#include "motion/stop_sensor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ravo
{
namespace
{

// A profile that runs out within this share of its last step from the end has arrived.
constexpr double kArrivalShare = 0.2;

enum class Progress
{
    Running,
    Arrived, // on the job's end position
    Halted   // wherever the step has brought it
};

double StepOf(const ProfSect& sect, int64_t cycle, double* speed = nullptr)
{
    return ecmProf_SectDistCycles(sect, cycle - 1, cycle, CycleSeconds(), true, speed);
}

// The most that the position can have lost by being rounded in every cycle of the job.
double RoundingOf(const AxisMot& job)
{
    int64_t cycles = 0;
    for (const ProfSectNode* node = ProfSectList_Head(job.Sects); node != nullptr; node = node->next)
        cycles += node->data->nElapsed;
    const double farthest = std::max(std::abs(job.fStartPos), std::abs(job.fEndPos));
    return static_cast<double>(cycles) * farthest * (std::numeric_limits<double>::epsilon() / 2);
}

// The last section is over, `left` short of the end.
Progress RunOut(const AxisState& st, AxisMot& job, ProfSect& last, double step, double left)
{
    if (!job.nIsPosMove)
        return Progress::Halted;

    // The last steps of a ramp to rest can be smaller than the rounding that a long move has summed up.
    const double oneCount = std::abs(ToUser(1, AxisPdoTable[st.nAxisNo].fPosScale));
    if (left < kArrivalShare * std::abs(step) || left <= oneCount + RoundingOf(job))
        return Progress::Arrived;

    // Only a sensor puts the end that far beyond the plan. The axis goes on while the section still moves it.
    if (st.nMotFlags.stopping || StepOf(last, last.nElapsed + 1) == 0)
        return Progress::Halted;
    ++last.nCycles;
    ProfSectList_SetCursor(job.Sects, ProfSectList_Tail(job.Sects));
    return Progress::Running;
}

// Judges a step just made from st.fCmdPos, and moves the cursor on when the section is over.
Progress Advance(const AxisState& st, AxisMot& job, ProfSect& sect, double step)
{
    if (sect.nCycles == kEndlessCycles)
        return Progress::Running;

    const double left = (job.fEndPos - (st.fCmdPos + step)) * sect.nDir;
    if (job.nIsPosMove && left <= 0)
    {
        // A sensor can put the end behind the axis, which then stops and does not jump back.
        const bool endWasAhead = (job.fEndPos - st.fCmdPos) * sect.nDir >= 0;
        return endWasAhead ? Progress::Arrived : Progress::Halted;
    }

    // A planned cruise has its exact length; one that a sensor has ended must find its own.
    const bool sensed = st.nMotFlags.sensorState == SensorState::Triggered;
    if (sensed && job.nIsPosMove && sect.nType == SectType::ConstantSpeed && left <= job.fDecelDist)
        sect.nCycles = sect.nElapsed;

    if (sect.nElapsed < sect.nCycles || ProfSectList_Next(job.Sects) != nullptr)
        return Progress::Running;
    return RunOut(st, job, sect, step, left);
}

// In a continuous interpolation slot the job waits for its successor, repeating its last cycle.
bool KeepsRunning(int32_t net, const AxisState& st, AxisMot& job, ProfSect& sect)
{
    const InterpGroup* slot = ecmMot_GetGroup(net, st.nInterpNo);
    if (slot == nullptr || !slot->continuous || st.nMotFlags.stopping)
        return false;
    if (ProfSectList_CurSect(job.Sects) == nullptr)
        ProfSectList_SetCursor(job.Sects, ProfSectList_Tail(job.Sects));
    if (sect.nElapsed >= sect.nCycles)
        sect.nElapsed = std::max<int64_t>(sect.nCycles - 1, 0);
    return true;
}

} // namespace

double ecmMot_ProfileStep(int32_t net, AxisState& st) noexcept
{
    st.nMotFlags.startPending = false;
    if (st.pActiveMot == nullptr || st.pActiveMot->nFlags.done)
        ecmMot_ActivateAxisMot(st);
    AxisMot& job = *st.pActiveMot;

    if (ecmAx_GetParam(net, st.nAxisNo).nSensCfg.enabled)
        ecmMot_SensorStep(net, st.nAxisNo);
    ProfSect* sect = ProfSectList_CurSect(job.Sects);
    if (sect == nullptr || job.nFlags.done)
    {
        ecmMot_Finish(st);
        return 0;
    }

    double speed = 0;
    const double step = StepOf(*sect, ++sect->nElapsed, &speed);
    const Progress progress = Advance(st, job, *sect, step);
    if (progress == Progress::Running || KeepsRunning(net, st, job, *sect))
    {
        st.fCmdPos += step;
        return speed;
    }
    st.fCmdPos = progress == Progress::Arrived ? job.fEndPos : st.fCmdPos + step;
    ecmMot_Finish(st);
    return 0;
}

} // namespace ravo
