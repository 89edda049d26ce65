// The record in which a command travels from an axis export to its handler, and waits in the queue when it
// takes more than one step. What the payloads hold is in command_codes.h.
#pragma once

#include "common/bytes.h"
#include "motion/command_codes.h"

#include <array>
#include <cstdint>

namespace ravo
{

// How long a command may stay in the queue.
constexpr uint16_t kCmdTimeoutMs = 3000;

// Bits of CmdHead::nFlags.
constexpr uint32_t kCmdAccepted = 1U << 1;
constexpr uint32_t kCmdDone = 1U << 2;
constexpr uint32_t kCmdKeep = 1U << 7; // stays in the queue when done
constexpr int kCmdCallerValueShift = 16;

// Bits of PciCmd::nStepWord.
constexpr uint32_t kStepIndexMask = 0xFF;
constexpr uint32_t kStepSubStateMask = 0xF00;
constexpr uint32_t kStepDone = 1U << 12;

struct CmdHead
{
    uint32_t nFlags = 0;
    uint16_t nCmdIdx = 0;
    uint16_t nCode = 0;
    uint16_t nTimeoutMs = 0;
    uint16_t nArgLen = 0;
    int32_t nResult = 0;
    int32_t nNetId = 0;
};

struct PciCmd
{
    CmdHead Head;
    uint32_t nQueueTick = 0; // GetTimeMs() when it was queued
    uint32_t nStepTick = 0;  // and when its current step began
    uint32_t nStepWord = 0;
    std::array<uint8_t, 496> CmdArg{};

    bool IsDone() const noexcept { return (nStepWord & kStepDone) != 0; }
    uint32_t Step() const noexcept { return nStepWord & kStepIndexMask; }
    uint8_t Axis() const noexcept { return CmdArg[0]; }

    template <class Args>
    Args Read() const noexcept
    {
        Args args;
        CopyBytes(BytesOf(args), CmdArg);
        return args;
    }
};

static_assert(sizeof(CmdHead) == 20);

inline void ecmCmdQ_Complete(PciCmd& cmd, bool done, int32_t result) noexcept
{
    cmd.nStepWord = done ? cmd.nStepWord | kStepDone : cmd.nStepWord & ~kStepDone;
    cmd.Head.nFlags = done ? cmd.Head.nFlags | kCmdDone : cmd.Head.nFlags & ~kCmdDone;
    cmd.Head.nResult = result;
}

} // namespace ravo
