#include "bench/samples.h"

#include <algorithm>

namespace ravo::bench
{
namespace
{

double PercentileMicros(std::vector<Nanos> values, size_t percent)
{
    std::sort(values.begin(), values.end());
    return std::chrono::duration<double, std::micro>(values.at(values.size() * percent / 100)).count();
}

} // namespace

void Samples::AddTurn(std::span<const Beat> beats, Nanos cpu, Nanos elapsed)
{
    for (size_t i = 1; i < beats.size(); ++i)
    {
        m_lengths.push_back(beats[i].done - beats[i].woke);
        m_periodErrors.push_back(std::chrono::abs(beats[i].sent - beats[i - 1].sent - kPeriod));
        m_periods += (beats[i].due - beats[i - 1].due) / kPeriod;
    }
    m_cpu += cpu;
    m_elapsed += elapsed;
}

double Samples::MedianMicros() const
{
    return PercentileMicros(m_lengths, 50);
}

double Samples::PeriodErrorMicros() const
{
    return PercentileMicros(m_periodErrors, 99);
}

double Samples::PercentOfPeriodsRun() const
{
    return 100.0 * m_lengths.size() / m_periods;
}

double Samples::PercentOfOneCpu() const
{
    return 100.0 * m_cpu / m_elapsed;
}

} // namespace ravo::bench
