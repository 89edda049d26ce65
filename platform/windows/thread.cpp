/*
 * Runs a function on a new thread that holds a reference to this module, so that its code stays
 * loaded until Join. Start creates the thread suspended, completes the shared Native and only then
 * lets it run. Join waits for the end, frees Native and gives the reference back.
 */
#include "platform/thread.h"

#include "platform/windows/handle.h"

#include <process.h>
#include <utility>

namespace ravo::platform
{
namespace
{

int SystemPriority(Priority priority)
{
    if (priority == Priority::Normal)
        return THREAD_PRIORITY_NORMAL;
    return priority == Priority::High ? THREAD_PRIORITY_HIGHEST : THREAD_PRIORITY_TIME_CRITICAL;
}

// One more reference to the module that holds this code.
HMODULE HoldLibrary()
{
    HMODULE library = nullptr;
    // Any address inside the module identifies it, and without further flags the call raises its
    // reference count.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(&HoldLibrary),
                       &library);
    return library;
}

} // namespace

struct Thread::Native
{
    std::function<void()> body;
    Handle handle{};
    HMODULE library = nullptr;

    static unsigned __stdcall Run(void* self)
    {
        static_cast<Native*>(self)->body();
        return 0;
    }
};

// Never waits for the new thread: while the library is being loaded, Windows does not let it begin.
bool Thread::Start(const char* /*name*/, std::function<void()> body, Priority priority,
                   size_t stackSize) noexcept
{
    if (IsStarted())
        return false;
    std::unique_ptr<Native> native(new (std::nothrow) Native{std::move(body)});
    if (!native)
        return false;

    // Suspended, so that the body cannot run before the priority and m_native are set. If creation
    // fails, `native` is still freed here.
    native->handle.reset(reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, static_cast<unsigned>(stackSize), Native::Run, native.get(), CREATE_SUSPENDED, nullptr)));
    if (!native->handle)
        return false;

    native->library = HoldLibrary();
    SetThreadPriority(native->handle.get(), SystemPriority(priority));
    // From here on the running thread uses Native too, and Join takes the ownership back.
    m_native = native.release();
    ResumeThread(m_native->handle.get());
    return true;
}

void Thread::Join() noexcept
{
    if (!IsStarted())
        return;
    // Must come before Native is freed, since the thread runs the body stored in it. Called from
    // that body, this would wait for itself forever.
    WaitForSingleObject(m_native->handle.get(), INFINITE);
    const std::unique_ptr<Native> native(std::exchange(m_native, nullptr));
    if (native->library != nullptr)
        FreeLibrary(native->library);
}

} // namespace ravo::platform
