// A lexicon search of a two-word term ("QXWLEX GETI10DX" with "ATRIAL FIB") against
// "QXWU HASKEY" on the same signed-on connection of a tessel-server process on a demo
// database: both are one round trip through the same decoding and dispatch, so the ratio
// is the cost of the search itself. The two are measured in alternating rounds, so that
// both see the machine in the same state; the ratio is given as min/median/max.
#include "bench_support.h"
#include "tessel_wire.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using namespace cvn::bench;

double microsPerCall(int fd, const QByteArray &request, int calls)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        if (!roundTrip(fd, request))
            return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
               .count()
        / calls;
}

void BM_SearchAgainstHasKey(benchmark::State &state)
{
    TesselProcess server;
    if (!server.start(QStringLiteral(TESSEL_SERVER_EXE), QStringLiteral(TESSEL_DEMO_DATA))) {
        state.SkipWithError("tessel-server did not start");
        return;
    }
    const int fd = signedOnClient(server.port());
    if (fd < 0) {
        state.SkipWithError("sign-on failed");
        return;
    }
    const QByteArray search = call("QXWLEX GETI10DX", literal("ATRIAL FIB") + literal("3261222"));
    const QByteArray freq = call("QXWLEX GETFREQ", literal("ATRIAL FIB"));
    const QByteArray haskey = call("QXWU HASKEY", literal("PROVIDER"));
    QByteArray reply;
    if (!roundTrip(fd, search, &reply) || !reply.contains("I48")) {
        state.SkipWithError("the search found nothing");
        ::close(fd);
        return;
    }
    constexpr int kRounds = 15;
    constexpr int kCalls = 200;
    for (auto _ : state) {
        std::vector<double> searchRatios;
        std::vector<double> freqRatios;
        double searchSum = 0;
        double keySum = 0;
        for (int r = 0; r < kRounds; ++r) {
            const double k = microsPerCall(fd, haskey, kCalls);
            const double s = microsPerCall(fd, search, kCalls);
            const double f = microsPerCall(fd, freq, kCalls);
            if (k <= 0 || s <= 0 || f <= 0) {
                state.SkipWithError("a call failed");
                ::close(fd);
                return;
            }
            searchRatios.push_back(s / k);
            freqRatios.push_back(f / k);
            searchSum += s;
            keySum += k;
        }
        const cvn::bench::Spread sr = cvn::bench::spread(searchRatios);
        const cvn::bench::Spread fr = cvn::bench::spread(freqRatios);
        state.counters["search_ratio_median"] = sr.median;
        state.counters["freq_ratio_median"] = fr.median;
        std::printf("QXWLEX GETI10DX \"ATRIAL FIB\" / QXWU HASKEY: min %.2f median %.2f max %.2f "
                    "(%.1f us against %.1f us a call)\n",
                    sr.min, sr.median, sr.max, searchSum / kRounds, keySum / kRounds);
        std::printf("QXWLEX GETFREQ \"ATRIAL FIB\" / QXWU HASKEY: min %.2f median %.2f max %.2f\n",
                    fr.min, fr.median, fr.max);
    }
    ::close(fd);
}

} // namespace

BENCHMARK(BM_SearchAgainstHasKey)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
