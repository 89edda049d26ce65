// Slaves that answer anything. Noise would end every bring-up at its first frame, so the slaves are the
// simulator's own and the input says where they depart from the truth: in their EEPROM, in their answers to
// frames, and in their mailbox messages.
//
// An input is a few choices, whose meaning is the fuzzer's own, and then any number of lies. One without lies
// is an honest run: the seeds are networks that must come up.
#pragma once

#include "tests/sim/sim.h"

#include <array>

namespace ravo::test
{

struct Lie
{
    uint8_t kind;
    uint8_t target; // which slave, or which frames
    uint8_t skip;   // occasions that pass before it is told
    uint8_t times;
    uint16_t place;
    uint16_t value;
};

class Lies
{
public:
    using Choices = std::array<uint8_t, 8>;

    explicit Lies(sim::View input);

    const Choices& Chosen() const { return m_choices; }
    bool Empty() const { return m_lies.empty(); }

    // Adds the devices to the segment, with the lies in their EEPROMs.
    void Build(sim::Segment& segment, std::vector<sim::Device> devices) const;

    // From now on the slaves also lie in what they send.
    void Begin(sim::Segment& segment) const;

private:
    Choices m_choices{};
    std::vector<Lie> m_lies;
};

} // namespace ravo::test
