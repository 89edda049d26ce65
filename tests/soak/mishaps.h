// What goes wrong in a factory. Frames are harmed only as hardware allows: a bit error on the cable fails the
// checksum and so loses the frame, and what an adapter hands over damaged is damaged in a header.
#pragma once

#include "tests/soak/machine.h"

namespace ravo::test
{

struct Mishap
{
    std::string name;
    std::function<void()> end;
};

// Lets something happen, chosen by the dice.
Mishap BeginMishap(Machine& machine, Dice& dice);

} // namespace ravo::test
