// Ratios of the benchmarks against their baselines: each benchmark records its mean time per
// iteration under a name, and main() prints measured / baseline once all of them have run.
// Benchmarks that measure in pairs print the spread of the pairs' ratios instead.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace cvn::bench {

inline std::map<std::string, double> &nsPerIteration()
{
    static std::map<std::string, double> means;
    return means;
}

inline void record(const std::string &name, double totalNs, int64_t n)
{
    if (n > 0)
        nsPerIteration()[name] = totalNs / static_cast<double>(n);
}

inline void record(const std::string &name, std::chrono::steady_clock::duration spent, int64_t n)
{
    record(name, std::chrono::duration<double, std::nano>(spent).count(), n);
}

// Prints nothing when either side did not run (a filtered run, or one that failed).
inline void printRatio(const char *what, const std::string &measured, const std::string &baseline,
                       double goal)
{
    const auto m = nsPerIteration().find(measured);
    const auto b = nsPerIteration().find(baseline);
    if (m == nsPerIteration().end() || b == nsPerIteration().end() || b->second <= 0)
        return;
    std::printf("ratio %s: %.2f (goal <= %.1f)\n", what, m->second / b->second, goal);
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

// The smallest, median and largest of the values (all 0 when there are none).
inline Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// One line "what: min a, median b, max c", with the goal for the median when there is one;
// nothing for no values.
inline void printSpread(const char *what, const std::vector<double> &values, double goal = 0)
{
    if (values.empty())
        return;
    const Spread s = spread(values);
    if (goal > 0)
        std::printf("%s: min %.2f, median %.2f, max %.2f (goal <= %.1f)\n", what, s.min, s.median,
                    s.max, goal);
    else
        std::printf("%s: min %.1f, median %.1f, max %.1f\n", what, s.min, s.median, s.max);
}

} // namespace cvn::bench
