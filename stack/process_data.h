// The cyclic exchange of a mapped group: send all its frames, then collect the answers.
//
//     ec_send_processdata(ctx);
//     const int32_t wkc = ec_receive_processdata(ctx, timeout);
//
// One thread at a time runs it. It neither allocates nor prints, and never waits for another thread's frames.
#pragma once

#include "stack/context.h"

#include <optional>

namespace ravo
{

// False when the group has no process data. Group 0 starts a new exchange, giving up uncollected frames.
bool ec_send_processdata_group(EcContext& ctx, uint8_t group) noexcept;
bool ec_send_processdata(EcContext& ctx) noexcept;

// Waits up to `timeout` for each frame sent and copies its inputs into the IO map; outputs are never written.
// Returns the sum of the working counters, as LRW counts them. A lost frame adds and changes nothing.
int32_t ec_receive_processdata_group(EcContext& ctx, uint8_t group, int32_t timeout) noexcept;
int32_t ec_receive_processdata(EcContext& ctx, int32_t timeout) noexcept;

// Whether every frame of the last exchange came back. For the thread that ran it.
bool ec_processdata_complete(EcContext& ctx) noexcept;

// The frames on their way, first in, first out. A push fails when there is no room.
bool ec_index_push(EcContext& ctx, const EcPendingFrame& frame) noexcept;
std::optional<EcPendingFrame> ec_index_pull(EcContext& ctx) noexcept;

// How many frames one exchange of the group takes.
size_t CountFrames(const EcGroup& group) noexcept;

// ---- Default forms

inline bool ec_send_processdata_group(uint8_t group) noexcept
{
    return ec_send_processdata_group(ec_default_context, group);
}

inline bool ec_send_processdata() noexcept
{
    return ec_send_processdata(ec_default_context);
}

inline int32_t ec_receive_processdata_group(uint8_t group, int32_t timeout) noexcept
{
    return ec_receive_processdata_group(ec_default_context, group, timeout);
}

inline int32_t ec_receive_processdata(int32_t timeout) noexcept
{
    return ec_receive_processdata(ec_default_context, timeout);
}

inline bool ec_processdata_complete() noexcept
{
    return ec_processdata_complete(ec_default_context);
}

inline bool ec_index_push(const EcPendingFrame& frame) noexcept
{
    return ec_index_push(ec_default_context, frame);
}

inline std::optional<EcPendingFrame> ec_index_pull() noexcept
{
    return ec_index_pull(ec_default_context);
}

} // namespace ravo
