/*
 * Answers the library questions through the dynamic loader and counts threads and descriptors as
 * entries under /proc/self.
 */
#include "tests/product/system.h"

#include <dlfcn.h>
#include <filesystem>

namespace ravo::test
{
namespace
{

size_t CountEntries(const char* directory)
{
    return std::distance(std::filesystem::directory_iterator(directory), {});
}

} // namespace

void* OpenLibrary(const char* path)
{
    return dlopen(path, RTLD_NOW);
}

void* FindFunction(void* library, const char* name)
{
    return dlsym(library, name);
}

void CloseLibrary(void* library)
{
    dlclose(library);
}

bool IsLibraryLoaded(const char* path)
{
    // RTLD_NOLOAD finds the library only if it is already loaded, but still adds a reference,
    // which dlclose must give back.
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    return library != nullptr && dlclose(library) == 0;
}

size_t CountThreads()
{
    return CountEntries("/proc/self/task");
}

size_t CountHandles()
{
    return CountEntries("/proc/self/fd");
}

} // namespace ravo::test
