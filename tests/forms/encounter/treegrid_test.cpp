// The tree grid frame: the node lookup, the detail panel following the selection, and the
// panel's heights as rows are shown and hidden.
#include "encounter/treegrid.h"
#include "widget_steps.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Code and VUID default to an empty code and "1"; the tests pass "+" for a category. The text goes
// into both the caption and CodeDescription. The node is made without a parent, so the tree or the
// parent item it is added to must take ownership.
TLexTreeNode *node(const char *text, const char *code = "", const char *vuid = "1")
{
    auto *n = new TLexTreeNode;
    n->setText(s(text));
    n->CodeDescription = s(text);
    n->Code = s(code);
    n->CodeSys = s("ICD-10-CM");
    n->VUID = s(vuid);
    return n;
}

class TreeGrid : public ::testing::Test
{
protected:
    // The code and target captions start as SNOMED CT and ICD-10-CM, while the nodes carry
    // ICD-10-CM and, in one test, ICD-9-CM. A caption that still shows its starting title has
    // therefore not followed the selection.
    void SetUp() override
    {
        frame.resize(426, 400);
        frame.setDescTitle(s("Description:  "));
        frame.setCodeTitle(s("SNOMED CT:  "));
        frame.setTargetTitle(s("ICD-10-CM:  "));
        cvn::test::show(frame);
    }
    QWidget *hint() { return child<QWidget>(&frame, "pnlHint"); }
    TTreeGridFrame frame;
};

TEST_F(TreeGrid, FindNodeMatchesTheTextBeforeStarCaseIgnoredNotAPrefix)
{
    QTreeWidget *tv = frame.tree();
    // Both longer texts stand before the wanted node in the tree, so a prefix search would stop at
    // one of them. The part of "Atrial Fibrillation *" before the star, less its trailing blank,
    // is the whole search text.
    TLexTreeNode *category = node("Atrial fibrillation and flutter", "I48", "+");
    TLexTreeNode *hidden = node("Atrial Fibrillation *", "I48.91");
    category->addChild(hidden);
    tv->addTopLevelItem(node("Atrial fibrillation and flutter, other", "X"));
    tv->addTopLevelItem(category);
    int expansions = 0;
    QObject::connect(&frame, &TTreeGridFrame::nodeExpanding, &frame,
                     [&expansions](TLexTreeNode *) { ++expansions; });

    EXPECT_EQ(frame.FindNode(s("ATRIAL FIB")), nullptr);
    EXPECT_EQ(frame.SelectedNode(), nullptr) << "no match changes nothing";
    EXPECT_EQ(frame.FindNode(s("ATRIAL FIBRILLATION")), hidden);
    EXPECT_EQ(frame.SelectedNode(), hidden);
    EXPECT_TRUE(category->isExpanded());
    // Revealing is not the user's expansion: the found node must not be fetched away.
    EXPECT_EQ(expansions, 0);
    EXPECT_EQ(child<QPlainTextEdit>(&frame, "mmoDesc")->toPlainText(), s("Atrial Fibrillation *"));
    EXPECT_EQ(child<QPlainTextEdit>(&frame, "mmoCode")->toPlainText(), s("I48.91"));

    // Expanding through the tree does raise nodeExpanding, which proves that the zero above was
    // not just a dead connection.
    tv->collapseItem(category);
    tv->expandItem(category);
    EXPECT_EQ(expansions, 1);
    // Clearing deletes the nodes, so category and hidden must not be used after this line.
    tv->clear();
    EXPECT_EQ(frame.FindNode(s("ATRIAL FIBRILLATION")), nullptr);
}

TEST_F(TreeGrid, DetailPanelFollowsTheSelection)
{
    QTreeWidget *tv = frame.tree();
    TLexTreeNode *a = node("Typical atrial flutter", "I48.3");
    a->TargetCodeSys = s("ICD-9-CM");
    a->TargetCode = s("427.32");
    TLexTreeNode *b = node("Persistent atrial fibrillation", "", "+");
    // The order matters: Down has to lead from the node with codes to the one without.
    tv->addTopLevelItems({a, b});
    tv->setFocus();
    tv->setCurrentItem(a);
    EXPECT_EQ(frame.SelectedNode(), a);
    EXPECT_EQ(child<QLabel>(&frame, "pnlCodeSys")->text(), s("ICD-10-CM:  "));
    EXPECT_EQ(child<QLabel>(&frame, "pnlTargetCodeSys")->text(), s("ICD-9-CM:  "));
    EXPECT_EQ(child<QPlainTextEdit>(&frame, "mmoTargetCode")->toPlainText(), s("427.32"));
    // An empty code leaves the last one shown; the description always follows.
    QTest::keyClick(tv, Qt::Key_Down);
    EXPECT_EQ(frame.SelectedNode(), b);
    EXPECT_EQ(child<QPlainTextEdit>(&frame, "mmoDesc")->toPlainText(),
              s("Persistent atrial fibrillation"));
    EXPECT_EQ(child<QPlainTextEdit>(&frame, "mmoCode")->toPlainText(), s("I48.3"));
    frame.setSelectedNode(nullptr);
    for (const char *memo : {"mmoDesc", "mmoCode", "mmoTargetCode"})
        EXPECT_TRUE(child<QPlainTextEdit>(&frame, memo)->toPlainText().isEmpty()) << memo;
    EXPECT_EQ(child<QLabel>(&frame, "pnlCodeSys")->text(), s("ICD-10-CM:  ")) << "captions stay";
}

TEST_F(TreeGrid, DetailPanelHeights)
{
    frame.setHorizPanelSpace(8);
    frame.setVertPanelSpace(4);
    const int line = QFontMetrics(frame.font()).height();
    const QFontMetrics fm(frame.font());
    // Three rows of one text line each, plus one pixel. The vertical space of 4 does not count
    // here, as it only separates the lines within a wrapped row.
    EXPECT_EQ(hint()->height(), 3 * line + 1);
    const int widest = std::max({fm.horizontalAdvance(s("Description:  ")),
                                 fm.horizontalAdvance(s("SNOMED CT:  ")),
                                 fm.horizontalAdvance(s("ICD-10-CM:  "))});
    EXPECT_EQ(child<QLabel>(&frame, "pnlDescText")->width(), widest + 8);
    EXPECT_EQ(child<QLabel>(&frame, "pnlTargetCodeSys")->width(), widest + 8);

    frame.setShowTargetCode(false);
    // A hidden row keeps a height of 1 instead of 0. With a line height of 15 the panel goes from
    // 46 to 32.
    EXPECT_EQ(hint()->height(), 2 * line + 1 + 1);
    EXPECT_EQ(child<QWidget>(&frame, "pnlTarget")->height(), 1);
    // The caption width comes from the shown rows only.
    frame.setTargetTitle(s("A much longer target caption:  "));
    frame.layoutDetail();
    EXPECT_EQ(
        child<QLabel>(&frame, "pnlCodeSys")->width(),
        std::max(fm.horizontalAdvance(s("Description:  ")), fm.horizontalAdvance(s("SNOMED CT:  ")))
            + 8);

    frame.setShowDescription(false);
    frame.setShowCode(false);
    // Three hidden rows of 1 each and the extra pixel make 4.
    EXPECT_EQ(hint()->height(), 4);

    // A long description wraps and its row grows by lines and their spacing.
    frame.setShowDescription(true);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += s("thrombosis ");
    // qPrintable points into a temporary that lives until the end of this statement, which is
    // enough because node copies the text.
    TLexTreeNode *n = node(qPrintable(text.trimmed()));
    frame.tree()->addTopLevelItem(n);
    frame.setSelectedNode(n);
    const int rowHeight = child<QWidget>(&frame, "pnlDesc")->height();
    // Solves height = lines * line + (lines - 1) * 4 for the number of lines. With a line height
    // of 15, a row of 72 gives 76 / 19 = 4. The division drops any remainder, so the exact height
    // is checked again below.
    const int lines = (rowHeight + 4) / (line + 4);
    EXPECT_GT(lines, 1);
    EXPECT_EQ(rowHeight, lines * line + (lines - 1) * 4);
    EXPECT_EQ(hint()->height(), rowHeight + 1 + 1 + 1);
}

} // namespace
