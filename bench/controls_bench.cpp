// Filling 10,000 caret lines into TQXListBox against a plain QListWidget given the same lines,
// and one completion keystroke in a 10,000-item TQXComboBox against a plain linear prefix
// search of the same display texts. Ratios are printed; timing never fails the run.
#include "bench_support.h"
#include "controls/qxcombobox.h"
#include "controls/qxlistbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace {

constexpr int kItems = 10000;

using cvn::bench::printRatio;
using cvn::bench::record;

double nsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// Lines as the server sends them: internal number ^ last initial and four digits ^ name.
const QStringList &lines()
{
    static const QStringList all = [] {
        QStringList out;
        for (int i = 0; i < kItems; ++i) {
            // For i = 27 this gives "100027^B0027^PATIENT,NUMBER 100027". The first arg() fills
            // both places of %1.
            out << QStringLiteral("%1^%2%3^PATIENT,NUMBER %1")
                       .arg(100000 + i)
                       .arg(QChar(u'A' + i % 26))
                       .arg(i % 10000, 4, 10, QChar(u'0'));
        }
        return out;
    }();
    return all;
}

void BM_FillQXListBox(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        // The inner block ends the widget's life before the clock is read, so the time covers
        // building, filling and destroying it.
        const auto start = std::chrono::steady_clock::now();
        {
            TQXListBox list;
            list.setPieces(QStringLiteral("2,3"));
            list.setTabPositions(QStringLiteral("5,45"));
            for (const QString &line : lines())
                list.items().add(line);
            benchmark::DoNotOptimize(list.items().count());
        }
        const double spent = nsSince(start);
        total += spent;
        // The library wants seconds, while total stays in nanoseconds for record().
        state.SetIterationTime(spent / 1e9);
    }
    record("fill.qx", total, state.iterations());
}

void BM_FillQListWidget(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            QListWidget list;
            // The plain widget gets the whole line as one text and does no splitting into pieces.
            for (const QString &line : lines())
                list.addItem(line);
            benchmark::DoNotOptimize(list.count());
        }
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
    }
    record("fill.plain", total, state.iterations());
}

// The typed text before the keystroke and the key: the item found is the second to last, so
// both searches walk nearly the whole list.
const QString kTypedBefore = QStringLiteral("patient,number 10999");
// The text before the key already fits 109990 to 109999; the 8 narrows it to 109998, at index
// 9998. The typed letters are lower case and the items upper case, so both searches must ignore
// case.
const QChar kKey = u'8';

// Times the handling of one key press, with the list filled beforehand. Piece 3 is the name, the
// same text that the linear search cuts out for itself.
void BM_CompletionKeystroke(benchmark::State &state)
{
    TQXComboBox combo;
    combo.setPieces(QStringLiteral("3"));
    combo.items().assign(lines());
    QLineEdit *edit = combo.editBox();
    double total = 0;
    for (auto _ : state) {
        // Puts back the text from before the key, since the last iteration's completion has
        // changed it. This happens outside the clock.
        edit->setText(kTypedBefore);
        edit->setCursorPosition(int(kTypedBefore.size()));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, QString(kKey));
        const auto start = std::chrono::steady_clock::now();
        // sendEvent() delivers directly and returns when the event has been handled, so no event
        // loop is needed inside the measured span.
        QApplication::sendEvent(edit, &press);
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
        if (combo.itemIndex() != kItems - 2)
            state.SkipWithError("the keystroke did not complete to the expected item");
    }
    record("complete.qx", total, state.iterations());
}

// The baseline looks at the texts from the front and stops at the first match, index 9998, after
// 9,999 comparisons.
void BM_LinearPrefixSearch(benchmark::State &state)
{
    QStringList texts;
    // section() counts from 0, so 2 is the third piece. The cutting is done before the clock
    // starts.
    for (const QString &line : lines())
        texts << line.section(u'^', 2, 2);
    const QString typed = kTypedBefore + kKey;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int found = -1;
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.at(i).startsWith(typed, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        const double spent = nsSince(start);
        total += spent;
        state.SetIterationTime(spent / 1e9);
    }
    record("complete.plain", total, state.iterations());
}

// With UseManualTime the library goes by the times given to SetIterationTime(), so the work
// outside the clock does not count.
BENCHMARK(BM_FillQXListBox)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillQListWidget)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompletionKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearPrefixSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which reads the variable when it is built. A platform chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The names must match those passed to record(); the goal is just printed beside the ratio.
    printRatio("fill 10,000 lines: TQXListBox / QListWidget", "fill.qx", "fill.plain", 3.0);
    printRatio("completion keystroke / linear prefix search", "complete.qx", "complete.plain", 3.0);
    return 0;
}
