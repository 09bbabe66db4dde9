#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The console table, keeping the fastest and the median real time (in seconds) of every benchmark for a
// summary printed after the run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double min = 0;
        double median = 0;
    };

    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double s = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Times& t = m_times[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                t = {s, s};
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                t.min = s;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                t.median = s;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Both figures of a benchmark that ran; nothing for one that failed or did not run.
    std::optional<Times> times(const std::string& name) const {
        const auto it = m_times.find(name);
        if (it == m_times.end() || it->second.min <= 0 || it->second.median <= 0)
            return std::nullopt;
        return it->second;
    }

    // The median real time of a benchmark; 0 for one that failed or did not run.
    double median(const std::string& name) const {
        const auto t = times(name);
        return t ? t->median : 0.0;
    }

private:
    std::map<std::string, Times> m_times;
};

// The summary's real times, and beside them the CPU time of one aggregate ("min" or "median") of every
// benchmark: on a shared machine the real time also counts the waits for a core and the disk's flushes.
class CpuReporter : public SummaryReporter {
public:
    explicit CpuReporter(std::string aggregate) : m_aggregate(std::move(aggregate)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == m_aggregate)
                m_cpu[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        SummaryReporter::ReportRuns(runs);
    }

    // The aggregate's CPU time in seconds; 0 for a benchmark that failed or did not run.
    double cpu(const std::string& name) const {
        const auto it = m_cpu.find(name);
        return it == m_cpu.end() ? 0.0 : it->second;
    }

private:
    std::string m_aggregate;
    std::map<std::string, double> m_cpu;
};
