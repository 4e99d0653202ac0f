/*
 * Draws the logo in fractions of the side length, so its proportions hold at each size, and
 * supplies the accessibility text as a fixed string.
 */
#include "app/shell/logo.h"

#include <QPainter>
#include <QPainterPath>

namespace cvn {

QPixmap corvaneLogo(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap starts with undefined content, so the area around the drop has to be cleared
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x8b, 0x1a, 0x1a));
    painter.setPen(Qt::NoPen);
    // A drop of blood over a level line: the clinic keeps the INR in its range.
    QPainterPath drop;
    const double s = size;
    drop.moveTo(s * 0.5, s * 0.08);
    drop.cubicTo(s * 0.78, s * 0.42, s * 0.86, s * 0.56, s * 0.86, s * 0.64);
    // The negative sweep runs clockwise through the bottom: at size 100 from (86, 62) by (50, 96)
    // to (14, 62).
    drop.arcTo(s * 0.14, s * 0.28, s * 0.72, s * 0.68, 0, -180);
    drop.cubicTo(s * 0.14, s * 0.56, s * 0.22, s * 0.42, s * 0.5, s * 0.08);
    painter.drawPath(drop);
    painter.setPen(QPen(Qt::white, s * 0.06));
    painter.drawLine(QPointF(s * 0.28, s * 0.66), QPointF(s * 0.72, s * 0.66));
    return pixmap;
}

QString accessibilityStatement()
{
    return QStringLiteral(
        "This program is built to be used with the keyboard alone and with a screen reader: "
        "every control has a name that screen readers speak, and every function can be "
        "reached with the keyboard.");
}

} // namespace cvn
