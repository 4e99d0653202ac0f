#include "controls/inrchartpaint.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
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

// Widths of the chart's texts. Shaping a text is what a paint of a long history spends its
// time on (a thousand dates and a thousand marks, of which a few dozen are drawn): each
// candidate is first judged by the sum of its characters' advances, and only the texts that
// survive that thinning are shaped.
class TextWidths
{
public:
    explicit TextWidths(const QFontMetricsF &fm)
        : m_fm(fm)
    {
        m_ascii.fill(-1);
    }

    // The advances of the characters added up: close to the shaped width, without kerning.
    double estimate(const QString &text)
    {
        double width = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < m_ascii.size()) {
                double &w = m_ascii[u];
                if (w < 0)
                    w = m_fm.horizontalAdvance(c);
                width += w;
            } else {
                auto found = m_other.constFind(u);
                if (found == m_other.cend())
                    found = m_other.insert(u, m_fm.horizontalAdvance(c));
                width += *found;
            }
        }
        return width;
    }

    // The shaped width, each distinct text measured once.
    double exact(const QString &text)
    {
        auto found = m_exact.constFind(text);
        if (found == m_exact.cend())
            found = m_exact.insert(text, m_fm.horizontalAdvance(text));
        return *found;
    }

private:
    const QFontMetricsF &m_fm;
    std::array<double, 128> m_ascii;
    QHash<char16_t, double> m_other;
    QHash<QString, double> m_exact;
};

// Thins texts twice: on boxes from estimated widths, then the survivors on boxes from their
// shaped widths, so that no two drawn texts come closer than the gap whatever the font's
// kerning. rectFor(i, width) places text i; boxOf(rect) is the box the thinning compares.
// Returns the kept texts in their given order, placed by their shaped widths.
template<typename RectFor, typename BoxOf>
QVector<ChartDrawnText> thinnedTexts(const QVector<ChartDrawnText> &texts, TextWidths &widths,
                                     const RectFor &rectFor, const BoxOf &boxOf, double gap)
{
    QVector<QRectF> boxes;
    boxes.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        boxes.append(boxOf(rectFor(i, widths.estimate(texts.at(i).text))));
    QVector<ChartDrawnText> survivors;
    QVector<QRectF> exactBoxes;
    for (const int i : keptBoxes(boxes, gap)) {
        ChartDrawnText t = texts.at(i);
        t.rect = rectFor(i, widths.exact(t.text));
        exactBoxes.append(boxOf(t.rect));
        survivors.append(std::move(t));
    }
    QVector<ChartDrawnText> kept;
    kept.reserve(survivors.size());
    for (const int k : keptBoxes(exactBoxes, gap))
        kept.append(survivors.at(k));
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
    TextWidths widths(fm);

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
    QVector<double> dateCentres;
    if (anyPointLabel) {
        for (int i = 0; i < points.count(); ++i) {
            if (points.at(i).label.isEmpty())
                continue;
            dateTexts.append({i, points.at(i).label, QRectF()});
            dateCentres.append(xToPixel(points.at(i).x));
        }
    } else {
        for (const double day : days) {
            QString text = chartDateText(day, content.epoch);
            if (text.isEmpty())
                continue;
            dateTexts.append({-1, std::move(text), QRectF()});
            dateCentres.append(xToPixel(day));
        }
    }
    drawn.dateLabels = thinnedTexts(
        dateTexts, widths,
        [&](qsizetype i, double width) {
            return QRectF(dateCentres.at(i) - width / 2, labelTop, width, textHeight);
        },
        [](const QRectF &rect) { return rect; }, kLabelGap);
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

    // Marks above their points (below when there is no room above), thinned. The values
    // repeat across a long history: each is written once.
    QHash<double, QString> valueTexts;
    QVector<ChartDrawnText> marks;
    marks.reserve(points.count());
    double markWidths = 0;
    for (int i = 0; i < points.count(); ++i) {
        const double y = points.at(i).y;
        auto value = valueTexts.constFind(y);
        if (value == valueTexts.cend())
            value = valueTexts.insert(y, chartValueText(y));
        QString text = content.markText ? content.markText(i, *value) : *value;
        markWidths += widths.estimate(text) + 4;
        marks.append({i, std::move(text), QRectF()});
    }
    const double markHeight = textHeight + 2;
    const auto markRect = [&](qsizetype k, double textWidth) {
        const double width = textWidth + 4;
        const QPointF &centre = drawn.points.at(marks.at(k).index);
        double y = centre.y() - kMarkArrow - markHeight;
        if (y < plot.top())
            y = centre.y() + kMarkArrow;
        double x = centre.x() - width / 2;
        x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - width));
        return QRectF(x, y, width, markHeight);
    };
    // Where the points stand closer than their marks are wide, marks stacked over each other
    // would bury the line: they are then spaced along the date axis alone.
    const bool dense = !marks.isEmpty() && plot.width() / marks.size() < markWidths / marks.size();
    drawn.marks = thinnedTexts(
        marks, widths, markRect,
        [dense](const QRectF &rect) {
            return dense ? QRectF(rect.left(), 0, rect.width(), rect.height()) : rect;
        },
        kMarkGap);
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
