// The 45-day clinic load drawn as bars of patients per day, for the printed report: the
// clinic plans its staff from it, so every day of the span has its place (a day without
// patients is an empty slot) and weekends are shaded.
#pragma once

#include "app/reports/clinicreports.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace cvn {

// The bars drawn into rect (logical pixels) of any painter.
void drawClinicLoadChart(QPainter &painter, const QRectF &rect, const QList<DayLoad> &bars);

// The chart as an image of kClinicLoadChartWidth x kClinicLoadChartHeight logical pixels,
// `scale` device pixels to each (3 prints sharply at 288 dots per inch).
QImage clinicLoadChartImage(const QList<DayLoad> &bars, int scale = 3);

// The same image as a "data:image/png;base64," URL for an <img> of the printed page.
QString clinicLoadChartDataUrl(const QList<DayLoad> &bars, int scale = 3);

} // namespace cvn
