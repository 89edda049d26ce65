// Takes the figures of one scene, inside scripts/with-segment, and prints each as "== name value".
//
//     measure SCENE ROUNDS BEATS
//
// In each round the library and its floor get a turn of so many beats of 1 ms, so that both see the same
// moods of the machine.
#include "bench/floor.h"
#include "bench/getters.h"
#include "bench/network.h"
#include "bench/probe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <thread>

using namespace ravo::bench;

namespace
{

struct Plan
{
    size_t rounds;
    size_t beats;

    Nanos Turn() const { return beats * kPeriod; }
    Nanos AllTurns() const { return rounds * Turn(); }
};

void Report(const std::string& name, double value)
{
    std::printf("== %s %f\n", name.c_str(), value);
}

void Report(const std::string& name, const Samples& cycles)
{
    Report(name + ".median", cycles.MedianMicros());
    Report(name + ".error", cycles.PeriodErrorMicros());
    Report(name + ".run", cycles.PercentOfPeriodsRun());
    Report(name + ".cpu", cycles.PercentOfOneCpu());
}

void ReportPriority()
{
    sched_param parameters{};
    g_cycle.Borrow([&] { sched_getparam(0, &parameters); });
    Report("priority", parameters.sched_priority);
}

double ResidentMegabytes()
{
    std::ifstream sums("/proc/self/smaps_rollup");
    for (std::string word; sums >> word;)
    {
        if (double kibibytes = 0; word == "Rss:" && sums >> kibibytes)
            return kibibytes * 1024 / 1e6;
    }
    throw std::runtime_error("the resident size is not known");
}

void MeasureCycle(const Plan& plan)
{
    const Network network;
    Samples floor;
    Samples library;
    Samples called;
    for (size_t round = 0; round < plan.rounds; ++round)
    {
        RunBareCycle(plan.beats, floor);
        g_cycle.Watch(plan.beats, library);
        WithCallers([&] { g_cycle.Watch(plan.beats, called); });
    }
    Report("floor", floor);
    Report("library", library);
    Report("called", called);
    Report("sdos.read", g_sdosRead);
    Report("sdos.failed", g_sdosFailed);
    ReportPriority();
}

void MeasureAxes(const Plan& plan)
{
    Network network;
    network.StartAxes();
    Samples floor;
    Samples library;
    for (size_t round = 0; round < plan.rounds; ++round)
    {
        RunBareCycle(plan.beats, floor);
        g_cycle.Watch(plan.beats, library);
    }
    network.RequireAxesMoving();
    Report("floor", floor);
    Report("library", library);
}

void MeasureMirror(const Plan& plan)
{
    const Network network;
    Samples floor;
    Samples library;
    for (size_t round = 0; round < plan.rounds; ++round)
    {
        RunWholeCopy(plan.beats, floor);
        g_mirror.Watch(plan.beats, library);
    }
    Report("floor", floor.MedianMicros());
    Report("library", library.MedianMicros());
}

// A simulator that is stopped answers nothing.
void MeasureCable(const Plan& plan)
{
    const auto percentOfOneCpu = [&]
    {
        const Nanos start = Now();
        const Nanos startCpu = Now(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(plan.AllTurns());
        return 100.0 * (Now(CLOCK_PROCESS_CPUTIME_ID) - startCpu) / (Now() - start);
    };
    const char* simulator = std::getenv("ECAT_SIM_PID");
    const pid_t process = std::stoi(simulator != nullptr ? simulator : "");

    const Network network;
    Report("connected", percentOfOneCpu());
    kill(process, SIGSTOP);
    Report("pulled", percentOfOneCpu());
    kill(process, SIGCONT);
}

void MeasureBringUp(const Plan&)
{
    const Network network;
    Report("frames", static_cast<double>(FramesSent()) / network.Slaves());
}

void MeasureGetters(const Plan& plan)
{
    const Network network;
    for (const auto& [name, nanos] : TimeGetters(plan.rounds, plan.Turn() / 10))
        Report(name, nanos);
}

void MeasureMemory(const Plan& plan)
{
    Network network;
    network.StartAxes();
    WithCallers(
        [&]
        {
            // First every thread gets its stack, and the code that measures is paged in.
            Report("first", ResidentMegabytes());
            std::this_thread::sleep_for(plan.Turn());
            Report("start", ResidentMegabytes());
            std::this_thread::sleep_for(plan.AllTurns());
            Report("end", ResidentMegabytes());
        });
    network.RequireAxesMoving();
}

} // namespace

int main(int count, char** arguments)
{
    const std::map<std::string, void (*)(const Plan&)> scenes{
        {"cycle", MeasureCycle},  {"axes", MeasureAxes},        {"mirror", MeasureMirror},
        {"cable", MeasureCable},  {"bring-up", MeasureBringUp}, {"getters", MeasureGetters},
        {"memory", MeasureMemory}};
    try
    {
        if (count != 4 || !scenes.contains(arguments[1]))
            throw std::invalid_argument("usage: measure SCENE ROUNDS BEATS");
        scenes.at(arguments[1])({std::stoul(arguments[2]), std::stoul(arguments[3])});
        return EXIT_SUCCESS;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "measure: %s\n", error.what());
        return EXIT_FAILURE;
    }
}
