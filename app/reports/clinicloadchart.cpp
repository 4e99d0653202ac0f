/*
 * Draws a list of day totals as a bar chart and can hand it out as an image or as PNG text inside
 * a URL. The URL function calls the image function, which calls the drawing function, so the
 * layout exists once, in logical pixels. Bars are placed by their position in the list, not by
 * their date: the caller has to pass them in date order, with a zero entry for a day without
 * patients.
 */
#include "app/reports/clinicloadchart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cvn {

namespace {

// A step of 1, 2 or 5 times a power of ten that gives at most six grid lines.
int gridStep(int maximum)
{
    // For 37 the steps 1, 2 and 5 reach only 6, 12 and 30, so 10 is taken, which reaches 60.
    int step = 1;
    for (int power = 1;; power *= 10) {
        for (int f : {1, 2, 5}) {
            step = f * power;
            if (maximum <= step * 6)
                return step;
        }
    }
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels, not points, keeps the text in proportion to the fixed pixel offsets of the
    // layout whatever the device's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

bool contiguous(const QList<DayLoad> &bars)
{
    // An empty list or a single bar counts as contiguous; a gap or a repeated date does not.
    for (qsizetype i = 1; i < bars.size(); ++i) {
        if (bars.at(i - 1).date.daysTo(bars.at(i).date) != 1)
            return false;
    }
    return true;
}

} // namespace

void drawClinicLoadChart(QPainter &painter, const QRectF &rect, const QList<DayLoad> &bars)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Qt::white);

    const QFont titleFont = pixelFont(13, true);
    const QFont labelFont = pixelFont(10);
    const QFont smallFont = pixelFont(8);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(4, 0, 0, -rect.height() + 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Patients scheduled per day"));
    if (bars.isEmpty()) {
        // save() has been called, so this early way out needs its own restore(). Leaving here also
        // keeps the slot width below from being divided by zero.
        painter.restore();
        return;
    }

    int maximum = 0;
    for (const DayLoad &d : bars)
        maximum = std::max(maximum, d.total);
    // Taking at least 1 keeps top above zero when all days are empty; yOf divides by it.
    const int step = gridStep(std::max(maximum, 1));
    // Rounded up to a whole step, so that the last grid line falls on the top: 37 with step 10
    // gives (37 + 9) / 10 = 4, so 40.
    const int top = ((std::max(maximum, 1) + step - 1) / step) * step;

    const QFontMetricsF labels(labelFont);
    const qreal axisWidth = labels.horizontalAdvance(QString::number(top)) + 8;
    // Room above the top grid line for the tallest bar's figure.
    const QRectF plot(rect.left() + axisWidth, rect.top() + 36, rect.width() - axisWidth - 4,
                      rect.height() - 36 - 34);
    const qreal slot = plot.width() / bars.size();
    const auto yOf = [&plot, top](qreal value) {
        return plot.bottom() - plot.height() * value / top;
    };

    // Weekends shaded first, then the grid and its figures.
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (bars.at(i).date.dayOfWeek() >= 6)
            painter.fillRect(QRectF(plot.left() + i * slot, plot.top(), slot, plot.height()),
                             QColor(238, 238, 238));
    }
    painter.setFont(labelFont);
    for (int v = 0; v <= top; v += step) {
        const qreal y = yOf(v);
        painter.setPen(QPen(v == 0 ? QColor(90, 90, 90) : QColor(205, 205, 205), 0.6));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), y - 8, axisWidth - 5, 16),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }

    const QFontMetricsF small(smallFont);
    // Measured once with the largest total, so either every bar gets its figure or none does.
    const bool figuresFit = small.horizontalAdvance(QString::number(maximum)) <= slot;
    const bool dayNumbersFit = small.horizontalAdvance(QStringLiteral("30")) + 1 <= slot;
    const bool everyDay = contiguous(bars);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const DayLoad &d = bars.at(i);
        const qreal x = plot.left() + i * slot;
        if (d.total > 0) {
            const QRectF bar(x + slot * 0.15, yOf(d.total), slot * 0.7,
                             plot.bottom() - yOf(d.total));
            painter.fillRect(bar, QColor(46, 110, 168));
            if (figuresFit) {
                painter.setFont(smallFont);
                painter.setPen(Qt::black);
                painter.drawText(QRectF(x - 4, bar.top() - 12, slot + 8, 11),
                                 Qt::AlignHCenter | Qt::AlignBottom, QString::number(d.total));
            }
        }
        // Under the bars: the day of the month (every Monday when they do not all fit), and
        // the month where one begins; days far apart get their whole date.
        painter.setPen(Qt::black);
        // The 34 pixels kept below the plot hold this row and, from 15 down, the month's name.
        const QRectF under(x - 10, plot.bottom() + 2, slot + 20, 12);
        // With gaps between the days a bare day number would be ambiguous; the month marks below
        // are skipped as well.
        if (!everyDay) {
            painter.setFont(smallFont);
            painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop,
                             d.date.toString(QStringLiteral("M/d")));
            continue;
        }
        if (dayNumbersFit || d.date.dayOfWeek() == 1) {
            painter.setFont(smallFont);
            painter.drawText(under, Qt::AlignHCenter | Qt::AlignTop, QString::number(d.date.day()));
        }
        // The first bar names its month even when the span starts in the middle of it.
        if (i == 0 || d.date.day() == 1) {
            painter.setFont(labelFont);
            painter.setPen(QPen(QColor(90, 90, 90), 0.6));
            painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 28));
            painter.setPen(Qt::black);
            // A month that begins near the right edge is named as far right as it fits.
            const QString month = QLocale::c().toString(d.date, QStringLiteral("MMMM yyyy"));
            const qreal width = labels.horizontalAdvance(month) + 2;
            // With the right edge at 660, a width of 80 and x at 600, min(603, 580) starts the
            // name at 580.
            const qreal left = std::min(x + 3, rect.right() - width);
            painter.drawText(QRectF(left, plot.bottom() + 15, width, 14),
                             Qt::AlignLeft | Qt::AlignTop, month);
        }
    }
    // Drawn last, so that neither the shading nor the grid lines cover the axis.
    painter.setPen(QPen(QColor(90, 90, 90), 0.6));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.restore();
}

QImage clinicLoadChartImage(const QList<DayLoad> &bars, int scale)
{
    // Scale 3 gives 1980 x 870 device pixels; scaling the painter lets the drawing go on in the
    // 660 x 290 logical ones.
    QImage image(kClinicLoadChartWidth * scale, kClinicLoadChartHeight * scale,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    drawClinicLoadChart(painter, QRectF(0, 0, kClinicLoadChartWidth, kClinicLoadChartHeight), bars);
    painter.end();
    return image;
}

QString clinicLoadChartDataUrl(const QList<DayLoad> &bars, int scale)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    clinicLoadChartImage(bars, scale).save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace cvn
