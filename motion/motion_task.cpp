#include "motion/motion_task.h"

#include "motion/axis_records.h"
#include "motion/command_queue.h"
#include "motion/cycle_time.h"
#include "motion/drive_binding.h"
#include "motion/drive_table.h"
#include "motion/motion_cycle.h"
#include "motion/motion_job.h"
#include "motion/motion_wait.h"
#include "motion/status_image.h"
#include "platform/immortal.h"
#include "platform/thread.h"

#include <optional>

namespace ravo
{
namespace
{

using namespace std::chrono_literals;

constexpr auto kPumpPeriod = 1ms;
constexpr auto kReleasePeriod = 100ms; // nothing waits for the memory of a job that has ended

Immortal<platform::Thread> g_hMotionThread;
Immortal<std::optional<platform::Event>> g_taskWakeup;
std::optional<int32_t> g_servedNet; // under MotionLock(); the task runs while there is one

// Gives whether some job still has sections, which will need releasing later.
bool ReleaseEndedJobs(int32_t net)
{
    bool sectionsLeft = false;
    for (const uint16_t axis : ActiveAxes())
    {
        if (AxisMot* job = ecmAx_GetActiveMot(net, axis))
        {
            ProfSectList_FreeIfPending(job->Sects);
            sectionsLeft = sectionsLeft || ProfSectList_Head(job->Sects) != nullptr;
        }
    }
    return sectionsLeft;
}

// Gives the time of the next round, unless a new command comes first; none when the task is to end.
std::optional<platform::TimePoint> RunRound()
{
    const std::scoped_lock lock(MotionLock());
    if (!g_servedNet)
        return std::nullopt;
    if (g_ListFree == 0)
        return platform::Clock::now() + kPumpPeriod;

    SettleMotionWaits();
    ecmCmdQ_Pump();
    const bool sectionsLeft = ReleaseEndedJobs(*g_servedNet);
    if (ecmCmdQ_HasWork())
        return platform::Clock::now() + kPumpPeriod;
    return sectionsLeft ? platform::Clock::now() + kReleasePeriod : platform::TimePoint::max();
}

void MotionTaskThread()
{
    while (const std::optional<platform::TimePoint> next = RunRound())
        (*g_taskWakeup)->WaitUntil(*next);
}

void InitMotionForNet(int32_t net, NetBlock& block)
{
    ecmCmdQ_Clear();
    AxisPdo_MarkDrives(net);
    AxisPdo_Reset();
    g_CycleTimeUs = kMotionCycleUs;
    for (NetAxisRecord& record : block.axis)
        record.flags = record.flags | NetAxisRecord::kLinkIndex;
    AxisPdo_BuildMap(net);
    ecmMot_InitNet(net);
    AxisPdo_PublishAxes(net);
}

// Nothing will run a deceleration to its end. The status image is left telling the truth, since an
// application may go on reading it through its pointer.
void HaltAxes(int32_t net)
{
    for (const uint16_t axis : ActiveAxes())
    {
        ecmMot_StopCmd(net, axis, true);
        AxisState& st = ecmAx_GetState(net, axis);
        ecmMot_Finish(st);
        st.fCmdVel = 0;
        _ecmSx_RefreshStatus(net, axis);
    }
}

} // namespace

bool StartMotion(int32_t netId) noexcept
{
    StopMotion();
    NetBlock* block = CRavoSWEcatEngineApp::GetNetBlock(netId);
    if (block == nullptr)
        return false;

    g_taskWakeup->emplace();
    {
        const std::scoped_lock lock(MotionLock());
        InitMotionForNet(netId, *block);
        ecmCmdQ_SetWakeup(&**g_taskWakeup);
        g_servedNet = netId;
    }
    if (!g_hMotionThread->Start("ravo-motion", MotionTaskThread))
    {
        StopMotion();
        return false;
    }
    AxisPdo_ReportUnbound(netId);
    return true;
}

void StopMotion() noexcept
{
    {
        const std::scoped_lock lock(MotionLock());
        if (!g_servedNet)
            return;
        AbortMotionWaits(RAVO_ERR_DRIVE_NOT_IN_OP);
        ecmCmdQ_Clear();
        ecmCmdQ_SetWakeup(nullptr);
        HaltAxes(*g_servedNet);
        AxisPdo_WithdrawAxes();
        g_servedNet.reset();
    }
    (*g_taskWakeup)->Signal();
    g_hMotionThread->Join();
    g_taskWakeup->reset();
}

} // namespace ravo
