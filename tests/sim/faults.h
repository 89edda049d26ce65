// What can happen to a frame, and to which frames. See Segment::Inject.
#pragma once

#include "tests/sim/frame.h"

#include <random>

namespace sim
{

// The fate of one frame, which faults alter.
struct Fate
{
    size_t slavesReached = 0;
    bool answered = true;
    Nanos delay{};
    std::vector<Nanos> copies{}; // how much later further copies of the answer come
};

struct Fault
{
    std::function<void(Fate&, std::mt19937&)> onRequest{};
    std::function<void(Bytes&, std::mt19937&)> onAnswer{};
};

// No slave sees the frame.
Fault LoseRequest();
// The slaves act on it, but nothing comes back.
Fault LoseAnswer();
// A bit error on the cable, as hardware treats it: the slaves before a random place act on the frame, and
// the others and the adapter discard it for its checksum.
Fault BreakChecksum();
Fault Delay(Nanos delay);
// The answer comes twice.
Fault Duplicate(Nanos secondAfter = {});

// These change the answer and yet deliver it. Offsets count from the Ethernet header.
Fault Truncate(size_t size);
Fault Corrupt(size_t offset, uint8_t flippedBits = 0xFF);
Fault CorruptAnywhere();
Fault Rewrite(std::function<void(Bytes& answer)> edit);

constexpr size_t kAlways = SIZE_MAX;

// Of the frames that pass the filter, leaves `skip` alone, then hits each with the given chance until it
// has hit `count`. The default is the next frame; {.count = kAlways, .chance = 0.01} is a bad cable.
struct Trigger
{
    FrameFilter when{};
    size_t skip = 0;
    size_t count = 1;
    double chance = 1.0;
    uint32_t seed = 1;
};

// A fault that waits for its frames.
class ArmedFault
{
public:
    ArmedFault(Fault fault, Trigger trigger);

    bool Strike(const Frame& request, Fate& fate);
    void Finish(Bytes& answer);

private:
    Fault m_fault;
    Trigger m_trigger;
    std::mt19937 m_random;
    bool m_struck = false;
};

} // namespace sim
