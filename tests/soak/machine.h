// The machine that the soak runs: its slaves, and what its users and its faults know of each other.
#pragma once

#include "tests/support/engine_fixture.h"

#include <atomic>
#include <random>

namespace ravo::test
{

// Positions: the demo segment, and then a module whose small mailbox splits a string into segments.
constexpr uint16_t kNibbleModule = 2;
constexpr uint16_t kByteModule = 3;
constexpr uint16_t kAnalogModule = 4;
constexpr uint16_t kFirstDrive = 5;
constexpr uint16_t kDrives = 2;
constexpr uint16_t kStringModule = 7;

// Every slave with a mailbox has these.
constexpr uint16_t kNumberObject = 0x2100;
constexpr uint16_t kStringObject = 0x2200;

constexpr int32_t kWorkSpeed = 200'000;
constexpr int32_t kLargestStep =
    210; // a cycle at that speed, and a little for fitting a move to whole cycles

struct Machine
{
    sim::Segment& segment;
    sim::Adapter& adapter;
    std::atomic<unsigned> powerLosses = 0; // each puts a slave's objects back to their defaults
    std::atomic<bool> peerOwnsOutputs = false;
};

// The same numbers from every standard library.
class Dice
{
public:
    explicit Dice(uint32_t seed) : m_engine(seed) {}

    uint32_t Any() { return m_engine(); }
    int32_t From(int32_t low, int32_t high) { return low + static_cast<int32_t>(Any() % (high - low + 1)); }
    bool OneIn(int32_t count) { return From(1, count) == 1; }

    // Short times as often as long ones.
    std::chrono::microseconds UpTo(std::chrono::microseconds longest)
    {
        const auto limit = static_cast<int32_t>(longest.count() >> From(0, 8));
        return std::chrono::microseconds(From(1, limit + 1));
    }

private:
    std::mt19937 m_engine;
};

} // namespace ravo::test
