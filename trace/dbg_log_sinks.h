// Where the trace goes: a file per day, the debugger output, or a log-viewer program. A text that a sink
// cannot take is lost, and nobody is told. Texts of different threads never mix.
#pragma once

#include "platform/sync.h"

namespace ravo
{

// Guards the sinks and LogFilePath. It is held across file I/O and the wait for the viewer.
platform::Mutex& DbgLog_Lock() noexcept;

// To the sink that LogType names.
void DbgLog_Write(const char* text) noexcept;

// d:\logs\trace.txt as LogFilePath appends to d:\logs\trace_201020.txt on 20 October 2020.
void DbgLog_WriteFile(const char* text) noexcept;
void DbgLog_WriteDebugString(const char* text) noexcept;

// Waits at most a second for the viewer. Without a viewer it starts the search for one and drops the text.
void DbgLog_WritePipe(const char* text) noexcept;

// Starts a thread that looks for the viewer every 10 ms, unless one runs or the viewer is connected.
void DbgLog_StartPipeConnect() noexcept;

// Lets go of that thread if it has ended; until then it keeps the library loaded. Never while the library is
// being loaded or unloaded: Windows lets no thread end meanwhile.
void DbgLog_JoinPipeThread() noexcept;

// Ends the search and the connection. Waits at most 100 ms and for no lock, so it may run at process exit.
void DbgLog_ClosePipe() noexcept;

} // namespace ravo
