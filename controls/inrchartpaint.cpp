#include "controls/inrchartpaint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <numeric>

namespace cvn {

namespace {

constexpr double kMargin = 6;
constexpr double kPointerHalf = 2; // 2-by-2 pointers: two pixels either side of the point
constexpr double kMarkArrow = 6; // between a point and its mark
constexpr double kLabelGap = 6; // least space between two texts on an axis
constexpr double kMarkGap = 2;

const QColor kGridColour(0xC8, 0xC8, 0xC8);
const QColor kMarkFill(0xFF, 0xFF, 0xE1);
const QColor kMarkBorder(0x80, 0x80, 0x80);
const QColor kTitleColour(0x00, 0x00, 0x80);

// Thinning for boxes in any order: sorted by their left edges first.
QVector<int> keptBoxes(const QVector<QRectF> &boxes, double gap)
{
    QVector<int> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&boxes](int a, int b) { return boxes.at(a).left() < boxes.at(b).left(); });
    QVector<QRectF> sorted;
    sorted.reserve(boxes.size());
    for (const int i : order)
        sorted.append(boxes.at(i));
    QVector<int> kept;
    for (const int k : thinLabels(sorted, gap))
        kept.append(order.at(k));
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

QDate defaultChartEpoch()
{
    return QDate(1899, 12, 30);
}

ChartDrawing paintInrChart(QPainter &painter, const QRectF &bounds, const InrChartContent &content)
{
    ChartDrawing drawn;
    static const ChartPointList none;
    const ChartPointList &points = content.points ? *content.points : none;
    const QFontMetricsF fm(painter.font(), painter.device());
    const double textHeight = fm.height();
    // Dates and INR values repeat across a long history: each text is measured once.
    QHash<QString, double> widths;
    const auto widthOf = [&fm, &widths](const QString &text) {
        auto found = widths.constFind(text);
        if (found == widths.cend())
            found = widths.insert(text, fm.horizontalAdvance(text));
        return *found;
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    QLinearGradient background(bounds.topLeft(), bounds.bottomLeft());
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0xDC, 0xE6, 0xF0));
    painter.fillRect(bounds, background);

    // Title, then the plot between the value labels on the left and the date labels below.
    drawn.title = QRectF(bounds.left() + kMargin, bounds.top() + kMargin,
                         bounds.width() - 2 * kMargin, textHeight);
    painter.setPen(kTitleColour);
    painter.drawText(drawn.title, Qt::AlignHCenter | Qt::AlignVCenter, content.title);

    const double leftMax = std::max(content.leftMaximum, content.leftMinimum + 1e-6);
    const QVector<double> allValueTicks =
        valueTicks(content.leftMinimum, leftMax, content.leftIncrement);
    double valueLabelWidth = 0;
    for (const double tick : allValueTicks)
        valueLabelWidth = std::max(valueLabelWidth, fm.horizontalAdvance(chartValueText(tick)));

    const double dateLabelWidth = fm.horizontalAdvance(QStringLiteral("12/31/2000"));
    const double top = drawn.title.bottom() + kMargin;
    const double bottom = bounds.bottom() - kMargin - textHeight - 4;
    const double left = bounds.left() + kMargin + valueLabelWidth + 4;
    const double right = bounds.right() - kMargin;
    drawn.plot = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    const QRectF &plot = drawn.plot;

    // The date scale: the points' span, inset so that the first and last date texts stay
    // inside the plot's width.
    const double inset = std::min(plot.width() / 4, dateLabelWidth / 2 + kPointerHalf);
    double xMin = 0;
    double xMax = 0;
    if (!points.isEmpty()) {
        xMin = points.at(0).x;
        xMax = points.at(points.count() - 1).x;
    }
    const double span = xMax - xMin;
    const double usable = std::max(1.0, plot.width() - 2 * inset);
    const double pixelsPerDay = span > 0 ? usable / span : usable / content.dateIncrement;
    const double xOrigin = span > 0 ? xMin : xMin - content.dateIncrement / 2;
    auto xToPixel = [&](double x) { return plot.left() + inset + (x - xOrigin) * pixelsPerDay; };
    const double pixelsPerValue = plot.height() / (leftMax - content.leftMinimum);
    auto yToPixel = [&](double y) {
        return plot.bottom() - (y - content.leftMinimum) * pixelsPerValue;
    };

    // Grid: value lines at the fitted step, date lines every fitted multiple of the increment.
    drawn.valueStep = fittingStep(content.leftIncrement, pixelsPerValue, textHeight, 2);
    drawn.dateStep = fittingStep(content.dateIncrement, pixelsPerDay, dateLabelWidth, kLabelGap);
    const double firstDay = xOrigin - inset / pixelsPerDay;
    const double lastDay = xOrigin + (plot.width() - inset) / pixelsPerDay;
    const QVector<double> days =
        points.isEmpty() ? QVector<double>() : dateTicks(firstDay, lastDay, drawn.dateStep, xMin);
    painter.setPen(QPen(kGridColour, 1, Qt::DotLine));
    for (const double tick : valueTicks(content.leftMinimum, leftMax, drawn.valueStep)) {
        const double y = yToPixel(tick);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QRectF box(bounds.left() + kMargin, y - textHeight / 2, valueLabelWidth, textHeight);
        drawn.valueLabels.append({-1, chartValueText(tick), box});
    }
    for (const double day : days) {
        const double x = xToPixel(day);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }

    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    for (const ChartDrawnText &label : drawn.valueLabels)
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);

    // Date texts: each point's own label; the dates of the grid when no point has one.
    const double labelTop = plot.bottom() + 2;
    bool anyPointLabel = false;
    for (const ChartPoint &p : points.points())
        anyPointLabel = anyPointLabel || !p.label.isEmpty();
    QVector<ChartDrawnText> dateTexts;
    if (anyPointLabel) {
        for (int i = 0; i < points.count(); ++i) {
            const QString &text = points.at(i).label;
            const double width = widthOf(text);
            const double x = xToPixel(points.at(i).x);
            dateTexts.append({i, text, QRectF(x - width / 2, labelTop, width, textHeight)});
        }
    } else {
        for (const double day : days) {
            const QString text = chartDateText(day, content.epoch);
            const double width = fm.horizontalAdvance(text);
            const double x = xToPixel(day);
            dateTexts.append({-1, text, QRectF(x - width / 2, labelTop, width, textHeight)});
        }
    }
    dateTexts.erase(std::remove_if(dateTexts.begin(), dateTexts.end(),
                                   [](const ChartDrawnText &t) { return t.text.isEmpty(); }),
                    dateTexts.end());
    QVector<QRectF> dateBoxes;
    dateBoxes.reserve(dateTexts.size());
    for (const ChartDrawnText &t : dateTexts)
        dateBoxes.append(t.rect);
    for (const int i : keptBoxes(dateBoxes, kLabelGap))
        drawn.dateLabels.append(dateTexts.at(i));
    for (const ChartDrawnText &label : drawn.dateLabels)
        painter.drawText(label.rect, Qt::AlignCenter, label.text);

    // The series: a black line through the points, a pointer on each.
    // A value outside the fixed scale (above a maximum the outside INRs did not raise far
    // enough, a negative outside INR) is pinned to the plot's edge rather than lost; its mark
    // still tells the value.
    drawn.points.reserve(points.count());
    for (const ChartPoint &p : points.points()) {
        const double y = std::clamp(yToPixel(p.y), plot.top(), plot.bottom());
        drawn.points.append(QPointF(xToPixel(p.x), y));
    }
    painter.save();
    painter.setClipRect(plot.adjusted(-kPointerHalf, -kPointerHalf, kPointerHalf, kPointerHalf));
    painter.setPen(QPen(Qt::black, 1));
    if (drawn.points.size() > 1)
        painter.drawPolyline(QPolygonF(drawn.points));
    painter.setBrush(Qt::black);
    QVector<QRectF> pointers;
    pointers.reserve(drawn.points.size());
    for (const QPointF &centre : drawn.points) {
        pointers.append(QRectF(centre.x() - kPointerHalf, centre.y() - kPointerHalf,
                               2 * kPointerHalf, 2 * kPointerHalf));
    }
    painter.drawRects(pointers);
    painter.restore();

    // Marks above their points (below when there is no room above), thinned.
    QVector<ChartDrawnText> marks;
    marks.reserve(points.count());
    for (int i = 0; i < points.count(); ++i) {
        const QString value = chartValueText(points.at(i).y);
        const QString text = content.markText ? content.markText(i, value) : value;
        const double width = widthOf(text) + 4;
        const double height = textHeight + 2;
        const QPointF &centre = drawn.points.at(i);
        double y = centre.y() - kMarkArrow - height;
        if (y < plot.top())
            y = centre.y() + kMarkArrow;
        double x = centre.x() - width / 2;
        x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - width));
        marks.append({i, text, QRectF(x, y, width, height)});
    }
    // Where the points stand closer than their marks are wide, marks stacked over each other
    // would bury the line: they are then spaced along the date axis alone.
    double markWidths = 0;
    for (const ChartDrawnText &m : marks)
        markWidths += m.rect.width();
    const bool dense = !marks.isEmpty() && plot.width() / marks.size() < markWidths / marks.size();
    QVector<QRectF> markBoxes;
    markBoxes.reserve(marks.size());
    for (const ChartDrawnText &m : marks)
        markBoxes.append(dense ? QRectF(m.rect.left(), 0, m.rect.width(), m.rect.height())
                               : m.rect);
    for (const int i : keptBoxes(markBoxes, kMarkGap))
        drawn.marks.append(marks.at(i));
    for (const ChartDrawnText &mark : drawn.marks) {
        const QPointF &centre = drawn.points.at(mark.index);
        const bool above = mark.rect.bottom() <= centre.y();
        painter.setPen(kMarkBorder);
        painter.drawLine(QPointF(centre.x(), above ? mark.rect.bottom() : mark.rect.top()),
                         QPointF(centre.x(), centre.y() + (above ? -kPointerHalf : kPointerHalf)));
        painter.setBrush(kMarkFill);
        painter.drawRect(mark.rect);
        painter.setPen(Qt::black);
        painter.drawText(mark.rect, Qt::AlignCenter, mark.text);
    }

    painter.restore();
    return drawn;
}

} // namespace cvn
