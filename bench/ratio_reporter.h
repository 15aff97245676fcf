#pragma once

// Prints the benchmarks' table and then, for each measure with a floor measured in the same run
// (registered under its name plus " floor"), the measure, the floor and their ratio. Medians of
// the repetitions are used where a benchmark repeats.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace pellacorda::bench {

inline const char *const floorSuffix = " floor";

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Measures of several steps each (five keystrokes) print per step as well.
    explicit RatioReporter(std::map<std::string, int> stepsOf = {}) : m_stepsOf(std::move(stepsOf))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string &name = run.run_name.function_name;
            if (run.aggregate_name == "median" ||
                (run.aggregate_name.empty() && !m_order.count(name)))
                m_milliseconds[name] = run.GetAdjustedRealTime();
            if (!m_order.count(name))
                m_order[name] = int(m_order.size());
        }
    }

    void printRatios() const
    {
        std::printf("\n%-62s %12s %12s %9s\n", "measure (median)", "time", "floor", "ratio");
        std::vector<std::pair<int, std::string>> names;
        for (const auto &[name, order] : m_order) {
            if (name.size() < std::string(floorSuffix).size() ||
                name.compare(name.size() - std::string(floorSuffix).size(), std::string::npos,
                             floorSuffix) != 0)
                names.emplace_back(order, name);
        }
        std::sort(names.begin(), names.end());
        for (const auto &[order, name] : names) {
            const double measured = m_milliseconds.at(name);
            const auto floor = m_milliseconds.find(name + floorSuffix);
            const auto steps = m_stepsOf.find(name);
            const double divisor = steps == m_stepsOf.end() ? 1 : steps->second;
            const std::string shown = steps == m_stepsOf.end() ? name : name + " (per keystroke)";
            if (floor == m_milliseconds.end()) {
                std::printf("%-62s %9.3f ms\n", shown.c_str(), measured / divisor);
                continue;
            }
            std::printf("%-62s %9.3f ms %9.3f ms %9.2f\n", shown.c_str(), measured / divisor,
                        floor->second / divisor, measured / floor->second);
        }
    }

private:
    std::map<std::string, int> m_stepsOf;
    std::map<std::string, double> m_milliseconds;
    std::map<std::string, int> m_order;
};

// Registers a benchmark in milliseconds, repeated five times for its median.
template <typename Function, typename... Arguments>
benchmark::internal::Benchmark *
registerRepeated(const std::string &name, Function function, Arguments... arguments)
{
    return benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

// Runs the registered benchmarks and prints the ratios; the program's exit code.
inline int runWithRatios(int argc, char **argv, std::map<std::string, int> stepsOf = {})
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(stepsOf));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

} // namespace pellacorda::bench
