// The time of one call of the cheapest exports, taken by Google Benchmark on a running network.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace ravo::bench
{

// Nanoseconds by the export's name: the median of `rounds` runs of each, in random order.
std::map<std::string, double> TimeGetters(size_t rounds, std::chrono::duration<double> run);

} // namespace ravo::bench
