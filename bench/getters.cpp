#include "bench/getters.h"

#include "bench/network.h"
#include "ravoswecatengine.h"

#include <array>
#include <benchmark/benchmark.h>

namespace ravo::bench
{
namespace
{

template <auto Export, auto... Args>
void Call(benchmark::State& state)
{
    int32_t error = RAVO_OK;
    for ([[maybe_unused]] const auto iteration : state)
        Export(Args..., &error);
    if (error != RAVO_OK)
        state.SkipWithError("the call was refused");
}

struct Medians : benchmark::BenchmarkReporter
{
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.aggregate_name == "median")
                nanos[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    std::map<std::string, double> nanos;
};

} // namespace

std::map<std::string, double> TimeGetters(size_t rounds, std::chrono::duration<double> run)
{
    std::string program = "measure";
    std::string interleave = "--benchmark_enable_random_interleaving";
    std::array arguments{program.data(), interleave.data()};
    int count = arguments.size();
    benchmark::Initialize(&count, arguments.data());

    const auto add = [&](const char* name, void (*calls)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, calls)
            ->Repetitions(static_cast<int>(rounds))
            ->MinTime(run.count());
    };
    add("ecGn_IsDevLoaded", Call<ecGn_IsDevLoaded, 0>);
    add("ecdiGetOne", Call<ecdiGetOne, kNet, 0>);
    add("ecmSxSt_GetCount", Call<ecmSxSt_GetCount, kNet, 0, RAVO_COUNTER_ACTUAL>);

    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);
    return medians.nanos;
}

} // namespace ravo::bench
