/*
 * Works out the pixel geometry of the detail panel from plain numbers: the row heights come first,
 * and the tops and the panel height follow from them.
 */
#include "encounter/treegridlayout.h"

#include <algorithm>

namespace cvn {

namespace {

int rowHeight(const DetailRowInput &row, int vertSpace)
{
    if (!row.shown)
        return 1;
    // A count below 1 is taken as one line. Three lines of height 13 with a spacing of 2 give 3 *
    // 13 + 2 * 2 = 43.
    const int lines = std::max(row.lines, 1);
    return lines * row.lineHeight + (lines - 1) * vertSpace;
}

} // namespace

DetailLayout layoutDetailPanel(const std::array<DetailRowInput, 3> &rows, int horizSpace,
                               int vertSpace)
{
    DetailLayout out;
    int caption = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        out.heights[i] = rowHeight(rows[i], vertSpace);
        if (rows[i].shown)
            caption = std::max(caption, rows[i].captionWidth + horizSpace);
    }
    out.tops[0] = 0;
    out.tops[1] = out.heights[0] + 1;
    out.tops[2] = out.tops[1] + out.heights[1] + 1;
    out.panelHeight = out.heights[0] + 1 + out.heights[1] + out.heights[2];
    out.captionWidth = caption;
    return out;
}

} // namespace cvn
