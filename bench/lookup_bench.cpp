// The lookup's tree filled with 500 results against 50: one search of the dialog (count,
// search call answered at once, filling, sorting, sizing, node lookup), measured in
// alternating pairs so that both sizes see the machine in the same state. Linear growth
// gives about 10.
#include "bench_support.h"
#include "encounter/fDSNLex.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// count results: categories every tenth line (each with its placeholder), the others
// leaves, texts of realistic length in no order.
QStringList results(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number((i * 7919) % 100000).rightJustified(5, u'0');
        if (i % 10 == 0)
            lines.append(u"+^Embolism and thrombosis category " + n + u"^ICD-10-CM^I82." + n);
        else
            lines.append(QString::number(i + 1) + u"^Acute embolism and thrombosis of vein " + n
                         + u" of right lower extremity^ICD-10-CM^I82." + n + u"^^^^^"
                         + QString::number(i + 1));
    }
    return lines;
}

double fillMicros(TfrmDSNLex &dialog, QStringList &answer, const QStringList &lines, int times)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
    auto *search = dialog.findChild<QPushButton *>(QStringLiteral("cmdSearch"));
    answer = lines;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        // Typing empties the tree, as it does between two searches.
        edit->setText(i % 2 ? QStringLiteral("thrombosis") : QStringLiteral("embolism"));
        search->click();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
               .count()
        / times;
}

void BM_TreeFill500Against50(benchmark::State &state)
{
    QStringList answer;
    TfrmDSNLex dialog(
        [&answer](const QString &procedure, const QStringList &) -> std::optional<QStringList> {
            if (procedure == u"QXWLEX GETFREQ")
                return QStringList {QString::number(answer.size())};
            return answer;
        });
    dialog.setICD10Active(true);
    dialog.setExtend(true);
    dialog.show();
    const QStringList small = results(50);
    const QStringList large = results(500);
    fillMicros(dialog, answer, large, 3); // warm-up
    for (auto _ : state) {
        std::vector<double> ratios;
        double smallSum = 0;
        double largeSum = 0;
        constexpr int kPairs = 10;
        for (int p = 0; p < kPairs; ++p) {
            const double s = fillMicros(dialog, answer, small, 20);
            const double l = fillMicros(dialog, answer, large, 4);
            ratios.push_back(l / s);
            smallSum += s;
            largeSum += l;
        }
        const cvn::bench::Spread r = cvn::bench::spread(ratios);
        state.counters["ratio_median"] = r.median;
        std::printf("tree filled with 500 results / 50: min %.2f median %.2f max %.2f "
                    "(%.0f us against %.0f us a search)\n",
                    r.min, r.median, r.max, largeSum / kPairs, smallSum / kPairs);
    }
}

} // namespace

BENCHMARK(BM_TreeFill500Against50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                 : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
