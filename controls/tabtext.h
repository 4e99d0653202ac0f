// Text with tab characters laid out in columns: shared by the list rows and the item tip so
// that a tip covers its row exactly.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QVector>

class QPainter;
class QRect;

namespace cvn {

// The width of the 52 letters A-Z a-z divided by 52, truncated, plus 1.
int averageCharWidth(const QFontMetrics &fm);

// Column stops in pixels from the left edge of the text. A negative stop keeps its sign: the
// column after it ends at that position (right-aligned).
QVector<int> tabStopPixels(const QVector<int> &positions, bool inPixels, const QFontMetrics &fm);

// The pixels text needs when every tab moves on to the next stop.
int tabbedTextWidth(const QString &text, const QVector<int> &stops, const QFontMetrics &fm);

// Draws text from the left edge of rect, vertically centred, columns at the stops.
void drawTabbedText(QPainter &painter, const QRect &rect, const QString &text,
                    const QVector<int> &stops);

} // namespace cvn
