#pragma once

#include <pthread.h>

namespace ravo::platform
{

enum class MutexScope
{
    Process,
    System // shared between processes, and robust
};

// Sets up a re-entrant mutex whose holder inherits the priority of a waiter.
inline bool SetUpMutex(pthread_mutex_t* mutex, MutexScope scope) noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (scope == MutexScope::System)
    {
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    }
    int error = pthread_mutex_init(mutex, &attributes);
    if (error != 0)
    {
        // A kernel without priority inheritance must still give mutual exclusion.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        error = pthread_mutex_init(mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
    return error == 0;
}

} // namespace ravo::platform
