// What is seen of a loop that wakes every millisecond, gathered over any number of turns.
#pragma once

#include <chrono>
#include <span>
#include <vector>

namespace ravo::bench
{

using Nanos = std::chrono::nanoseconds;

inline constexpr Nanos kPeriod = std::chrono::milliseconds(1);

// One round of a loop, on the monotonic clock.
struct Beat
{
    Nanos due;
    Nanos woke;
    Nanos sent; // its first frame
    Nanos done;
};

class Samples
{
public:
    // A run of consecutive beats, with the processor time that the whole process took in `elapsed`.
    void AddTurn(std::span<const Beat> beats, Nanos cpu, Nanos elapsed);

    // From waking to going back to sleep.
    double MedianMicros() const;

    // How far the time from one beat's frame to the next one's is from the period; the 99th percentile.
    double PeriodErrorMicros() const;

    double PercentOfPeriodsRun() const;
    double PercentOfOneCpu() const;

private:
    std::vector<Nanos> m_lengths;
    std::vector<Nanos> m_periodErrors;
    int64_t m_periods = 0;
    Nanos m_cpu{};
    Nanos m_elapsed{};
};

} // namespace ravo::bench
