#include "stack/process_data.h"

namespace ravo
{
namespace
{

// Calls `frame` with the command, offset and size of each part that the segments cut from bytes [from, to).
template <class Frame>
void ForEachPart(const EcGroup& group, EcCommand command, size_t from, size_t to, Frame& frame) noexcept
{
    size_t segmentStart = 0;
    for (const uint32_t segmentBytes : Slice(std::span(group.segment_bytes), 0, group.segment_count))
    {
        const size_t start = std::max(segmentStart, from);
        const size_t end = std::min<size_t>(segmentStart + segmentBytes, to);
        if (start < end)
            frame(command, start, end - start);
        segmentStart += segmentBytes;
    }
}

template <class Frame>
void ForEachFrame(const EcGroup& group, Frame frame) noexcept
{
    const size_t end = group.output_bytes + group.input_bytes;
    if (group.lrw_blocking == 0)
        return ForEachPart(group, EcCommand::Lrw, 0, end, frame);
    ForEachPart(group, EcCommand::Lrd, group.output_bytes, end, frame);
    ForEachPart(group, EcCommand::Lwr, 0, group.output_bytes, frame);
}

// False when there is no index for it.
bool SendFrame(EcContext& ctx, const EcGroup& group, EcCommand command, size_t offset, size_t size,
               bool withTime) noexcept
{
    const std::optional<uint8_t> index = ec_nic_get_reserved_index(ctx.port);
    if (!index)
        return false;

    const size_t outputsLeft = offset < group.output_bytes ? group.output_bytes - offset : 0;
    EcPendingFrame pending{*index, Bytes(group.outputs + offset, size), std::min(outputsLeft, size), 0};

    EcFrame& frame = ctx.port.tx_buf[*index];
    const auto address = static_cast<uint32_t>(group.logical_start + offset);
    ec_dgram_setup(frame, command, *index, LogicalAdp(address), LogicalAdo(address), pending.data);
    if (withTime)
    {
        const uint16_t reference = ctx.slaves[group.first_dc_slave].station_address;
        pending.dc_offset = ec_dgram_append(frame, EcCommand::Frmw, *index, false, reference,
                                            kRegDcSystemTime, BytesOf(ctx.dc_time.Get()));
    }

    // The stack has room for every index.
    ec_index_push(ctx, pending);
    ec_nic_send_redundant(ctx.port, *index);
    return true;
}

// Returns the frame's share of the working counter.
int32_t TakeAnswer(EcContext& ctx, const EcPendingFrame& frame) noexcept
{
    // Only the inputs: the outputs in the map may be newer than those that come back.
    const ConstBytes answer = ctx.port.side.rx_buf[frame.index];
    CopyBytes(frame.data.subspan(frame.outputs), Slice(answer, kAnswerData + frame.outputs));
    if (frame.dc_offset != 0)
        ctx.dc_time = LoadLe<int64_t>(answer, frame.dc_offset);

    // A slave counts a write once in LWR, but twice in LRW.
    const int32_t wkc = LoadLe<uint16_t>(answer, kAnswerData + frame.data.size());
    const auto command = LoadLe<EcCommand>(answer, kAnswerData - kDatagramData + kDatagramCommand);
    return command == EcCommand::Lwr ? 2 * wkc : wkc;
}

} // namespace

size_t CountFrames(const EcGroup& group) noexcept
{
    size_t frames = 0;
    ForEachFrame(group, [&](EcCommand, size_t, size_t) { ++frames; });
    return frames;
}

bool ec_index_push(EcContext& ctx, const EcPendingFrame& frame) noexcept
{
    EcIndexStack& stack = ctx.index_stack;
    if (stack.pushed == stack.frames.size())
        return false;
    stack.frames[stack.pushed++] = frame;
    return true;
}

std::optional<EcPendingFrame> ec_index_pull(EcContext& ctx) noexcept
{
    EcIndexStack& stack = ctx.index_stack;
    if (stack.pulled < stack.pushed)
        return stack.frames[stack.pulled++];
    stack.pushed = stack.pulled = 0;
    return std::nullopt;
}

bool ec_send_processdata_group(EcContext& ctx, uint8_t group) noexcept
{
    if (group >= kMaxGroups)
        return false;
    if (group == 0)
    {
        while (const auto abandoned = ec_index_pull(ctx))
            ec_nic_set_buf_state(ctx.port, abandoned->index, EcBufState::Empty);
    }
    if (ctx.index_stack.pushed == 0)
        ctx.index_stack.frame_missed = false;

    const EcGroup& layout = ctx.groups[group];
    bool first = true;
    ForEachFrame(layout,
                 [&](EcCommand command, size_t offset, size_t size)
                 {
                     if (!SendFrame(ctx, layout, command, offset, size, first && layout.dc_present))
                         ctx.index_stack.frame_missed = true;
                     first = false;
                 });
    return !first;
}

int32_t ec_receive_processdata_group(EcContext& ctx, uint8_t /*group*/, int32_t timeout) noexcept
{
    int32_t sum = 0;
    while (const auto frame = ec_index_pull(ctx))
    {
        if (ec_nic_wait_frame(ctx.port, frame->index, timeout) >= 0)
            sum += TakeAnswer(ctx, *frame);
        else
            ctx.index_stack.frame_missed = true;
        ec_nic_set_buf_state(ctx.port, frame->index, EcBufState::Empty);
    }
    return sum;
}

bool ec_send_processdata(EcContext& ctx) noexcept
{
    return ec_send_processdata_group(ctx, 0);
}

int32_t ec_receive_processdata(EcContext& ctx, int32_t timeout) noexcept
{
    return ec_receive_processdata_group(ctx, 0, timeout);
}

bool ec_processdata_complete(EcContext& ctx) noexcept
{
    return !ctx.index_stack.frame_missed;
}

} // namespace ravo
