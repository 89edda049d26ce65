// What a fuzzer checks beyond the sanitizers.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ravo::test
{

// Ends the run as a crash would, so that the input is kept.
inline void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "It does not hold that %s.\n", what);
    std::abort();
}

} // namespace ravo::test
