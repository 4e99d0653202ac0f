// Filling the flowsheet page: the "QXKT1 FLOWTT" answer of n visits read and shown in the
// grid (one layout pass included), against a plain QTableWidget that is given the same cell
// texts in bulk (row count set once, then setItem), and 10,000 visits against 1,000. A
// third side fills the plain widget row by row with sorting on, the quadratic path the
// page avoids. Ratios are printed; timing never fails the run.
#include "app/flowsheet/flowsheetdata.h"
#include "app/flowsheet/fraFlowsheet.h"
#include "app/shell/visitsession.h"
#include "bench_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QTableView>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using cvn::bench::printRatio;
using cvn::bench::record;

double nsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// n visits a week apart, each with a comment and every 17th with a complication.
QStringList answer(int n)
{
    // Each visit gives two lines, and a third when it has a complication: 1,000 visits make 2,059
    // lines. For i = 17 the first line begins "1,1|4/30/1990^18^2.7^", as 119 days after the start
    // is April 30.
    QStringList out;
    const QDate first(1990, 1, 1);
    for (int i = 0; i < n; ++i) {
        const bool complication = i % 17 == 0;
        out << QStringLiteral("1,%1|%2^%3^2.%4^QNMC|555-0100|555-0101^5^35^5|5|5|5|5|5|5^Phone^^"
                              "NURSE,ANN^^^1")
                   .arg(complication ? 1 : 0)
                   .arg(first.addDays(7 * i).toString(QStringLiteral("M/d/yyyy")))
                   .arg(i + 1)
                   .arg(i % 10);
        out << QStringLiteral("dose unchanged, next draw in four weeks (visit %1)").arg(i + 1);
        if (complication)
            out << QStringLiteral("minor bruising");
    }
    return out;
}

// Both answers are built on the first call, which the benchmarks make before their clock starts.
// Any n other than 1000 gets the 10,000 visits, so a new size in Arg() needs its own case here.
const QStringList &answerOf(int n)
{
    static const QStringList thousand = answer(1000);
    static const QStringList tenThousand = answer(10000);
    return n == 1000 ? thousand : tenThousand;
}

struct Page
{
    // Declared before page, which is built on it, so that it is also destroyed after it. The first
    // callback answers every call with no lines; the benchmarks hand their data straight to the
    // page.
    cvn::VisitSession session {{[](const QString &, const QStringList &) { return QStringList(); },
                                [] { return true; },
                                {}}};
    TfraFlowsheet page {session, nullptr};
    // Shows the page and works off the pending events, so that the first layout is over before
    // anything is timed.
    Page()
    {
        page.resize(600, 400);
        page.show();
        QCoreApplication::processEvents();
    }
};

void BM_FillFlowsheetPage(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList &lines = answerOf(n);
    Page p;
    // Found by its object name, which has to stay the same as the one the page gives its grid,
    // since the row check below uses the pointer.
    auto *grid = p.page.findChild<QTableView *>(QStringLiteral("stgAC"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Reading the answer is inside the clock here; BM_ShowFlowsheetPage does it beforehand.
        // The difference between the two is about the cost of parseFlowsheet().
        p.page.showFlowsheet(cvn::parseFlowsheet(lines));
        // Lets the events posted by the filling run inside the measured span, so that work the
        // grid has put off is counted too.
        QCoreApplication::processEvents();
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
        if (grid->model()->rowCount() != n)
            state.SkipWithError("the grid does not hold every visit");
    }
    // The size is part of the name, giving "page.1000" and "page.10000", so the two runs do not
    // overwrite each other and main() can compare them.
    record("page." + std::to_string(n), total, state.iterations());
}

// Showing only: the answer read beforehand, as the plain widget gets its texts beforehand.
void BM_ShowFlowsheetPage(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const cvn::FlowsheetData data = cvn::parseFlowsheet(answerOf(n));
    Page p;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        p.page.showFlowsheet(data);
        QCoreApplication::processEvents();
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
    }
    record("show." + std::to_string(n), total, state.iterations());
}

// The same five texts per visit, worked out beforehand: the plain widget is given only what
// it shows.
QList<std::array<QString, cvn::kFlowColumns>> cellTexts(int n)
{
    // Uses the page's own parser and flowRowTexts(), so both sides start from the same visits,
    // while working out the texts stays off the plain widget's clock.
    const cvn::FlowsheetData data = cvn::parseFlowsheet(answerOf(n));
    QList<std::array<QString, cvn::kFlowColumns>> rows;
    for (int e = 0; e < data.count(); ++e)
        rows.append(cvn::flowRowTexts(data, e));
    return rows;
}

void BM_FillQTableWidget(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto rows = cellTexts(n);
    QTableWidget table(0, cvn::kFlowColumns);
    table.resize(300, 400);
    table.show();
    QCoreApplication::processEvents();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Removes the rows of the last iteration together with their items, which the table owns.
        // That clearing is part of the measured time from the second iteration on.
        table.setRowCount(0);
        table.setRowCount(n);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < cvn::kFlowColumns; ++c)
                table.setItem(r, c, new QTableWidgetItem(rows.at(r).at(size_t(c))));
        }
        QCoreApplication::processEvents();
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
    }
    record("plain." + std::to_string(n), total, state.iterations());
}

void BM_FillQTableWidgetRowByRowSorted(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto rows = cellTexts(n);
    QTableWidget table(0, cvn::kFlowColumns);
    table.resize(300, 400);
    table.show();
    QCoreApplication::processEvents();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Sorting is off while the old rows go and on again before the first new one, so that the
        // widget keeps its order during the filling.
        table.setSortingEnabled(false);
        table.setRowCount(0);
        table.setSortingEnabled(true);
        table.sortByColumn(0, Qt::AscendingOrder);
        for (int r = 0; r < n; ++r) {
            table.insertRow(r);
            for (int c = 0; c < cvn::kFlowColumns; ++c)
                table.setItem(r, c, new QTableWidgetItem(rows.at(r).at(size_t(c))));
        }
        QCoreApplication::processEvents();
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
    }
    record("rowbyrow." + std::to_string(n), total, state.iterations());
}

// The two sizes feed the 10,000 against 1,000 ratio; the other benchmarks run at 10,000 alone.
BENCHMARK(BM_FillFlowsheetPage)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFlowsheetPage)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillQTableWidget)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
// Iterations(2) fixes the count, so the library does not repeat this slow filling until it has
// gathered enough time.
BENCHMARK(BM_FillQTableWidgetRowByRowSorted)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, which picks its platform then. A value already
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("show 10,000 visits: flowsheet page / QTableWidget given the texts", "show.10000",
               "plain.10000", 1.0);
    printRatio("read + show 10,000 visits: flowsheet page / QTableWidget given the texts",
               "page.10000", "plain.10000", 2.0);
    // Both means are per filling, so ten times the visits should cost about ten times as much; a
    // goal of 12 leaves a fifth on top for costs that grow faster.
    printRatio("read + show: 10,000 visits / 1,000 visits (linear: 10)", "page.10000", "page.1000",
               12.0);
    const auto &means = cvn::bench::nsPerIteration();
    // This ratio stands the other way up, with the slow path on top, so larger is better for the
    // page and printRatio() with its "goal <=" does not fit. The count() checks come first because
    // at() throws for a name that was not recorded, as in a filtered run.
    if (means.count("rowbyrow.10000") && means.count("page.10000")) {
        std::printf("ratio QTableWidget row by row, sorted / flowsheet page, 10,000 rows: %.1f\n",
                    means.at("rowbyrow.10000") / means.at("page.10000"));
    }
    return 0;
}
