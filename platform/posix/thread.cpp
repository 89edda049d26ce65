#include "platform/thread.h"

#include <algorithm>
#include <climits>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>
#include <sys/prctl.h>
#include <utility>

namespace ravo::platform
{
namespace
{

// Both lie below the kernel's interrupt threads (50), which must run for a frame to come back.
constexpr int kHighPriority = 40;
constexpr int kTimeCriticalPriority = 49;

void TakePriority(Priority priority)
{
    // Set for Normal too: a thread would otherwise inherit the scheduling of a real-time application.
    sched_param parameters{};
    if (priority != Priority::Normal)
    {
        parameters.sched_priority = priority == Priority::High ? kHighPriority : kTimeCriticalPriority;
        prctl(PR_SET_TIMERSLACK, 1UL); // wake on time even where real-time scheduling is refused
    }
    pthread_setschedparam(pthread_self(), priority == Priority::Normal ? SCHED_OTHER : SCHED_FIFO,
                          &parameters);
}

// One more reference to the shared library that holds this code; null when it is part of a program.
void* HoldLibrary()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&HoldLibrary), &self) == 0)
        return nullptr;
    return dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

} // namespace

struct Thread::Native
{
    const char* name;
    std::function<void()> body;
    Priority priority;
    pthread_t handle{};
    void* library = nullptr;

    static void* Run(void* self)
    {
        auto& thread = *static_cast<Native*>(self);
        pthread_setname_np(pthread_self(), thread.name);
        TakePriority(thread.priority);
        thread.body();
        return nullptr;
    }
};

bool Thread::Start(const char* name, std::function<void()> body, Priority priority, size_t stackSize) noexcept
{
    if (IsStarted())
        return false;
    std::unique_ptr<Native> native(new (std::nothrow) Native{name, std::move(body), priority});
    if (!native)
        return false;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
    const int error = pthread_create(&native->handle, &attributes, Native::Run, native.get());
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return false;

    native->library = HoldLibrary();
    m_native = native.release();
    return true;
}

void Thread::Join() noexcept
{
    if (!IsStarted())
        return;
    pthread_join(m_native->handle, nullptr);
    const std::unique_ptr<Native> native(std::exchange(m_native, nullptr));
    if (native->library != nullptr)
        dlclose(native->library);
}

} // namespace ravo::platform
