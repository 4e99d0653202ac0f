// Scaling a form designed at one font to the application's font, so that text fits and
// proportions stay. Scale factors come from the two fonts: horizontally the ratio of their
// average character widths, vertically the ratio of their pixel heights.
//
// How a child follows its container is told by its anchors (below) when the container
// places its children itself, and by the container's QLayout when it has one: a
// layout-managed child is not moved or sized here (the layout does it in the new size;
// explicit minimum and maximum sizes are scaled), and FitAlignedFormToFont is meant for
// forms laid out by a layout.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

// The main window's font when the application has a main window, otherwise a default
// "MS Sans Serif" at 8 points made once.
QFont ApplicationFont();

// Scales the form from its own font to ApplicationFont: its client size, then every child
// (recursively) by its anchors, item heights of list views, column widths of tree views,
// the default row height of table views; keeps the form in the screen's work area; and
// changes to the new font size every font that had the form's size. A resize event the
// form gets meanwhile is held back and delivered once at the end.
void FitFormToFont(QWidget *form);
// The same for a form whose children are placed by its layout: only the form is sized
// (with its layout switched off meanwhile) and the layout then places the children in the
// new size; fonts change as above.
void FitAlignedFormToFont(QWidget *form);

namespace cvn {

// The window whose font is ApplicationFont (nullptr: the first QMainWindow, if any).
void setApplicationMainWindow(QWidget *window);

// The edges of its container a child keeps its distance to (the dynamic property
// "anchors"); Qt::LeftEdge | Qt::TopEdge when none was set.
void setAnchors(QWidget *widget, Qt::Edges anchors);
Qt::Edges anchors(const QWidget *widget);

// The two factors from one font to another.
struct FontScale
{
    FontScale(const QFont &from, const QFont &to);
    double horizontal = 1;
    double vertical = 1;
    int x(int value) const;
    int y(int value) const;
};

// Pixel width of the 52 letters of the alphabet in the font, divided by 52.
double averageCharWidth(const QFont &font);
// The font's size in pixels.
int fontPixelHeight(const QFont &font);

// The rectangle moved (and, when larger, cut) to lie within the work area.
QRect clampToWorkArea(QRect rect, const QRect &workArea);

} // namespace cvn
