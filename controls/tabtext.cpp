/*
 * Splits a row's text at its tabs and places each piece at a column stop, either to measure it or
 * to paint it. Measuring and painting share layOut and differ only in the sink they pass, so their
 * positions agree as long as font and stops are the same. Stops must already be in pixels, as
 * tabStopPixels returns them.
 */
#include "controls/tabtext.h"

#include <QPainter>
#include <QRect>

#include <cstdlib>

namespace cvn {

int averageCharWidth(const QFontMetrics &fm)
{
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return fm.horizontalAdvance(letters) / 52 + 1;
}

QVector<int> tabStopPixels(const QVector<int> &positions, bool inPixels, const QFontMetrics &fm)
{
    if (inPixels)
        return positions;
    const int unit = averageCharWidth(fm);
    QVector<int> out;
    out.reserve(positions.size());
    for (int p : positions)
        out.append(p * unit);
    return out;
}

namespace {

struct Run
{
    int x = 0;
    QStringView text;
};

// Where each tab-separated run of text starts.
template<typename Sink>
int layOut(const QString &text, const QVector<int> &stops, const QFontMetrics &fm, Sink sink)
{
    const int interval = 8 * averageCharWidth(fm);
    int pen = 0;
    int right = 0;
    qsizetype from = 0;
    int stopIndex = 0;
    bool first = true;
    // The <= gives a text ending in a tab one last empty run, so the trailing tab still widens the
    // result.
    while (from <= text.size()) {
        qsizetype tab = text.indexOf(u'\t', from);
        if (tab < 0)
            tab = text.size();
        const QStringView run = QStringView(text).mid(from, tab - from);
        const int width = fm.horizontalAdvance(run.toString());
        int x = pen;
        if (!first) {
            // Stops the pen has reached are passed over: with stops 50 and 100 and the pen at 60,
            // the run goes to 100.
            while (stopIndex < stops.size() && std::abs(stops.at(stopIndex)) <= pen && pen > 0)
                ++stopIndex;
            if (stopIndex < stops.size()) {
                const int stop = stops.at(stopIndex++);
                // For stop -100, a run 30 wide starts at 70, or at 80 if the pen is already there,
                // so runs never overlap.
                x = stop < 0 ? std::max(pen, -stop - width) : stop;
            } else {
                // Beyond the last stop, columns fall on multiples of interval: with 64, a pen at
                // 64 moves to 128.
                x = (pen / interval + 1) * interval;
            }
        }
        if (!run.isEmpty())
            sink(Run {x, run});
        pen = x + width;
        right = std::max(right, pen);
        first = false;
        from = tab + 1;
    }
    return right;
}

} // namespace

int tabbedTextWidth(const QString &text, const QVector<int> &stops, const QFontMetrics &fm)
{
    return layOut(text, stops, fm, [](const Run &) {});
}

void drawTabbedText(QPainter &painter, const QRect &rect, const QString &text,
                    const QVector<int> &stops)
{
    const QFontMetrics fm = painter.fontMetrics();
    layOut(text, stops, fm, [&](const Run &run) {
        const QRect cell(rect.left() + run.x, rect.top(), rect.width() - run.x, rect.height());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         run.text.toString());
    });
}

} // namespace cvn
