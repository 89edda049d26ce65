#include "engine/watch.h"

#include "engine/cycle.h"
#include "engine/network.h"
#include "engine/timestamp.h"
#include "io/io_maps.h"
#include "platform/immortal.h"
#include "platform/thread.h"
#include "stack/al_state.h"
#include "stack/errors.h"
#include "stack/recovery.h"
#include "state/app.h"
#include "state/slave_access.h"

#include <optional>

namespace ravo
{
namespace
{

constexpr std::chrono::milliseconds kWatchPeriod{500};
constexpr int32_t kTimeoutRepair = 500; // microseconds, for each register access

struct WatchThread
{
    platform::Thread thread;
    std::optional<platform::Event> stop;
};
Immortal<WatchThread> g_hWatchThread;

// One look at one slave, just after all states were read.
class SlaveCheck
{
public:
    SlaveCheck(const Timestamp& time, uint16_t index)
        : m_time(time), m_index(index), m_slave(ec_slave_table[index])
    {
    }

    void Run()
    {
        // It was never in OP, nor was it meant to be.
        if (m_slave.unmapped)
            return;
        const bool droppedOut = m_slave.group == g_group && m_slave.state != kAlOp;
        if (droppedOut)
            ec_group_table[g_group].check_state = true;

        const std::unique_lock noDownload(RepairLock(m_index), std::try_to_lock);
        if (!noDownload)
            return;
        const std::scoped_lock noNewServices(RepairTurnstile(m_index));
        if (droppedOut)
            HandleDroppedOut();
        if (m_slave.lost)
            HandleLost();
    }

private:
    void Say(const char* format) const { std::printf(format, m_time.c_str(), m_index); }

    void HandleDroppedOut()
    {
        switch (m_slave.state)
        {
        case kAlSafeOp | kAlError:
            Say(m_repairs ? "%s ERROR : slave %d is in SAFE_OP + ERROR, attempting ack.\n"
                          : "%s ERROR : slave %d is in SAFE_OP + ERROR.\n");
            if (m_repairs)
                RequestState(m_index, kAlSafeOp | kAlAcknowledge);
            break;
        case kAlSafeOp:
            Say(m_repairs ? "%s WARNING : slave %d is in SAFE_OP, change to OPERATIONAL.\n"
                          : "%s WARNING : slave %d is in SAFE_OP.\n");
            if (m_repairs)
                RequestState(m_index, kAlOp);
            break;
        case kAlNone:
            ConfirmSilence();
            break;
        default:
            Reconfigure();
        }
    }

    void ConfirmSilence()
    {
        if (m_slave.lost)
            return;
        ec_wait_state(m_index, kAlOp, kTimeoutFrame);
        if (m_slave.state != kAlNone)
            return;
        m_slave.lost = true;
        Say("%s ERROR : slave %d lost\n");
    }

    void Reconfigure()
    {
        if (!m_repairs)
            Say("%s MESSAGE : slave %d have to be reconfigured\n");
        else if (ec_slave_reconfigure(m_index, kTimeoutRepair) == kAlSafeOp)
        {
            SwitchWatchdogOff(m_index);
            Regain("%s MESSAGE : slave %d reconfigured\n");
        }
    }

    void HandleLost()
    {
        if (m_slave.state != kAlNone)
            Regain("%s MESSAGE : slave %d found\n");
        else if (!m_repairs)
            Say("%s MESSAGE : slave %d have to be recovered\n");
        else if (ec_slave_recover(m_index, kTimeoutRepair))
            Regain("%s MESSAGE : slave %d recovered\n");
    }

    void Regain(const char* message)
    {
        m_slave.lost = false;
        Say(message);
    }

    const Timestamp& m_time;
    const uint16_t m_index;
    EcSlave& m_slave;
    const bool m_repairs = theApp.HasMode(ENGINE_MODE_AUTO_RECOVER);
};

void CheckSlaves(const Timestamp& time)
{
    EcGroup& group = ec_group_table[g_group];
    const int32_t wkc = g_wkc;
    // Many slaves keep their process data going in SAFE-OP: a whole count does not mean all are in OP.
    if (!g_allInOp || (wkc >= g_expectedWKC && !group.check_state && ec_all_in_op()))
        return;

    group.check_state = false;
    std::printf("%s WARNING : g_wkc = %d, g_expectedWKC = %d\n", time.c_str(), wkc, g_expectedWKC.load());
    ReadStates();
    PublishStates(); // now too, since the repairs can take seconds
    const auto last = static_cast<uint16_t>(ec_slave_count);
    for (uint16_t index = 1; index <= last; ++index)
        SlaveCheck(time, index).Run();
}

void WatchOnce()
{
    const Timestamp time;
    PrintCycleTimes();
    while (ec_error_flag())
        std::printf("%s Error : %s\n", time.c_str(), ec_error_to_string().c_str());

    // Never waited for: its holder may be the unload, which waits for this thread.
    const std::unique_lock engine(EngineLock(), std::try_to_lock);
    if (!engine)
        return;
    FreeStuckCycle();
    CheckSlaves(time);
    PublishStates();
}

void NetWatchThread()
{
    do
        WatchOnce();
    while (!g_hWatchThread->stop->WaitUntil(platform::Clock::now() + kWatchPeriod));
    PrintCycleTimes();
}

} // namespace

bool StartWatchThread() noexcept
{
    if (g_hWatchThread->thread.IsStarted())
        return true;
    g_hWatchThread->stop.emplace();
    return g_hWatchThread->thread.Start("ravo-watch", NetWatchThread);
}

void StopWatchThread() noexcept
{
    if (g_hWatchThread->stop)
        g_hWatchThread->stop->Signal();
    g_hWatchThread->thread.Join();
    g_hWatchThread->stop.reset();
}

} // namespace ravo
