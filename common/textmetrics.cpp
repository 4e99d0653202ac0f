/*
 * Measures text through QFontMetrics and wraps it in two passes: one cuts the text into words, the
 * other joins them, in order, into lines.
 */
#include "common/textmetrics.h"

#include <algorithm>

int TextWidthForFont(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int TextHeightForFont(const QFont &font, const QString &)
{
    // One line's extent: its height is the font's, whatever the characters.
    return std::min(QFontMetrics(font).height(), 255);
}

QStringList WrapTextToWidth(const QString &text, int maxWidth, const QFontMetrics &metrics,
                            const QString &openers, const QString &closers)
{
    QStringList words;
    QString word;
    const auto flush = [&]() {
        if (!word.isEmpty())
            words.append(word);
        word.clear();
    };
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == u' ') {
            flush();
        } else if (closers.contains(c) && !word.isEmpty()) {
            // Appended before the flush so that the closer stays with its word: "(555) 12" with
            // "(" and ")" gives "(555)" and "12".
            word.append(c);
            flush();
        } else if (openers.contains(c)) {
            flush();
            word.append(c);
        } else {
            word.append(c);
        }
    }
    flush();

    QStringList lines;
    for (const QString &w : std::as_const(words)) {
        if (lines.isEmpty()) {
            lines.append(w);
            continue;
        }
        // The joined text is measured as a whole, since kerning can make it differ from the sum of
        // its words' widths.
        const QString joined = lines.back() + u' ' + w;
        if (metrics.horizontalAdvance(joined) > maxWidth)
            lines.append(w);
        else
            lines.back() = joined;
    }
    return lines;
}
