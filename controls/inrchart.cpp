#include "controls/inrchart.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

#include <utility>

namespace cvn {

InrChart::InrChart(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("INR chart"));
}

int InrChart::addPoint(double x, double y, const QString &label)
{
    const int position = m_points.add(x, y, label);
    changed();
    return position;
}

void InrChart::clear()
{
    m_points.clear();
    changed();
}

void InrChart::setTitle(const QString &title)
{
    m_title = title;
    changed();
}

void InrChart::setLeftMaximum(double maximum)
{
    m_leftMaximum = maximum;
    changed();
}

void InrChart::setDateEpoch(const QDate &epoch)
{
    m_epoch = epoch;
    changed();
}

void InrChart::setMarkText(MarkText markText)
{
    m_markText = std::move(markText);
    changed();
}

void InrChart::marksChanged()
{
    changed();
}

void InrChart::changed()
{
    m_pictureValid = false;
    update();
}

QString InrChart::valueText(int position) const
{
    return chartValueText(m_points.at(position).y);
}

QString InrChart::markText(int position) const
{
    const QString value = valueText(position);
    return m_markText ? m_markText(position, value) : value;
}

InrChartContent InrChart::content() const
{
    InrChartContent c;
    c.points = &m_points;
    c.title = m_title;
    c.leftMaximum = m_leftMaximum;
    c.epoch = m_epoch;
    c.markText = m_markText;
    return c;
}

ChartDrawing InrChart::render(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setFont(font());
    ChartDrawing drawn = paintInrChart(painter, rect, content());
    painter.restore();
    return drawn;
}

QImage InrChart::toImage(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void InrChart::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (!m_pictureValid || m_picture.deviceIndependentSize() != QSizeF(size())
        || m_picture.devicePixelRatio() != ratio) {
        // Drawn as toImage draws, so that the screen and an image show the same chart.
        m_picture = QPixmap(size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::white);
        QPainter picture(&m_picture);
        m_lastDrawing = render(picture, QRectF(rect()));
        m_pictureValid = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void InrChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        changed();
}

void InrChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    Q_EMIT entered();
}

void InrChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace cvn
