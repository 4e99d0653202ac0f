#include "controls/inrchartdata.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace cvn {

int ChartPointList::add(double x, double y, const QString &label)
{
    const auto at = std::upper_bound(m_points.cbegin(), m_points.cend(), x,
                                     [](double value, const ChartPoint &p) { return value < p.x; });
    const auto position = static_cast<int>(at - m_points.cbegin());
    m_points.insert(position, ChartPoint {x, y, label});
    return position;
}

QString chartValueText(double value)
{
    // Grouped, three decimals, then the trailing zeros (and a bare point) taken off.
    // The C locale omits the group separator unless told otherwise.
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = grouped.toString(value, 'f', 3);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QDate chartDate(double x, const QDate &epoch)
{
    return epoch.addDays(static_cast<qint64>(std::floor(x)));
}

QString chartDateText(double x, const QDate &epoch)
{
    return chartDate(x, epoch).toString(QStringLiteral("M/d/yyyy"));
}

QVector<double> valueTicks(double minimum, double maximum, double step)
{
    QVector<double> ticks;
    if (!(step > 0) || maximum < minimum)
        return ticks;
    // Counted, not summed, so that 0.1 steps do not drift.
    const auto count = static_cast<int>(std::floor((maximum - minimum) / step + 1e-9));
    ticks.reserve(count + 1);
    for (int i = 0; i <= count; ++i)
        ticks.append(minimum + i * step);
    return ticks;
}

double fittingStep(double increment, double pixelsPerUnit, double labelExtent, double gap)
{
    if (!(increment > 0) || !(pixelsPerUnit > 0))
        return increment;
    const double need = labelExtent + gap;
    const double multiple = std::ceil(need / (increment * pixelsPerUnit) - 1e-9);
    return increment * std::max(1.0, multiple);
}

QVector<double> dateTicks(double from, double to, double stepDays, double anchor)
{
    QVector<double> ticks;
    if (!(stepDays > 0) || to < from)
        return ticks;
    const double day = std::floor(anchor);
    const double firstStep = std::ceil((from - day) / stepDays - 1e-9);
    const double lastStep = std::floor((to - day) / stepDays + 1e-9);
    for (double k = firstStep; k <= lastStep; ++k)
        ticks.append(day + k * stepDays);
    return ticks;
}

QVector<int> thinLabels(const QVector<QRectF> &boxes, double gap)
{
    // Kept boxes in descending order of their left edges; the nearest neighbours of the next
    // (further left) box are at the back.
    QVector<int> kept;
    for (auto i = boxes.size() - 1; i >= 0; --i) {
        const QRectF &box = boxes.at(i);
        bool clear = true;
        for (auto k = kept.size() - 1; k >= 0; --k) {
            const QRectF &other = boxes.at(kept.at(k));
            if (other.left() >= box.right() + gap)
                break; // this and every kept box before it lie further right
            if (other.top() < box.bottom() + gap && box.top() < other.bottom() + gap) {
                clear = false;
                break;
            }
        }
        if (clear)
            kept.append(static_cast<int>(i));
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

} // namespace cvn
