// The floors: the least that a program could do in the place of the library's cycle and of its mirror.
#pragma once

#include "bench/samples.h"

namespace ravo::bench
{

// Sends the frames of the library's last cycle and waits for their answers. The library stands still
// meanwhile, and nothing may call it.
void RunBareCycle(size_t beats, Samples& samples);

// Copies as many bytes as a network block has.
void RunWholeCopy(size_t beats, Samples& samples);

} // namespace ravo::bench
