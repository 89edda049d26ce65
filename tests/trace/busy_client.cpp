// Exits while its threads are in the middle of traced calls.
#include <atomic>
#include <cstdio>
#include <ravoswecatengine.h>
#include <thread>

// The library cannot join its connect thread while the process exits.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()
{
    return "report_thread_leaks=0:atexit_sleep_ms=50";
}

namespace
{

std::atomic<int> g_calls;

void CallForEver()
{
    for (;; ++g_calls)
        ecDlog_GetLogLevel();
}

} // namespace

int main()
{
    std::printf("type %d, level %d\n", ecDlog_GetLogType(), ecDlog_GetLogLevel());
    for (int i = 0; i < 3; ++i)
        std::thread(CallForEver).detach();
    while (g_calls < 30)
        std::this_thread::yield();
}
