// The one paint routine of the INR chart: the widget paints the screen with it, a QImage or
// a printer page is painted the same way. It reports what it drew (the point positions and
// the labels it kept) so that tests and the widget can check it against the picture.
#pragma once

#include "controls/inrchartdata.h"

#include <QDate>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;

namespace cvn {

// The platform's day count starts at 12/30/1899.
QDate defaultChartEpoch();

struct InrChartContent
{
    const ChartPointList *points = nullptr;
    QString title;
    // The left axis: a fixed scale, never fitted to the points.
    double leftMinimum = 0;
    double leftMaximum = 7;
    double leftIncrement = 1;
    // The date axis: the smallest step between dates, in days.
    double dateIncrement = 7;
    QDate epoch = defaultChartEpoch();
    // The text of the mark on the point at a position; its default is the point's value text.
    // Empty: every mark shows the value.
    std::function<QString(int position, const QString &valueText)> markText;
};

struct ChartDrawnText
{
    int index = -1; // the point's position; -1 for a date tick or a value tick
    QString text;
    QRectF rect;
};

struct ChartDrawing
{
    QRectF plot;
    QRectF title;
    QVector<QPointF> points; // the centre of every point's pointer, in point order
    QVector<ChartDrawnText> marks; // marks drawn (every point has one unless thinned)
    QVector<ChartDrawnText> dateLabels; // date-axis texts drawn
    QVector<ChartDrawnText> valueLabels; // left-axis texts drawn
    double dateStep = 0; // days between the date grid lines
    double valueStep = 0;
};

// Paints the chart into bounds with the painter's font and reports what was drawn.
ChartDrawing paintInrChart(QPainter &painter, const QRectF &bounds, const InrChartContent &content);

} // namespace cvn
