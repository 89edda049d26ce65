// The threads of an application. While a fault lasts any call may fail, but none may report what is not so.
#pragma once

#include "tests/soak/machine.h"

#include <memory>

namespace ravo::test
{

class User
{
public:
    User(Machine& machine, uint32_t seed) : m_machine(machine), m_dice(seed) {}
    virtual ~User() = default;

    // One piece of work, on the user's own thread.
    virtual void Work() = 0;
    // When all is well again and the others rest: what was acknowledged has arrived, and new work succeeds.
    virtual void Check() = 0;

protected:
    Machine& m_machine;
    Dice m_dice;
};

// One for each axis, four for SDOs, four for channels, and a peer on the shared memory.
std::vector<std::unique_ptr<User>> MakeUsers(Machine& machine, Dice& dice);

} // namespace ravo::test
