// Painting the INR chart with 1,000 points (ten years of INRs) against painting it with 10,
// into the same 900 x 360 image, the two interleaved pair by pair so that both see the same
// machine. Each paint includes the layout and the label thinning. Prints the spread of the
// pairs' ratios; timing never fails the run.
#include "bench_support.h"
#include "controls/inrchart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr QSize kSize(900, 360);

// n INRs spread over ten years, values wandering about the goal as a patient's do.
void fill(cvn::InrChart &chart, int n)
{
    const double first = 42373; // 1/4/2016
    const double span = 3650;
    for (int i = 0; i < n; ++i) {
        const double x = first + (n > 1 ? span * i / (n - 1) : 0) + 0.4;
        const double y =
            std::round((2.5 + 1.2 * std::sin(i / 7.0) + (i % 13 == 0 ? 2.5 : 0)) * 10) / 10;
        chart.addPoint(x, y, cvn::chartDateText(x, cvn::defaultChartEpoch()));
    }
}

double paintSeconds(const cvn::InrChart &chart, QImage &image)
{
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&image);
    const cvn::ChartDrawing drawn = chart.render(painter, QRectF(QPointF(0, 0), QSizeF(kSize)));
    painter.end();
    benchmark::DoNotOptimize(drawn.marks.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<double> &ratios()
{
    static std::vector<double> all;
    return all;
}
std::vector<double> &large()
{
    static std::vector<double> all;
    return all;
}
std::vector<double> &small()
{
    static std::vector<double> all;
    return all;
}

void BM_PaintChart1000Over10(benchmark::State &state)
{
    cvn::InrChart thousand;
    cvn::InrChart ten;
    fill(thousand, 1000);
    fill(ten, 10);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    // One paint of each first: fonts and glyph caches are warm before the pairs.
    paintSeconds(thousand, image);
    paintSeconds(ten, image);
    for (auto _ : state) {
        // Alternate which goes first, so neither always follows the other.
        const bool tenFirst = ratios().size() % 2 == 1;
        const double a = tenFirst ? paintSeconds(ten, image) : paintSeconds(thousand, image);
        const double b = tenFirst ? paintSeconds(thousand, image) : paintSeconds(ten, image);
        const double big = tenFirst ? b : a;
        const double little = tenFirst ? a : b;
        large().push_back(big * 1e3);
        small().push_back(little * 1e3);
        ratios().push_back(big / little);
        state.SetIterationTime(big + little);
    }
}

BENCHMARK(BM_PaintChart1000Over10)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%zu interleaved pairs, %d x %d image\n", ratios().size(), kSize.width(),
                kSize.height());
    cvn::bench::printSpread("paint 1,000 points ms", large());
    cvn::bench::printSpread("paint 10 points ms", small());
    cvn::bench::printSpread("ratio paint 1,000 points / 10 points", ratios());
    return 0;
}
