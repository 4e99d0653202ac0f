// The layout rule of the tree grid's detail panel: three rows (description, code, target
// code) that grow with their wrapped text, and one caption width for all shown rows so
// that the texts beside them start at the same place.
#pragma once

#include <array>

namespace cvn {

struct DetailRowInput
{
    bool shown = true;
    int lines = 1; // wrapped lines of the row's text (at least 1)
    int lineHeight = 0; // one line's height in the frame's font
    int captionWidth = 0; // the caption's text width in the frame's font
};

struct DetailLayout
{
    std::array<int, 3> tops {};
    std::array<int, 3> heights {};
    int captionWidth = 0;
    int panelHeight = 0;
};

// A shown row is lines x lineHeight high plus the vertical spacing between its lines; a
// hidden row is 1 pixel. The rows follow each other 1 pixel apart; the panel is as high as
// the first row + 1 + the other two rows.
DetailLayout layoutDetailPanel(const std::array<DetailRowInput, 3> &rows, int horizSpace,
                               int vertSpace);

} // namespace cvn
