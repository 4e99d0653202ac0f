// Measuring and wrapping text in a font, in pixels on the screen.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

// The width of the whole text on one line.
int TextWidthForFont(const QFont &font, const QString &text);
// The height of one line of the text, at most 255.
int TextHeightForFont(const QFont &font, const QString &text);

// The text broken into lines no wider than maxWidth where the words allow. Tab, carriage
// return and space separate words and are dropped. A character of closers ends a
// non-empty word and stays with it ("(555)", "end."); a character of openers starts a new
// word. Lines are filled greedily with words joined by one space; a word wider than
// maxWidth gets a line of its own.
QStringList WrapTextToWidth(const QString &text, int maxWidth, const QFontMetrics &metrics,
                            const QString &openers, const QString &closers);
inline QStringList WrapTextToWidth(const QString &text, int maxWidth, const QFont &font,
                                   const QString &openers, const QString &closers)
{
    return WrapTextToWidth(text, maxWidth, QFontMetrics(font), openers, closers);
}
