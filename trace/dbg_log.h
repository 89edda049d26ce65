// The call trace. Each call of the interface opens a record, adds its lines to it and closes it; exports do
// so through TracedCall. The level and the Include and Exclude lists decide whether the lines are written as
// they are made. If they are not, a call that failed may still be written whole when it ends.
//
// Nothing here throws, and everything may be called from any thread.
#pragma once

#include "trace/trace_format.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace ravo
{

struct DbgLogSettings
{
    std::atomic<uint8_t> LogType{1};    // one of the RAVO_LOG_ sinks; any other value writes nothing
    std::atomic<uint8_t> LogLevel{0};   // calls up to this level are traced; 0 is off
    std::atomic<uint8_t> ErrLogType{0}; // failed calls above LogLevel: 0 none, 2 all, else up to level 2

    std::array<char, 260> LogFilePath{}; // under the lock of the sinks

    // Lists of function names (see CIni), written only while the library is being loaded.
    std::array<char, 4096> Include{};
    std::array<char, 4096> Exclude{};
};

// Needs neither constructor nor destructor, so it is valid from before the load until after the exit.
extern constinit DbgLogSettings g_DbgLog;

inline bool DbgLog_IsOn() noexcept
{
    return g_DbgLog.LogLevel.load(std::memory_order_relaxed) != 0;
}

// ---- Life and settings

// Reads the configuration file, making it when it is missing. Safe in a static initialiser.
bool DbgLog_Create() noexcept;
// Switches the trace off and leaves the viewer. Safe while other threads trace, or after they were killed.
bool DbgLog_Destroy() noexcept;

// The full path of the library's INI file.
const char* DbgLog_GetCfgPath() noexcept;

// Each gives RAVO_ERR_ARGUMENT and changes nothing when it refuses. None touches the configuration file.
bool DbgLog_SetFilePath(const char* path, int32_t* pErr) noexcept;
bool DbgLog_GetFilePath(char* buffer, int32_t size, int32_t* pErr) noexcept;
bool DbgLog_SetLogType(int32_t type, int32_t* pErr) noexcept;
bool DbgLog_SetLogLevel(int32_t level, int32_t* pErr) noexcept;
int32_t DbgLog_GetLogType() noexcept;
int32_t DbgLog_GetLogLevel() noexcept;

bool DbgLog_IsIncluded(std::string_view name) noexcept;
bool DbgLog_IsExcluded(std::string_view name) noexcept;

// ---- The record of one call. It belongs to one thread, and a null record is ignored.

struct DbgLogCall;

// Null while the trace is off, or when memory is short. Keeps a copy of the name.
DbgLogCall* DbgLog_BeginCall(int level, const char* name) noexcept;

// The entry line, which gets its line end here; a parameter line, more of that line, and the exit line.
void DbgLog_Enter(DbgLogCall* call, const char* format, TraceArgs args = {}) noexcept;
void DbgLog_Param(DbgLogCall* call, const char* format, TraceArgs args = {}) noexcept;
void DbgLog_Append(DbgLogCall* call, const char* format, TraceArgs args = {}) noexcept;
void DbgLog_Exit(DbgLogCall* call, const char* format, TraceArgs args = {}) noexcept;

// Writes a failed call that was filtered out, if ErrLogType asks for it, and frees the record.
void DbgLog_EndCall(DbgLogCall* call, int32_t error) noexcept;

// Adds to the record's text, which ends at 1023 characters; writes that text unless the call is excluded.
void DbgLog_AppendToCall(DbgLogCall* call, std::string_view text) noexcept;
void DbgLog_FlushCall(const DbgLogCall* call) noexcept;

// A text that belongs to no call, written when `level` is from 1 to LogLevel.
void DbgLog_Printf(int level, const char* format, TraceArgs args = {}) noexcept;

} // namespace ravo
