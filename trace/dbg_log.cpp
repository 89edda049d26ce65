// The logger's life and settings. The records of calls are in dbg_log_call.cpp.
#include "trace/dbg_log.h"

#include "common/ini.h"
#include "common/result.h"
#include "ravoswecatengine.h"
#include "trace/dbg_log_config.h"
#include "trace/dbg_log_sinks.h"
#include "trace/text.h"

#include <cstring>

namespace ravo
{

constinit DbgLogSettings g_DbgLog;

namespace
{

bool Refuse(int32_t* pErr)
{
    SetError(pErr, RAVO_ERR_ARGUMENT);
    return false;
}

bool IsListed(std::span<const char> list, std::string_view name)
{
    // The visitor returns false at the first equal entry, which ends the walk, and the negation
    // turns that into "listed". Spaces around an entry are ignored; otherwise the names must be
    // identical.
    return !CIni::ForEachListItem(list,
                                  [&name](std::string_view entry) { return TrimSpaces(entry) != name; });
}

} // namespace

bool DbgLog_Create() noexcept
{
    // The defaults are set before the file is read, so a missing key, or a load that breaks off,
    // leaves a defined value.
    g_DbgLog.LogType = RAVO_LOG_DEBUGGER;
    g_DbgLog.LogLevel = RAVO_LOG_LEVEL_OFF;
    g_DbgLog.ErrLogType = 0;
    g_DbgLog.LogFilePath = {};
    g_DbgLog.Include = {};
    g_DbgLog.Exclude = {};
    try
    {
        DbgLog_LoadConfig();
    }
    catch (const std::exception&)
    {
        // A file too large for the memory must not keep the library from loading.
    }
    return true;
}

bool DbgLog_Destroy() noexcept
{
    // The level goes first, so that no new record is begun for the viewer while the pipe is being
    // closed.
    g_DbgLog.LogLevel = RAVO_LOG_LEVEL_OFF;
    DbgLog_ClosePipe();
    return true;
}

bool DbgLog_SetFilePath(const char* path, int32_t* pErr) noexcept
{
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    // The terminating zero needs a place too, so the longest path that is accepted has 259
    // characters.
    if (length == 0 || length >= g_DbgLog.LogFilePath.size())
        return Refuse(pErr);
    // The sinks use the path under the same lock, so they do not see one that is half copied.
    const std::scoped_lock guard(DbgLog_Lock());
    std::memcpy(g_DbgLog.LogFilePath.data(), path, length + 1);
    return true;
}

bool DbgLog_GetFilePath(char* buffer, int32_t size, int32_t* pErr) noexcept
{
    if (buffer == nullptr || size <= 0)
        return Refuse(pErr);
    const std::scoped_lock guard(DbgLog_Lock());
    const std::string_view path = g_DbgLog.LogFilePath.data();
    // One byte is kept for the zero. With "trace.txt" and a size of 5 the buffer gets "trac" and
    // the call is refused; a size of 10 is the smallest that succeeds.
    const size_t copied = path.copy(buffer, size - 1);
    buffer[copied] = '\0';
    return copied == path.size() || Refuse(pErr);
}

bool DbgLog_SetLogType(int32_t type, int32_t* pErr) noexcept
{
    // The check also makes the cast to uint8_t below lossless.
    if (type < RAVO_LOG_FILE || type > RAVO_LOG_VIEWER)
        return Refuse(pErr);
    g_DbgLog.LogType = static_cast<uint8_t>(type);
    // With the trace on, the search for the viewer starts here, ahead of the next text. With it
    // off, the first text starts the search.
    if (type == RAVO_LOG_VIEWER && DbgLog_IsOn())
        DbgLog_StartPipeConnect();
    SetError(pErr, RAVO_OK);
    return true;
}

bool DbgLog_SetLogLevel(int32_t level, int32_t* pErr) noexcept
{
    if (level < RAVO_LOG_LEVEL_OFF || level > RAVO_LOG_LEVEL_ALL)
        return Refuse(pErr);
    g_DbgLog.LogLevel = static_cast<uint8_t>(level);
    SetError(pErr, RAVO_OK);
    return true;
}

int32_t DbgLog_GetLogType() noexcept
{
    return g_DbgLog.LogType;
}

int32_t DbgLog_GetLogLevel() noexcept
{
    return g_DbgLog.LogLevel;
}

bool DbgLog_IsIncluded(std::string_view name) noexcept
{
    // Read without the lock, which is sound because the lists do not change once the library is
    // loaded.
    return IsListed(g_DbgLog.Include, name);
}

bool DbgLog_IsExcluded(std::string_view name) noexcept
{
    return IsListed(g_DbgLog.Exclude, name);
}

} // namespace ravo
