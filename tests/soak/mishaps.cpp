/*
 * Picks a fault by the dice, starts it at once and returns a Mishap whose end takes it back. The
 * frame faults go through HarmFrames, which decides which frames suffer and how often; the rest
 * act on one slave. The closures hold references into the machine, which must therefore outlive
 * them.
 */
#include "tests/soak/mishaps.h"

namespace ravo::test
{
namespace
{

// A lost cycle frame stalls the cycle for a second, in which little else is tried; so the frames of the
// services are often the only ones that suffer.
Mishap HarmFrames(Machine& machine, Dice& dice, const std::string& name, sim::Fault fault)
{
    // The chance runs from 0.001 to 0.3, and its seed comes from the dice, so that a repeated run
    // draws the same.
    sim::Trigger trigger{.count = sim::kAlways, .chance = dice.From(1, 300) / 1000.0, .seed = dice.Any()};
    // Half of these faults spare process data. Of the other half, one in two strikes a single time
    // and the rest go on until the end.
    const bool servicesOnly = dice.OneIn(2);
    if (servicesOnly)
        trigger.when = [](const sim::Frame& frame) { return !sim::IsProcessData(frame); };
    else if (dice.OneIn(2))
        trigger.count = 1;
    machine.segment.Inject(std::move(fault), trigger);
    return {name + (servicesOnly ? " of services" : ""), [&] { machine.segment.ClearFaults(); }};
}

Mishap LoseFrames(Machine& machine, Dice& dice)
{
    const std::array faults{sim::LoseRequest(), sim::LoseAnswer(), sim::BreakChecksum()};
    return HarmFrames(machine, dice, "lost frames", faults[dice.From(0, 2)]);
}

Mishap DelayFrames(Machine& machine, Dice& dice)
{
    const auto delay = dice.UpTo(150ms);
    return HarmFrames(machine, dice, std::to_string(delay.count()) + " us late frames", sim::Delay(delay));
}

Mishap DoubleFrames(Machine& machine, Dice& dice)
{
    const auto gap = dice.UpTo(100us);
    return HarmFrames(machine, dice, "doubled frames", sim::Duplicate(gap));
}

Mishap CorruptFrames(Machine& machine, Dice& dice)
{
    // The Ethernet type, the frame's length, and the first datagram's command, register and length.
    constexpr std::array<size_t, 7> kHeaderBytes{12, 13, 14, 16, 20, 21, 22};
    constexpr int32_t kShortestFrame = 29;
    if (dice.OneIn(3))
        return HarmFrames(machine, dice, "cut frames", sim::Truncate(dice.From(1, kShortestFrame - 1)));
    const size_t place = kHeaderBytes[dice.From(0, kHeaderBytes.size() - 1)];
    return HarmFrames(machine, dice, "corrupt frames", sim::Corrupt(place, dice.From(1, UINT8_MAX)));
}

Mishap PullCable(Machine& machine, Dice& dice)
{
    const int32_t position = dice.From(1, kStringModule);
    sim::Slave& slave = machine.segment[position];
    slave.Unplug();
    return {"cable out of slave " + std::to_string(position), [&] { slave.Plug(); }};
}

// A motor without power is turned by its load.
Mishap CutPower(Machine& machine, Dice& dice)
{
    const int32_t position = dice.From(1, kStringModule);
    sim::Slave& slave = machine.segment[position];
    // Counted before the power goes, so that a user who finds a value lost also finds the count
    // changed. The second count, before the power returns, catches work that began while the slave
    // was off.
    ++machine.powerLosses;
    slave.PowerOff();
    if (position >= kFirstDrive && position < kFirstDrive + kDrives)
        slave.Drive().SetPosition(slave.Drive().Position() + dice.From(-100'000, 100'000));
    return {"no power for slave " + std::to_string(position), [&]
            {
                ++machine.powerLosses;
                slave.PowerOn();
            }};
}

Mishap DropOut(Machine& machine, Dice& dice)
{
    const int32_t position = dice.From(kNibbleModule, kStringModule);
    if (sim::Slave& slave = machine.segment[position]; slave.State() == sim::kOp)
        slave.DropTo(sim::kSafeOp);
    // There is nothing to undo here: the network has to bring the slave back to OP by itself.
    return {"slave " + std::to_string(position) + " leaves OP", [] {}};
}

Mishap SlowMailbox(Machine& machine, Dice& dice)
{
    sim::Mailbox& mailbox = machine.segment[kStringModule].Mailbox();
    // 750 ms is longer than the 700 ms that the slave services allow an SDO, so such a request
    // runs out of time.
    mailbox.SetDelay(dice.OneIn(2) ? 750ms : dice.UpTo(100ms));
    mailbox.Post(sim::Emergency(0x4210));
    return {"a slow mailbox", [&] { mailbox.SetDelay({}); }};
}

} // namespace

Mishap BeginMishap(Machine& machine, Dice& dice)
{
    // A name listed twice comes up twice as often: LoseFrames and CutPower have two chances in
    // ten, the others one.
    constexpr std::array kMishaps{LoseFrames, LoseFrames, DelayFrames, DoubleFrames, CorruptFrames,
                                  PullCable,  CutPower,   CutPower,    DropOut,      SlowMailbox};
    return kMishaps[dice.From(0, kMishaps.size() - 1)](machine, dice);
}

} // namespace ravo::test
