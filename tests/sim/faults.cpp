/*
 * Builds each fault from up to two functions, one that alters the frame's fate and one that alters
 * the answer's bytes. ArmedFault picks the frames: Strike decides and remembers, and Finish then
 * edits the answer of that same frame, so the two must be called in this order. Random choices
 * come from a generator of its own, so equal seeds and frames repeat a run.
 */
#include "tests/sim/faults.h"

namespace sim
{

Fault LoseRequest()
{
    return {.onRequest = [](Fate& fate, std::mt19937&)
            {
                fate.slavesReached = 0;
                fate.answered = false;
            }};
}

Fault LoseAnswer()
{
    return {.onRequest = [](Fate& fate, std::mt19937&) { fate.answered = false; }};
}

Fault BreakChecksum()
{
    return {.onRequest = [](Fate& fate, std::mt19937& random)
            {
                // The + 1 makes the range inclusive: with 3 slaves, 0 to 3 of them act.
                fate.slavesReached = random() % (fate.slavesReached + 1);
                fate.answered = false;
            }};
}

Fault Delay(Nanos delay)
{
    // Added, not set, so that several delays on one frame sum up.
    return {.onRequest = [=](Fate& fate, std::mt19937&) { fate.delay += delay; }};
}

Fault Duplicate(Nanos secondAfter)
{
    return {.onRequest = [=](Fate& fate, std::mt19937&) { fate.copies.push_back(secondAfter); }};
}

Fault Truncate(size_t size)
{
    return Rewrite([=](Bytes& answer) { answer.resize(std::min(size, answer.size())); });
}

Fault Corrupt(size_t offset, uint8_t flippedBits)
{
    return Rewrite([=](Bytes& answer)
                   { Put<uint8_t>(answer, offset, Get<uint8_t>(answer, offset) ^ flippedBits); });
}

Fault CorruptAnywhere()
{
    return {.onAnswer = [](Bytes& answer, std::mt19937& random)
            {
                // Lies between 1 and 255, never 0, so the chosen byte does change.
                const uint8_t flippedBits = 1 + random() % UINT8_MAX;
                if (!answer.empty())
                    answer[random() % answer.size()] ^= flippedBits;
            }};
}

Fault Rewrite(std::function<void(Bytes& answer)> edit)
{
    return {.onAnswer = [edit = std::move(edit)](Bytes& answer, std::mt19937&) { edit(answer); }};
}

ArmedFault::ArmedFault(Fault fault, Trigger trigger)
    : m_fault(std::move(fault)), m_trigger(std::move(trigger)), m_random(m_trigger.seed)
{
}

// A frame counts against skip only if it passes the filter, and a number is drawn only after the
// skipping. A chance of 1.0 gives a threshold of 2^32, above every draw, so it hits each time.
bool ArmedFault::Strike(const Frame& request, Fate& fate)
{
    m_struck = false;
    if (m_trigger.count == 0 || (m_trigger.when && !m_trigger.when(request)))
        return false;
    if (m_trigger.skip > 0)
    {
        --m_trigger.skip;
        return false;
    }
    // Not a standard distribution, whose results may differ between libraries.
    if (static_cast<double>(m_random()) >= m_trigger.chance * (std::mt19937::max() + 1.0))
        return false;

    // A frame that chance spares does not use up the count.
    --m_trigger.count;
    m_struck = true;
    if (m_fault.onRequest)
        m_fault.onRequest(fate, m_random);
    return true;
}

void ArmedFault::Finish(Bytes& answer)
{
    if (m_struck && m_fault.onAnswer)
        m_fault.onAnswer(answer, m_random);
}

} // namespace sim
