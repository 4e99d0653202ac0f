// The flowsheet page: the grid's columns and rows, the comments or complications of the
// selected cell with real keys and clicks, the newest entries in view, a long history
// filled in one step, and the messages of showing and leaving the page in the window.
#include "app/flowsheet/flowsheetdata.h"
#include "app/flowsheet/fraFlowsheet.h"
#include "app/shell/visitsession.h"
#include "corvane_rig.h"
#include "layout_checks.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using namespace corvane_test;

QStringList threeVisits()
{
    return {s("2,2|10/1/2026^12^2.4^QNMC^5^35^^Phone^^NURSE,ANN"),
            s("dose unchanged"),
            s("next draw in 4 weeks"),
            s("minor bleeding"),
            s("bruising"),
            s("0,0|11/1/2026^40^>8^^5^30^^Letter^^NURSE,BOB"),
            s("1,0|12/1/2026^41^2.1^^5^32.5^^In person^^DR,CAL"),
            s("held one dose")};
}

// n visits, one comment each, dated a week apart.
QStringList visits(int n)
{
    QStringList out;
    const QDate first(2016, 1, 4);
    for (int i = 0; i < n; ++i) {
        out << QStringLiteral("1,%1|%2^%3^2.%4^QNMC^5^35^5|5|5|5|5|5|5^Phone^^NURSE,ANN")
                   .arg(i % 17 == 0 ? 1 : 0)
                   .arg(first.addDays(7 * i).toString(s("M/d/yyyy")))
                   .arg(i + 1)
                   .arg(i % 10);
        out << QStringLiteral("comment of visit %1").arg(i + 1);
        if (i % 17 == 0)
            out << QStringLiteral("complication of visit %1").arg(i + 1);
    }
    return out;
}

// The page on its own, over a session that is running and calls no server.
struct PageRig
{
    cvn::VisitSession session {{[](const QString &, const QStringList &) { return QStringList(); },
                                [] { return true; },
                                {}}};
    TfraFlowsheet page {session, nullptr};

    PageRig()
    {
        session.setPhase(cvn::SessionPhase::Running);
        page.resize(600, 420);
    }
};

QTableView *grid(QWidget *page)
{
    return child<QTableView>(page, "stgAC");
}

void clickCell(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The top row the grid shows, as a grid row (the header is row 0, entry i is row i + 1).
int topGridRow(QTableView *view)
{
    return view->rowAt(0) + 1;
}

TEST(FlowsheetPage, GridColumnsAndRowsOfASmallHistory)
{
    PageRig rig;
    rig.page.showFlowsheet(cvn::parseFlowsheet(threeVisits()));
    cvn::test::checkWindowLayout(
        rig.page, s("flowsheet"),
        {s("lblACAct"), s("stgAC"), s("sbxComm"), s("lblFS"), s("memComm"), s("btnEdit")});
    QTableView *view = grid(&rig.page);
    EXPECT_EQ(view->toolTip(), s("Select ROW to see comments."));
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_TRUE(view->horizontalHeader()->isVisible());
    ASSERT_EQ(view->model()->columnCount(), 5);
    const char *headers[] = {"INR date", "INR", "Pt Notice", "TWD", "Comp"};
    const int designWidths[] = {66, 53, 53, 53, 42};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), s(headers[c]));
        EXPECT_GE(view->columnWidth(c), designWidths[c]);
        // Every column is in view beside the scroll bar, without scrolling sideways.
        EXPECT_LE(view->columnViewportPosition(c) + view->columnWidth(c),
                  view->viewport()->width());
    }
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // One row per header line; comment and complication lines make no rows.
    ASSERT_EQ(view->model()->rowCount(), 3);
    const char *rows[3][5] = {{"10/1/2026", "2.4", "Phone", "35", " *"},
                              {"11/1/2026", ">8", "Letter", "30", ""},
                              {"12/1/2026", "2.1", "In person", "32.5", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(view->model()->index(r, c).data().toString(), s(rows[r][c])) << r << c;
    // With entries to edit, edit mode is offered.
    EXPECT_TRUE(child<QPushButton>(&rig.page, "btnEdit")->isEnabled());
    EXPECT_EQ(child<QLabel>(&rig.page, "lblACAct")->text(),
              s("Anticoagulation Activity (in order of INR entry)"));
}

TEST(FlowsheetPage, SelectingACellShowsItsCommentsOrComplications)
{
    PageRig rig;
    ScriptedMessageBoxes boxes;
    rig.page.showFlowsheet(cvn::parseFlowsheet(threeVisits()));
    cvn::test::show(rig.page);
    QTableView *view = grid(&rig.page);
    auto *label = child<QLabel>(&rig.page, "lblFS");
    auto *memo = child<QPlainTextEdit>(&rig.page, "memComm");
    EXPECT_EQ(label->text(), s("Comments:"));
    EXPECT_TRUE(memo->isReadOnly());

    // The marked complication cell of the first entry.
    clickCell(view, 0, 4);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(label->text(), s("Complications Noted:"));
    EXPECT_EQ(memo->toPlainText(), s("minor bleeding\nbruising"));
    // Any other cell of the row: its comments.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(label->text(), s("Comments:"));
    EXPECT_EQ(memo->toPlainText(), s("dose unchanged\nnext draw in 4 weeks"));
    // An entry without comments shows "none".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(memo->toPlainText(), s("none"));
    // The complication column of an entry without complications shows the comments.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(label->text(), s("Comments:"));
    EXPECT_EQ(memo->toPlainText(), s("none"));
    clickCell(view, 2, 1);
    EXPECT_EQ(memo->toPlainText(), s("held one dose"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A new history replaces the old one and clears what was shown.
    rig.page.showFlowsheet(cvn::parseFlowsheet(visits(2)));
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    clickCell(view, 0, 4);
    EXPECT_EQ(label->text(), s("Complications Noted:"));
    EXPECT_EQ(memo->toPlainText(), s("complication of visit 1"));
}

// Filled while the page is hidden (as at start-up), the grid shows the newest entries once
// the page is shown: with 12 entries the top row is row 5. The grid shows eight rows, so
// nine entries need the newest scrolled in as well.
TEST(FlowsheetPage, TheNewestEntriesAreInView)
{
    const struct
    {
        int entries;
        int top;
    } cases[] = {{12, 5}, {9, 2}, {8, 1}, {40, 33}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries);
        PageRig rig;
        rig.page.showFlowsheet(cvn::parseFlowsheet(visits(c.entries)));
        cvn::test::show(rig.page);
        QTableView *view = grid(&rig.page);
        EXPECT_TRUE(waitUntil([&] { return topGridRow(view) == c.top; }, 2000)) << topGridRow(view);
        const QRect last = view->visualRect(view->model()->index(c.entries - 1, 0));
        EXPECT_TRUE(view->viewport()->rect().contains(last));
        // The rule places the grid once; the user's own scrolling is then left alone.
        clickCell(view, c.entries - 1, 1);
        EXPECT_EQ(topGridRow(view), c.top);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(topGridRow(view), 1);
        rig.page.resize(rig.page.width() + 10, rig.page.height());
        QTest::qWait(20);
        EXPECT_EQ(topGridRow(view), 1);
    }
}

// 500 visits arrive in one model reset, not row by row, and the keys move through them.
TEST(FlowsheetPage, ALongHistoryFillsInOneStep)
{
    PageRig rig;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("none are yet available"));
    cvn::test::show(rig.page);
    ASSERT_TRUE(waitUntil([&] { return !boxes.pending(); }));
    QTableView *view = grid(&rig.page);
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    QElapsedTimer clock;
    clock.start();
    rig.page.showFlowsheet(cvn::parseFlowsheet(visits(500)));
    QTest::qWait(0);
    const qint64 fillMs = clock.elapsed();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(view->model()->rowCount(), 500);
    EXPECT_TRUE(waitUntil([&] { return topGridRow(view) == 493; }, 2000)) << topGridRow(view);
    std::printf("500 entries filled and laid out in %lld ms\n", static_cast<long long>(fillMs));

    view->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->currentIndex().row(), 0);
    clock.restart();
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    std::printf("70 page-downs through 500 entries in %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(view->currentIndex().row(), 499);
    EXPECT_EQ(child<QPlainTextEdit>(&rig.page, "memComm")->toPlainText(),
              s("comment of visit 500"));
}

struct WindowRig
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;
    TfraFlowsheet *page = nullptr;
    QTabWidget *tabs = nullptr;

    WindowRig()
    {
        rig.server.answer(s("QXKT1 FLOWTT"), threeVisits());
        form = rig.start();
        page = child<TfraFlowsheet>(form.get(), "tsFlow");
        tabs = child<QTabWidget>(form.get(), "pcMain");
    }

    // A click on the page's tab, as the user chooses it.
    void clickTab(QWidget *target)
    {
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(target)).center());
    }
};

TEST(FlowsheetPage, ShowingThePageWithoutEntriesTellsTheUser)
{
    WindowRig w;
    w.page->showFlowsheet(cvn::parseFlowsheet({s("0,0|")}));
    cvn::test::show(*w.form);
    w.boxes.expect(s("This tab is designed for editing existing flowsheet entries,\r\nbut none "
                     "are yet available for this patient."));
    w.clickTab(w.page);
    ASSERT_TRUE(waitUntil([&] { return !w.boxes.pending(); }));
    EXPECT_EQ(w.boxes.shown().last().caption, s("No Flowsheet Entries"));
    EXPECT_EQ(w.boxes.shown().last().flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(w.tabs->currentWidget(), w.page);
    EXPECT_FALSE(child<QPushButton>(w.page, "btnEdit")->isEnabled());
    // The one empty row has nothing to select into the memo.
    EXPECT_EQ(grid(w.page)->model()->rowCount(), 1);

    // With entries the page shows without a word.
    w.page->showFlowsheet(cvn::parseFlowsheet(threeVisits()));
    w.clickTab(child<QWidget>(w.form.get(), "tsDem"));
    w.clickTab(w.page);
    QTest::qWait(30);
    EXPECT_EQ(w.boxes.shown().size(), 1);
}

TEST(FlowsheetPage, LeavingWithAPendingDailyDosingChangeReturnsToThePage)
{
    WindowRig w;
    w.page->showFlowsheet(cvn::parseFlowsheet(threeVisits()));
    bool pending = false;
    w.page->setDailyDosingPending([&pending] { return pending; });
    // What the window does with the request.
    QObject::connect(w.page, &TfraFlowsheet::showTabRequested, w.tabs,
                     [&w] { w.tabs->setCurrentWidget(w.page); });
    QSignalSpy requests(w.page, &TfraFlowsheet::showTabRequested);
    cvn::test::show(*w.form);
    w.clickTab(w.page);
    QWidget *enterInfo = child<QWidget>(w.form.get(), "tsInfo");

    // Nothing pending: the user goes where they chose.
    w.clickTab(enterInfo);
    QTest::qWait(30);
    EXPECT_EQ(w.tabs->currentWidget(), enterInfo);
    EXPECT_EQ(requests.count(), 0);

    w.clickTab(w.page);
    pending = true;
    w.boxes.expect(s("Please ACCEPT or CANCEL changes to daily dosing"));
    w.clickTab(enterInfo);
    ASSERT_TRUE(waitUntil([&] { return !w.boxes.pending(); }));
    EXPECT_EQ(w.boxes.shown().last().caption, s("Accept Changes"));
    EXPECT_EQ(w.boxes.shown().last().flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return w.tabs->currentWidget() == w.page; }));
    // Coming back is not a second leave: one box only.
    QTest::qWait(30);
    EXPECT_EQ(w.boxes.shown().size(), 1);

    // Closing the window is not leaving the page.
    pending = true;
    w.boxes.allowUnexpected();
    const qsizetype before = w.boxes.shown().size();
    w.form->hide();
    QTest::qWait(30);
    for (qsizetype i = before; i < w.boxes.shown().size(); ++i)
        EXPECT_NE(w.boxes.shown().at(i).caption, s("Accept Changes"));
}

TEST(FlowsheetPage, ANewPatientHasNoCommentBox)
{
    PageRig rig;
    rig.page.presentNewPatient();
    ScriptedMessageBoxes boxes;
    boxes.expect(s("none are yet available"));
    cvn::test::show(rig.page);
    ASSERT_TRUE(waitUntil([&] { return !boxes.pending(); }));
    EXPECT_FALSE(child<QScrollArea>(&rig.page, "sbxComm")->isVisible());
    EXPECT_EQ(grid(&rig.page)->model()->rowCount(), 0);
}

} // namespace
