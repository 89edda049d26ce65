// The record of one call, and its lines.
#include "trace/dbg_log.h"

#include "platform/local_time.h"
#include "ravoswecatengine.h"
#include "trace/dbg_log_sinks.h"

#include <memory>

namespace ravo
{

struct DbgLogCall
{
    bool enabled; // each line goes to the sink as it is made
    bool excluded;
    uint8_t level;
    uint32_t seq;
    std::array<char, 128> funcName;
    std::array<char, 1024> text; // all lines so far, for the case that the call fails
    size_t length;
};

namespace
{

constexpr size_t kMaxNameLength = 126;
constexpr uint8_t kErrLogNone = 0;
constexpr uint8_t kErrLogAll = 2;

constinit std::atomic<uint32_t> g_DbgLogSeq{1};

bool TakesLines(const DbgLogCall* call)
{
    return call != nullptr && DbgLog_IsOn();
}

TraceLine Stamped(const DbgLogCall& call)
{
    const platform::LocalTime now = platform::ToLocalTime();
    TraceLine line;
    line.Add("[%02d:%02d:%02d:%03d] <%09d> ", {now.hour, now.minute, now.second, now.millisecond, call.seq});
    return line;
}

void Emit(DbgLogCall& call, const TraceLine& line)
{
    DbgLog_AppendToCall(&call, line.Text());
    if (call.enabled)
        DbgLog_Write(line.Text());
}

bool IsFailureWanted(const DbgLogCall& call)
{
    const uint8_t rule = g_DbgLog.ErrLogType;
    return rule == kErrLogAll || (rule != kErrLogNone && call.level <= RAVO_LOG_LEVEL_COMMANDS);
}

} // namespace

DbgLogCall* DbgLog_BeginCall(int level, const char* name) noexcept
{
    const int32_t logLevel = DbgLog_GetLogLevel();
    if (logLevel == RAVO_LOG_LEVEL_OFF)
        return nullptr;
    std::unique_ptr<DbgLogCall> call(new (std::nothrow) DbgLogCall{});
    if (!call)
        return nullptr;
    call->seq = g_DbgLogSeq++;
    call->level = static_cast<uint8_t>(level);
    call->excluded = DbgLog_IsExcluded(name);
    call->enabled = level <= logLevel ? !call->excluded : DbgLog_IsIncluded(name);
    std::string_view(name).copy(call->funcName.data(), kMaxNameLength);
    return call.release();
}

void DbgLog_Enter(DbgLogCall* call, const char* format, TraceArgs args) noexcept
{
    if (!TakesLines(call))
        return;
    TraceLine line = Stamped(*call);
    line.Add("<ENTER> ");
    line.Add(format, args);
    line.Add("\n");
    Emit(*call, line);
}

void DbgLog_Param(DbgLogCall* call, const char* format, TraceArgs args) noexcept
{
    if (!TakesLines(call))
        return;
    TraceLine line;
    line.Add("   <%09d>  ", {call->seq});
    line.Add(format, args);
    Emit(*call, line);
}

void DbgLog_Append(DbgLogCall* call, const char* format, TraceArgs args) noexcept
{
    if (!TakesLines(call))
        return;
    TraceLine line;
    line.Add(format, args);
    Emit(*call, line);
}

void DbgLog_Exit(DbgLogCall* call, const char* format, TraceArgs args) noexcept
{
    if (!TakesLines(call))
        return;
    TraceLine line = Stamped(*call);
    line.Add("<EXIT > %s(): ", {call->funcName.data()});
    line.Add(format, args);
    Emit(*call, line);
}

void DbgLog_EndCall(DbgLogCall* call, int32_t error) noexcept
{
    const std::unique_ptr<DbgLogCall> owned(call);
    if (TakesLines(call) && error != RAVO_OK && !call->enabled && IsFailureWanted(*call))
        DbgLog_FlushCall(call);
}

void DbgLog_AppendToCall(DbgLogCall* call, std::string_view text) noexcept
{
    if (call != nullptr)
        call->length += text.copy(&call->text[call->length], call->text.size() - 1 - call->length);
}

void DbgLog_FlushCall(const DbgLogCall* call) noexcept
{
    if (call != nullptr && !call->excluded && call->length != 0)
        DbgLog_Write(call->text.data());
}

void DbgLog_Printf(int level, const char* format, TraceArgs args) noexcept
{
    if (level <= RAVO_LOG_LEVEL_OFF || level > DbgLog_GetLogLevel())
        return;
    TraceLine line;
    line.Add(format, args);
    DbgLog_Write(line.Text());
}

} // namespace ravo
