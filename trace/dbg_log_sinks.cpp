#include "trace/dbg_log_sinks.h"

#include "platform/debug_output.h"
#include "platform/immortal.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/viewer_pipe.h"
#include "ravoswecatengine.h"
#include "trace/dbg_log.h"
#include "trace/file_path.h"
#include "trace/timing.h"

#include <cstdio>

namespace ravo
{
namespace
{

using namespace std::chrono_literals;

constexpr size_t kMaxTitleLength = 79;
constexpr size_t kMaxExtensionLength = 19;

constexpr const char* kViewerPipeName = "RavoECAT_LogViewer";
constexpr auto kViewerTimeout = 1s;
constexpr auto kConnectInterval = 10ms;
constexpr uint32_t kConnectStopTimeoutMs = 100;

constinit std::atomic<bool> g_PipeThreadRunning{false};
constinit std::atomic<bool> g_PipeThreadStop{false};

struct Viewer
{
    // The connect thread has the pipe to itself until it sets `connected`; from then on the sinks' lock
    // guards it. So no caller ever waits for a try to connect.
    platform::ViewerPipe pipe;
    std::atomic<bool> connected{false};

    // Starting and joining take the loader's lock, whose holder may be tracing. This one is therefore only
    // ever tried, and the sinks' lock is not held meanwhile.
    platform::Mutex threadLock;
    platform::Thread thread;
};

Viewer& TheViewer()
{
    static Immortal<Viewer> viewer;
    return *viewer;
}

void DbgLog_PipeConnectThread()
{
    Viewer& viewer = TheViewer();
    bool found = viewer.pipe.Connect(kViewerPipeName);
    while (!found && !g_PipeThreadStop)
    {
        platform::SleepFor(kConnectInterval);
        found = viewer.pipe.Connect(kViewerPipeName);
    }

    // Both at once, so that a writer who loses this connection can start the next search.
    const std::scoped_lock guard(DbgLog_Lock());
    viewer.connected = found;
    g_PipeThreadRunning = false;
}

// False when no viewer is connected.
bool SendToViewer(const char* text)
{
    Viewer& viewer = TheViewer();
    const std::scoped_lock guard(DbgLog_Lock());
    if (!viewer.connected)
        return false;
    viewer.connected = viewer.pipe.Exchange(text, kViewerTimeout);
    return true;
}

} // namespace

platform::Mutex& DbgLog_Lock() noexcept
{
    static Immortal<platform::Mutex> lock;
    return *lock;
}

void DbgLog_Write(const char* text) noexcept
{
    const int32_t sink = DbgLog_GetLogType();
    if (sink == RAVO_LOG_FILE)
        DbgLog_WriteFile(text);
    else if (sink == RAVO_LOG_DEBUGGER)
        DbgLog_WriteDebugString(text);
    else if (sink == RAVO_LOG_VIEWER)
        DbgLog_WritePipe(text);
}

void DbgLog_WriteFile(const char* text) noexcept
try
{
    const std::scoped_lock guard(DbgLog_Lock());
    const std::string_view pattern = g_DbgLog.LogFilePath.data();
    const PathPiece directory = GetDirPart(pattern);
    const PathPiece title = GetFileTitlePart(pattern, kMaxTitleLength);
    if (!directory || !title)
        return;

    const platform::LocalTime today = platform::ToLocalTime();
    TraceLine date;
    date.Add("_%02d%02d%02d.", {today.year % 100, today.month, today.day});
    std::string path(*directory);
    path.append("\\")
        .append(*title)
        .append(date.Text())
        .append(GetFileExtPart(pattern, kMaxExtensionLength).value_or(""));

    // Opened for each text, so that the trace is complete after a crash and the file can be taken away.
    MakeDirPath(*directory);
    if (std::FILE* file = std::fopen(platform::ToNativePath(path).c_str(), "a"))
    {
        std::fputs(text, file);
        std::fclose(file);
    }
}
catch (const std::bad_alloc&)
{
    // The text is lost, as with a file that cannot be opened.
}

void DbgLog_WriteDebugString(const char* text) noexcept
{
    const std::scoped_lock guard(DbgLog_Lock());
    platform::WriteDebugOutput(text);
}

void DbgLog_WritePipe(const char* text) noexcept
{
    if (SendToViewer(text))
        DbgLog_JoinPipeThread();
    else
        DbgLog_StartPipeConnect();
}

void DbgLog_StartPipeConnect() noexcept
{
    Viewer& viewer = TheViewer();
    const std::unique_lock guard(viewer.threadLock, std::try_to_lock);
    if (!guard || g_PipeThreadRunning || viewer.connected)
        return;
    viewer.thread.Join();
    g_PipeThreadStop = false;
    g_PipeThreadRunning = true;
    if (!viewer.thread.Start("ravo-viewer", DbgLog_PipeConnectThread))
        g_PipeThreadRunning = false;
}

void DbgLog_JoinPipeThread() noexcept
{
    Viewer& viewer = TheViewer();
    const std::unique_lock guard(viewer.threadLock, std::try_to_lock);
    if (guard && !g_PipeThreadRunning)
        viewer.thread.Join();
}

void DbgLog_ClosePipe() noexcept
{
    g_PipeThreadStop = true;
    if (g_PipeThreadRunning)
    {
        const uint32_t start = GetTimeMs();
        while (g_PipeThreadRunning && !IsTimeoutMs(start, kConnectStopTimeoutMs))
            platform::SleepFor(1ms);
    }

    // Someone else can be in here, alive or killed, only when the process exits; that closes the pipe anyway.
    Viewer& viewer = TheViewer();
    const std::unique_lock threadGuard(viewer.threadLock, std::try_to_lock);
    const std::unique_lock sinkGuard(DbgLog_Lock(), std::try_to_lock);
    if (!threadGuard || !sinkGuard || g_PipeThreadRunning)
        return;
    viewer.connected = false;
    viewer.pipe.Close();
}

} // namespace ravo
