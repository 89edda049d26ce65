/*
 * Answers the library questions through the module functions, counts threads from a system
 * snapshot and counts handles by probing their values.
 */
#include "tests/product/system.h"

#include <windows.h>

#include <tlhelp32.h>

namespace ravo::test
{

void* OpenLibrary(const char* path)
{
    return LoadLibraryA(path);
}

void* FindFunction(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

bool IsLibraryLoaded(const char* path)
{
    // Unlike LoadLibrary, this adds no reference, so there is nothing to release.
    return GetModuleHandleA(path) != nullptr;
}

size_t CountThreads()
{
    size_t count = 0;
    const HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    // Thread32First fails unless the size is set beforehand.
    thread.dwSize = sizeof thread;
    // A thread snapshot covers the whole system whatever process is asked for, so the owner is
    // compared.
    for (BOOL more = Thread32First(threads, &thread); more; more = Thread32Next(threads, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(threads);
    return count;
}

// Wine does not count handles, so the low values, which are handed out first, are tried one by one.
size_t CountHandles()
{
    size_t count = 0;
    DWORD flags = 0;
    // Handle values are multiples of four, which makes 256 candidates.
    for (uintptr_t value = 4; value <= 1024; value += 4)
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    return count;
}

} // namespace ravo::test
