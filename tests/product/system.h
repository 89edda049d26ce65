// What the tests of the shipped library need to know from the system.
#pragma once

#include <cstddef>

namespace ravo::test
{

void* OpenLibrary(const char* path);
void* FindFunction(void* library, const char* name);
void CloseLibrary(void* library);
bool IsLibraryLoaded(const char* path);

// Of this process.
size_t CountThreads();
size_t CountHandles();

} // namespace ravo::test
