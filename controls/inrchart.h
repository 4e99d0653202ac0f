// The INR chart: one line series over dates with a mark on every point, a fixed value axis
// and a title; no legend. It keeps its points in x order and reports where a point went, and
// the program may supply every mark's text. Painting goes through paintInrChart, so the
// screen, an image and a printer page show the same chart.
#pragma once

#include "controls/inrchartpaint.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QImage;

namespace cvn {

class InrChart : public QWidget
{
    Q_OBJECT

public:
    using MarkText = std::function<QString(int position, const QString &valueText)>;

    explicit InrChart(QWidget *parent = nullptr);

    // Adds a point where its x belongs and returns that position.
    int addPoint(double x, double y, const QString &label);
    void clear();
    int count() const { return m_points.count(); }
    const ChartPoint &point(int position) const { return m_points.at(position); }
    const ChartPointList &points() const { return m_points; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // The left axis is fixed at 0 to 7 in steps of 1 until the program raises its maximum.
    double leftMaximum() const { return m_leftMaximum; }
    void setLeftMaximum(double maximum);

    // The day count's first day (the platform's 12/30/1899 unless set).
    void setDateEpoch(const QDate &epoch);

    // The program's text for each point's mark; without one the mark shows the value.
    void setMarkText(MarkText markText);
    // The texts the mark function gives changed (it reads the program's own records): the
    // chart draws them anew.
    void marksChanged();
    QString markText(int position) const;
    // The point's value as the chart writes it.
    QString valueText(int position) const;

    // Paints the chart into rect of any paint device (an image, a printer page).
    ChartDrawing render(QPainter &painter, const QRectF &rect) const;
    QImage toImage(const QSize &size) const;
    // What the last paint of the widget drew.
    const ChartDrawing &lastDrawing() const { return m_lastDrawing; }

    // How a screen reader names a point: its label, then the value ("12/01/26 INR 2.4").
    QString pointName(int position) const;
    // Where the point's pointer is on the widget (empty before the first paint).
    QRect pointRect(int position) const;

    QSize sizeHint() const override { return {440, 220}; }
    QSize minimumSizeHint() const override { return {200, 120}; }

Q_SIGNALS:
    // The chart took the focus (the program describes it to a screen reader).
    void entered();
    // A point came or the points went (the accessible points and description follow).
    void pointsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    InrChartContent content() const;

    ChartPointList m_points;
    QString m_title = QStringLiteral("INR");
    double m_leftMaximum = 7;
    QDate m_epoch = defaultChartEpoch();
    MarkText m_markText;
    ChartDrawing m_lastDrawing;
    // The last picture of the widget: repainting an unchanged chart (the window activated,
    // uncovered, its focus frame drawn) copies it instead of laying out a long history again.
    QPixmap m_picture;
    bool m_pictureValid = false;
    void changed();
};

} // namespace cvn
