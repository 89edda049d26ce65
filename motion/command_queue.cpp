/*
 * Commands wait in a list in the order they came, and each pump takes every unfinished one a
 * single step further through the dispatcher, or ends it once its time has run out. A command that
 * ends there is concluded, and if it failed and the application holds its index, its error goes
 * into a small ring. It then leaves the list unless it is marked to be kept. An outcome is
 * therefore looked for in the list first and in the ring second. Nothing here takes a lock, so the
 * caller must hold it.
 */
#include "motion/command_queue.h"

#include "motion/command_dispatch.h"
#include "motion/drive_table.h"
#include "motion/list.h"
#include "platform/immortal.h"
#include "trace/timing.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace ravo
{
namespace
{

// A queued command that failed: its index reached the application, its error only the queue.
struct FailedCommand
{
    // -1 marks an unused slot, so a search for index 0 of network 0 does not match an empty one.
    int32_t net = -1;
    uint32_t cmdIdx = 0;
    int32_t error = RAVO_OK;
};

constexpr size_t kRememberedFailures = 64;

Immortal<List<std::unique_ptr<PciCmd>>> g_MotCmdQueue;
std::array<FailedCommand, kRememberedFailures> g_failures{};
size_t g_nextFailure = 0;
uint32_t g_InternalCmdSeq = 0;
platform::Event* g_wakeup = nullptr;

// `visit` may remove the command that it is given.
template <class Visit>
void ForEachQueued(Visit visit)
{
    for (auto* node = g_MotCmdQueue->head; node != nullptr;)
    {
        PciCmd& cmd = *node->data;
        // Read before the visit, which may free this node. A command queued during the visit to
        // the tail waits for the next round.
        node = node->next;
        visit(cmd);
    }
}

template <class Test>
bool AnyQueued(Test passes)
{
    bool found = false;
    ForEachQueued([&](const PciCmd& cmd) { found = found || passes(cmd); });
    return found;
}

FailedCommand* FindFailure(int32_t net, uint32_t cmdIdx)
{
    const auto found = std::find_if(g_failures.begin(), g_failures.end(),
                                    [=](const FailedCommand& failure)
                                    { return failure.net == net && failure.cmdIdx == cmdIdx; });
    return found != g_failures.end() ? &*found : nullptr;
}

void NoteEnd(const PciCmd& cmd)
{
    if ((cmd.Head.nFlags & kCmdAccepted) == 0 || cmd.Head.nResult == RAVO_OK)
        return;
    // The ring overwrites its oldest slot: the 65th failure lands in slot 0 again.
    g_failures[g_nextFailure] = {cmd.Head.nNetId, cmd.Head.nCmdIdx, cmd.Head.nResult};
    g_nextFailure = (g_nextFailure + 1) % g_failures.size();
}

// The application holds the index of a command that it was told had been accepted, so one that goes before
// it is done has failed. Its handler concludes it as it stood, unfinished.
void TakeBack(PciCmd& cmd, int32_t error)
{
    // A finished command that was kept has been concluded already and is just freed. For the
    // others, concluding comes before completing, the reverse of ecmCmdQ_ExecOrTimeout:
    // ConcludeServoOn tests IsDone() to tell a servo on that failed from one that is taken back.
    if (!cmd.IsDone())
    {
        ecmCmdQ_Conclude(cmd);
        ecmCmdQ_Complete(cmd, true, error);
        NoteEnd(cmd);
    }
    ecmCmdQ_Remove(cmd);
}

} // namespace

PciCmd* ecmCmdQ_Enqueue(const CmdHead& head, ConstBytes payload) noexcept
{
    std::unique_ptr<PciCmd> copy(new (std::nothrow) PciCmd{head});
    // The slice lets ecmCmdQ_Defer pass the whole argument buffer while only the bytes that the
    // head counts are copied.
    if (!copy || CopyBytes(copy->CmdArg, Slice(payload, 0, head.nArgLen)) != head.nArgLen)
        return nullptr;
    // The queue tick stays for the whole command, while ecmCmd_SetStep restarts the step tick.
    copy->nQueueTick = copy->nStepTick = GetTimeMs();

    if (!List_PushBack(*g_MotCmdQueue, std::move(copy)))
        return nullptr;
    if (g_wakeup != nullptr)
        g_wakeup->Signal();
    return List_DataOf(g_MotCmdQueue->tail);
}

bool ecmCmdQ_PostInternal(int32_t net, uint16_t callerValue, uint16_t code, ConstBytes payload, bool keep,
                          uint16_t timeoutMs) noexcept
{
    // Without kCmdAccepted, NoteEnd and ecmCmdQ_OutcomeOf pass this command by, so its index,
    // which wraps after 65535, may equal one that the application holds.
    const CmdHead head{.nFlags = uint32_t{callerValue} << kCmdCallerValueShift | (keep ? kCmdKeep : 0),
                       .nCmdIdx = static_cast<uint16_t>(g_InternalCmdSeq++),
                       .nCode = code,
                       .nTimeoutMs = timeoutMs,
                       .nArgLen = static_cast<uint16_t>(payload.size()),
                       .nNetId = net};
    return ecmCmdQ_Enqueue(head, payload) != nullptr;
}

bool ecmCmdQ_PostAlarmReset(int32_t net, uint32_t axis) noexcept
{
    const uint16_t slave = AxisPdo_GetSlave(net, axis);
    const auto number = static_cast<uint16_t>(axis);
    return slave != kNoSlave &&
           ecmCmdQ_PostInternal(net, slave, kCmdResetAlm.code, BytesOf(number), false, kCmdTimeoutMs);
}

void ecmCmdQ_ExecOrTimeout(PciCmd& cmd) noexcept
{
    if (cmd.IsDone())
        return;

    // Tested before the dispatch, so a command whose time is up gets no further step.
    if (IsTimeoutMs(cmd.nQueueTick, cmd.Head.nTimeoutMs))
    {
        TimeoutHook();
        ecmCmdQ_Complete(cmd, true, RAVO_ERR_COMMAND_TIMEOUT);
    }
    else
    {
        ecmCmdQ_Dispatch(cmd, false);
    }

    if (cmd.IsDone())
    {
        ecmCmdQ_Conclude(cmd);
        NoteEnd(cmd);
    }
}

void ecmCmdQ_Pump() noexcept
{
    // A servo on needs at least eight rounds, one for each ServoStep.
    ForEachQueued(
        [](PciCmd& cmd)
        {
            ecmCmdQ_ExecOrTimeout(cmd);
            if (cmd.IsDone() && (cmd.Head.nFlags & kCmdKeep) == 0)
                ecmCmdQ_Remove(cmd);
        });
}

void ecmCmdQ_Cancel(uint32_t axis, bool (*hasCode)(uint16_t code), int32_t error) noexcept
{
    ForEachQueued(
        [=](PciCmd& cmd)
        {
            if (!cmd.IsDone() && cmd.Axis() == axis && hasCode(cmd.Head.nCode))
                TakeBack(cmd, error);
        });
}

void ecmCmdQ_Clear() noexcept
{
    ForEachQueued([](PciCmd& cmd) { TakeBack(cmd, RAVO_ERR_DRIVE_NOT_IN_OP); });
}

void ecmCmdQ_Remove(const PciCmd& cmd) noexcept
{
    List_Remove(*g_MotCmdQueue, &cmd);
}

std::optional<int32_t> ecmCmdQ_OutcomeOf(int32_t net, uint32_t cmdIdx) noexcept
{
    const bool queued = AnyQueued(
        [=](const PciCmd& cmd) {
            return (cmd.Head.nFlags & kCmdAccepted) != 0 && cmd.Head.nNetId == net &&
                   cmd.Head.nCmdIdx == cmdIdx;
        });
    if (queued)
        return std::nullopt;
    const FailedCommand* failure = FindFailure(net, cmdIdx);
    return failure != nullptr ? failure->error : RAVO_OK;
}

void ecmCmdQ_ForgetIndex(int32_t net, uint32_t cmdIdx) noexcept
{
    // Successes are not recorded, so a stale entry would be reported as the new command's error.
    if (FailedCommand* failure = FindFailure(net, cmdIdx))
        *failure = {};
}

bool ecmCmdQ_HasWork() noexcept
{
    return AnyQueued([](const PciCmd& cmd) { return !cmd.IsDone(); });
}

void ecmCmdQ_SetWakeup(platform::Event* wakeup) noexcept
{
    // Only the pointer is kept, so the event must outlive its use here or be replaced by null
    // first.
    g_wakeup = wakeup;
}

} // namespace ravo
