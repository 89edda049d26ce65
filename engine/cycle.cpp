#include "engine/cycle.h"

#include "engine/network.h"
#include "engine/timestamp.h"
#include "motion/motion_cycle.h"
#include "platform/clock.h"
#include "platform/immortal.h"
#include "platform/periodic_timer.h"
#include "stack/os.h"
#include "stack/process_data.h"
#include "state/app.h"
#include "state/image.h"
#include "trace/traced_call.h"

#include <algorithm>

namespace ravo
{
namespace
{

constexpr std::chrono::milliseconds kCyclePeriod{1};

// The motion core's lock is kept free from so long before the cycle is due: longer than any caller holds it.
constexpr auto kMotionLockLead = std::chrono::microseconds(100);
constexpr uint32_t kShortestPdoTimeoutUs = 1'000'000;
constexpr uint32_t kLongestPdoTimeoutUs = 10'000'000;

Immortal<platform::PeriodicTimer> g_hPdoTimer;
bool g_started = false;

int32_t g_maxSendUs = 0;
int32_t g_maxRecvUs = 0;

// A console can block, so the cycle leaves its lines in a ring for the watch thread to print.
struct TimeLine
{
    std::chrono::system_clock::time_point moment;
    int32_t sendUs;
    uint32_t timeoutUs;
    int32_t receiveUs;
};
std::array<TimeLine, 64> g_timeLines;
std::atomic<uint32_t> g_timeLinesLeft = 0;
std::atomic<uint32_t> g_timeLinesPrinted = 0;

void NoteTime(int32_t& longestUs, platform::Duration elapsed, uint32_t timeoutUs)
{
    const auto elapsedUs =
        static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    if (elapsedUs <= longestUs)
        return;
    longestUs = elapsedUs;
    if (g_timeLinesLeft - g_timeLinesPrinted == g_timeLines.size())
        return;
    g_timeLines[g_timeLinesLeft % g_timeLines.size()] = {std::chrono::system_clock::now(), g_maxSendUs,
                                                         timeoutUs, g_maxRecvUs};
    ++g_timeLinesLeft;
}

uint32_t ClampTimeout(NetBlock& block)
{
    const uint32_t stored = block.pdoTimeoutUs;
    const uint32_t timeoutUs = std::clamp(stored, kShortestPdoTimeoutUs, kLongestPdoTimeoutUs);
    if (timeoutUs != stored)
        block.pdoTimeoutUs.Replace(stored, timeoutUs);
    return timeoutUs;
}

std::span<const EcSlave> Slaves()
{
    return std::span(ec_slave_table).subspan(1, ec_slave_count);
}

// A slave that is not in OP keeps the bytes that it has in the map.
void TakeOutputs(const NetBlock& block, platform::TimePoint wokeAt)
{
    const EcSlave& network = ec_slave_table[0];
    const Bytes map(network.outputs, network.output_bytes);
    ProcessImage copy;
    const Bytes outputs = Slice(std::span(copy), 0, map.size());
    {
        // Neither the motion core nor the mirror is then half way through what belongs together.
        const platform::ReservedMutex::First motion(MotionLock());
        const std::scoped_lock mirror(theApp.m_mirror.CopyLock());
        image::Snapshot(outputs, block.outImage);
        MotionLock().Reserve(wokeAt + kCyclePeriod - kMotionLockLead);
    }

    // The bytes of slaves that follow one another are copied at once.
    size_t runStart = 0;
    size_t runEnd = 0;
    const auto copyRun = [&]
    { CopyBytes(Slice(map, runStart), Slice(outputs, runStart, runEnd - runStart)); };
    for (size_t index = 0; const EcSlave& slave : Slaves())
    {
        ++index;
        if (slave.outputs == nullptr || slave.group != g_group ||
            (slave.state != kAlOp && !g_askedForOp[index]))
            continue;
        const size_t offset = slave.outputs - map.data();
        if (slave.output_bytes != 0)
        {
            if (offset != runEnd)
            {
                copyRun();
                runStart = offset;
            }
            runEnd = offset + slave.output_bytes;
            continue;
        }
        copyRun();
        runStart = runEnd = 0;
        const size_t firstBit = 8 * offset + slave.output_start_bit;
        image::StoreBits(map, firstBit, slave.output_bits,
                         image::LoadBits(outputs, firstBit, slave.output_bits));
    }
    copyRun();
}

// True when every slave took part.
bool Exchange(NetBlock& block)
{
    // The receive is timed from the end of the send, a clock reading fewer.
    const platform::TimePoint start = platform::Clock::now();
    ec_send_processdata();
    const platform::TimePoint sent = platform::Clock::now();
    NoteTime(g_maxSendUs, sent - start, block.pdoTimeoutUs);

    const uint32_t timeoutUs = ClampTimeout(block);
    const int32_t wkc = ec_receive_processdata(static_cast<int32_t>(timeoutUs));
    NoteTime(g_maxRecvUs, platform::Clock::now() - sent, timeoutUs);

    g_wkc = wkc;
    // The count may be whole again by the next watch pass, although a coupler has restarted in between.
    if (wkc < g_expectedWKC && g_allInOp)
        ec_group_table[g_group].check_state = true;
    return ec_processdata_complete() && wkc >= g_expectedWKC;
}

void DeliverInputs(NetBlock& block, bool exchangeComplete)
{
    const EcSlave& network = ec_slave_table[0];
    const platform::ReservedMutex::First motion(MotionLock());
    {
        const std::scoped_lock mirror(theApp.m_mirror.CopyLock());
        image::Copy(block.inImage, ConstBytes(network.inputs, network.input_bytes));
    }
    MotionCycle(theApp.m_curNetId, exchangeComplete);
}

void DumpProcessData()
{
    TracedCall call(TraceLevel::Dump, "Timer_PDO_CommHandler");
    if (!call.IsTraced())
        return;
    for (int32_t index = 0; const EcSlave& slave : Slaves())
    {
        ++index;
        if (slave.outputs != nullptr)
            call.Dump({slave.outputs, slave.output_bytes}, "[Slave ID %d] OutPDO[] = (HEX){%02x", " %02x",
                      index);
        if (slave.inputs != nullptr)
            call.Dump({slave.inputs, slave.input_bytes}, "[Slave ID %d] InPDO[] = (HEX){%02x", " %02x",
                      index);
    }
}

} // namespace

bool StartCycle() noexcept
{
    g_started = g_hPdoTimer->Start(kCyclePeriod, Timer_PDO_CommHandler);
    return g_started;
}

void StopCycle() noexcept
{
    g_hPdoTimer->Stop();
    g_started = false;
    MotionLock().Reserve(platform::TimePoint::max()); // nobody is due any more
}

void FreeStuckCycle() noexcept
{
    g_hPdoTimer->LetGoIfStuck();
}

bool IsCycleStarted() noexcept
{
    return g_started;
}

void Timer_PDO_CommHandler() noexcept
{
    const platform::TimePoint wokeAt = platform::Clock::now();
    NetBlock& block = theApp.ActiveBlock();
    TakeOutputs(block, wokeAt);
    DeliverInputs(block, Exchange(block));
    ++g_cycleCount;
    MsCounter_Add(1);
    DumpProcessData();
}

void PrintCycleTimes() noexcept
{
    for (; g_timeLinesPrinted != g_timeLinesLeft; ++g_timeLinesPrinted)
    {
        const TimeLine& line = g_timeLines[g_timeLinesPrinted % g_timeLines.size()];
        std::printf("%s ec_send_processdata() : %d us, ec_receive_processdata(%d) : %d us\n",
                    Timestamp(line.moment).c_str(), line.sendUs, static_cast<int32_t>(line.timeoutUs),
                    line.receiveUs);
    }
}

} // namespace ravo
