/*
 * Paints the chart through a cached picture and exposes its points to screen readers. Setters that
 * alter what is drawn go through changed(), which marks the picture stale and requests a repaint;
 * paintEvent then renders anew and records in m_lastDrawing where the points went, which pointRect
 * reads. Adding or clearing points also emits pointsChanged, on which the accessible interface
 * discards its children; they are created again on demand, by position.
 */
#include "controls/inrchart.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace cvn {

namespace {

// One point of the chart as a screen reader reaches it: a list item under the chart, named
// by its date and value. It reads the chart live, so it stays right while the chart keeps
// the same number of points; the chart's interface drops the points when they change.
class ChartPointAccessible : public QAccessibleInterface
{
public:
    ChartPointAccessible(InrChart *chart, int position)
        : m_chart(chart)
        , m_position(position)
    { }

    // The QPointer turns null when the chart is destroyed, so an interface still held by a reader
    // reports itself invalid instead of reaching a dead widget.
    bool isValid() const override { return m_chart && m_position < m_chart->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_chart ? QAccessible::queryAccessibleInterface(m_chart)->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_chart ? QAccessible::queryAccessibleInterface(m_chart) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && isValid())
            return m_chart->pointName(m_position);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect local = m_chart->pointRect(m_position);
        return local.isEmpty() ? QRect()
                               : QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !m_chart || !m_chart->isVisible();
        return s;
    }

private:
    QPointer<InrChart> m_chart;
    int m_position;
};

class InrChartAccessible : public QAccessibleWidget
{
public:
    explicit InrChartAccessible(InrChart *chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    {
        // The lambda captures this interface while the connection's context is the chart, so only
        // the chart's end would break the link by itself; the destructor therefore has to
        // disconnect it.
        m_changed =
            QObject::connect(chart, &InrChart::pointsChanged, chart, [this]() { dropPoints(); });
    }
    ~InrChartAccessible() override
    {
        QObject::disconnect(m_changed);
        dropPoints();
    }

    InrChart *chart() const { return static_cast<InrChart *>(widget()); }

    int childCount() const override { return chart()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= chart()->count())
            return nullptr;
        // Children are registered in order up to index, which keeps the vector index equal to the
        // point's position: child(2) on an empty list creates 0, 1 and 2. Later calls return the
        // same interfaces.
        while (m_points.size() <= index)
            m_points.append(QAccessible::registerAccessibleInterface(
                new ChartPointAccessible(chart(), int(m_points.size()))));
        return QAccessible::accessibleInterface(m_points.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < m_points.size(); ++i) {
            if (QAccessible::accessibleInterface(m_points.at(i)) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < chart()->count(); ++i) {
            QAccessibleInterface *point = child(i);
            if (point && point->rect().contains(x, y))
                return point;
        }
        return nullptr;
    }

private:
    void dropPoints()
    {
        // All of them go, not just one: a point inserted in the middle shifts the positions of
        // those after it. Deletion goes through the id because Qt's accessibility cache owns
        // registered interfaces.
        for (const QAccessible::Id id : std::as_const(m_points))
            QAccessible::deleteAccessibleInterface(id);
        m_points.clear();
    }

    QMetaObject::Connection m_changed;
    mutable QVector<QAccessible::Id> m_points;
};

QAccessibleInterface *chartInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(InrChart::staticMetaObject.className())) {
        if (auto *chart = qobject_cast<InrChart *>(object))
            return new InrChartAccessible(chart);
    }
    // Null tells Qt to try its other factories, which every widget that is not a chart needs.
    return nullptr;
}

} // namespace

InrChart::InrChart(QWidget *parent)
    : QWidget(parent)
{
    // A static local runs its initialiser once, so the factory is installed with the first chart
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&chartInterface);
        return true;
    }();
    Q_UNUSED(installed)
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("INR chart"));
}

int InrChart::addPoint(double x, double y, const QString &label)
{
    const int position = m_points.add(x, y, label);
    // Marked stale before the signal, so a listener asking pointRect gets an empty rectangle
    // rather than an old place belonging to another position.
    changed();
    Q_EMIT pointsChanged();
    return position;
}

void InrChart::clear()
{
    m_points.clear();
    changed();
    Q_EMIT pointsChanged();
}

QString InrChart::pointName(int position) const
{
    return m_points.at(position).label + QStringLiteral(" INR ") + valueText(position);
}

QRect InrChart::pointRect(int position) const
{
    if (!m_pictureValid || position >= m_lastDrawing.points.size())
        return QRect();
    const QPointF centre = m_lastDrawing.points.at(position);
    // Nine pixels each way with the centre in the middle: centre (50, 30) gives x 46 to 54 and y
    // 26 to 34.
    return QRect(centre.toPoint() - QPoint(4, 4), QSize(9, 9));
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
    // update() only schedules a paint, so several setters in a row cost one rendering.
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
    // A pointer, not a copy, so the content must not outlive the chart; render uses it at once.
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
        // The pixmap is sized in device pixels, 880 by 440 for a 440 by 220 widget at ratio 2;
        // setting the ratio keeps drawing, and thus m_lastDrawing, in widget coordinates.
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::white);
        QPainter picture(&m_picture);
        m_lastDrawing = render(picture, QRectF(rect()));
        m_pictureValid = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    // The focus frame goes over the copied picture, not into it, so a focus change needs no new
    // rendering.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void InrChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The font shapes the picture but is not among the conditions paintEvent checks, so the change
    // must mark it stale here.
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
