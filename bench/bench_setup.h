#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// Set-ups shared by the benchmarks. Contention on a shared machine only ever adds time, so the summaries
// read the fastest repetition (the "min" aggregate) and the median shows how much the runs spread.
namespace benchsetup {

using Benchmark = benchmark::internal::Benchmark;

inline double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Adds the "min" aggregate the summaries read.
inline Benchmark* keepFastest(Benchmark* b) {
    return b->ComputeStatistics("min", fastest);
}

// Single passes in milliseconds of real time, `repetitions` of them, only their aggregates reported.
inline Benchmark* singlePasses(Benchmark* b, int repetitions = 3) {
    return keepFastest(b->Unit(benchmark::kMillisecond)
                           ->UseRealTime()
                           ->Iterations(1)
                           ->Repetitions(repetitions)
                           ->ReportAggregatesOnly(true));
}

// Three repetitions of at least half a second each in milliseconds of real time, only their aggregates.
inline Benchmark* halfSeconds(Benchmark* b) {
    return keepFastest(
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(3)->ReportAggregatesOnly(true));
}

// "name/10y": a benchmark run on `years` years of generated data.
inline std::string yearsName(const char* name, int years) {
    return std::string(name) + "/" + std::to_string(years) + "y";
}

// Registers each of `kinds` (with `name` and `run(dataset, extra, state)`) on the data set of each size
// in `years`, as "name/Ny" with halfSeconds.
template <class Kinds, class Datasets, class Extra>
void perYears(const Kinds& kinds, const std::vector<int>& years, Datasets& datasets, Extra& extra) {
    for (const int y : years) {
        for (const auto& k : kinds) {
            auto* d = datasets.at(y).get();
            halfSeconds(benchmark::RegisterBenchmark(
                yearsName(k.name, y).c_str(), [d, &extra, run = k.run](benchmark::State& st) { run(*d, extra, st); }));
        }
    }
}

} // namespace benchsetup
