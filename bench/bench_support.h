// Ratios of the benchmarks against their baselines: each benchmark records its mean time per
// iteration under a name, and main() prints measured / baseline once all of them have run.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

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

} // namespace cvn::bench
