#pragma once
// A console reporter that also keeps each benchmark's real time per iteration (in the
// benchmark's own time unit): the median of its repetitions when it has several, else its one
// run. The benchmarks print their ratios from it at the end of a run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    // By function name with its arguments ("BM_World/200"), without the run's settings.
    std::map<std::string, double> time;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            time[name] = run.GetAdjustedRealTime();
        }
    }
};

}  // namespace bench
