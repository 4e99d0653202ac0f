// The widget-free parts of the INR chart: the point list kept in x order, the value text the
// chart gives a number, the ticks of both axes and the thinning of labels that would overlap.
#pragma once

#include <QDate>
#include <QRectF>
#include <QString>
#include <QVector>

namespace cvn {

// One point: x in days (the fraction the time of day), y, and the text the point carries on
// the date axis.
struct ChartPoint
{
    double x = 0;
    double y = 0;
    QString label;
};

// Points in ascending x. A point whose x equals points already there goes after them, so
// equal dates keep the order they were added in.
class ChartPointList
{
public:
    // Inserts the point where its x belongs and returns that position.
    int add(double x, double y, const QString &label);
    void clear() { m_points.clear(); }

    int count() const { return static_cast<int>(m_points.size()); }
    bool isEmpty() const { return m_points.isEmpty(); }
    const ChartPoint &at(int position) const { return m_points.at(position); }
    const QVector<ChartPoint> &points() const { return m_points; }

private:
    QVector<ChartPoint> m_points;
};

// A value as the chart writes it: at most three decimals, trailing zeros dropped, thousands
// grouped ("#,##0.###"): 2.5 -> "2.5", 3.0 -> "3", 1234.5 -> "1,234.5".
QString chartValueText(double value);

// The day count x as a calendar date: x counts days from epoch.
QDate chartDate(double x, const QDate &epoch);
// The date of x written "M/d/yyyy".
QString chartDateText(double x, const QDate &epoch);

// Ticks of the value axis: minimum, minimum + step, ... up to maximum.
QVector<double> valueTicks(double minimum, double maximum, double step);

// The step that keeps labels `labelExtent` pixels long (plus a gap) apart on an axis of
// `pixelsPerUnit`: the given increment, or the smallest whole multiple of it that fits.
double fittingStep(double increment, double pixelsPerUnit, double labelExtent, double gap);

// Date ticks from `from` to `to`, stepDays apart and on the whole day of anchor (the first
// point's day), so that the grid meets the points' dates.
QVector<double> dateTicks(double from, double to, double stepDays, double anchor);

// Label thinning: which of the boxes to draw so that no two drawn boxes come closer than gap.
// The boxes are taken from the last to the first (the newest point's label is always drawn)
// and a box is kept when it keeps clear of every box kept so far. The boxes must be in
// ascending order of their left edges; the kept indices come back ascending.
QVector<int> thinLabels(const QVector<QRectF> &boxes, double gap);

} // namespace cvn
