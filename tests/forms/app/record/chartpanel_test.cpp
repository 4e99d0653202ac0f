// The chart panel of the Demographics page on a session whose procedure call is scripted:
// the load's offers reach the chart with their marks, btnSwitch and its speech, the goal
// change, the chart description on entering it. With CORVANE_SCREENSHOT_DIR set, the panel
// is saved there as chart-panel.png.
#include "accessible_checks.h"
#include "app/record/chartpanel.h"
#include "app/shell/visitsession.h"
#include "broker/wsockerror.h"
#include "controls/inrchart.h"
#include "controls/qn508statictext.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The session's callbacks capture this rig and write to calls, spoken and answer, so those are
// declared ahead of session, and session ahead of the panel built on it. Destruction runs
// backwards: the panel goes first, while the session and the lists still exist.
struct PanelRig
{
    QList<std::pair<QString, QStringList>> calls;
    QStringList spoken;
    // The second parameter picks the figure: "1" gives 62^48 and anything else 55^60. value(1)
    // yields an empty string for a short list, so a missing parameter falls to the second case as
    // well.
    std::function<QStringList(const QStringList &)> answer = [](const QStringList &p) {
        return QStringList {p.value(1) == s("1") ? s("62^48") : s("55^60")};
    };
    // A call is noted in calls before answer runs, so one that throws is recorded too. Because
    // answer is looked up at each call, a test can replace it after the rig is built.
    VisitSession session {{[this](const QString &procedure, const QStringList &parameters) {
                               calls.append({procedure, parameters});
                               return answer(parameters);
                           },
                           [] { return true; }, [this](const QString &text) { spoken << text; }}};
    InrChartPanel panel {session};

    PanelRig()
    {
        // The panel is already constructed when this body runs. The "123" that the switch test
        // finds among its parameters is therefore read later than the panel's constructor.
        session.values().PatientId = s("123");
        session.setPhase(SessionPhase::Running);
    }
    template<typename W>
    W *child(const char *name) const
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns one. The name is streamed into the failure to tell
        // which control is missing.
        W *w = panel.findChild<W *>(s(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // findChild also matches subclasses, so asking for a QLabel finds lblPCgoal, which the first
    // test looks up as a TQN508StaticText.
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    QString caption() const { return child<QGroupBox>("gbxPC")->title(); }
};

TEST(InrChartPanel, DocumentedControlsAndTheirFirstTexts)
{
    PanelRig rig;
    EXPECT_EQ(rig.caption(), s("Percent in Goal (stable):"));
    EXPECT_EQ(rig.child<QGroupBox>("gbxPC")->toolTip(),
              s("Excludes visits in which the patient was considered COMPLEX"));
    // With no figure loaded the label holds a placeholder. showPercentInGoal puts the count in its
    // place, so 62^48 turns "of X" into "of 48".
    EXPECT_EQ(rig.text("lbldenom"), s("of X INR values:"));
    EXPECT_EQ(rig.child<QPushButton>("btnSwitch")->text(), s("&Switch"));
    EXPECT_EQ(rig.child<QPushButton>("btnSwitch")->toolTip(),
              s("This button toggles Percent in Goal to include or exclude visits in which the "
                "patient was considered Complex"));
    EXPECT_EQ(rig.child<QGroupBox>("gbxShow")->title(), s("Show Rate"));
    EXPECT_EQ(rig.text("lblPctOfVisits"), s("of x visits available"));
    EXPECT_EQ(rig.child<InrChart>("chrtINR")->title(), s("INR"));
    EXPECT_NE(rig.child<TQN508StaticText>("lblPCgoal"), nullptr);
    EXPECT_NE(rig.child<TQN508StaticText>("lblRSR"), nullptr);
}

TEST(InrChartPanel, OffersReachTheChartWithTheirOwnMarks)
{
    PanelRig rig;
    InrChart *chart = rig.panel.chart();
    // The local history (newest first from the server, offered oldest first), then outside
    // results, one of them before all local ones.
    rig.panel.clearPoints();
    // Five offers end as three points: the two numeric local results, the cancelled one dropped
    // for having no number, one outside result put in front, and one merged. The second argument
    // places a point in time, the third is its label.
    rig.panel.offerLocalInr(s("2.4"), s("46000.1"), s("12/9/2025"));
    rig.panel.offerLocalInr(s("<1.0"), s("46007.1"), s("12/16/2025"));
    rig.panel.offerLocalInr(s("CANC"), s("46008.1"), s("12/17/2025"));
    // 45990 lies before 46000.1, so this point comes first although it is offered after the local
    // ones.
    rig.panel.offerOutsideInr(s("3.1"), s("45990"), s("11/29/2025"));
    // The time equals that of the local "<1.0", so no fourth point appears. The two texts share
    // one mark, the local one in front.
    rig.panel.offerOutsideInr(s(">1.0"), s("46007.1"), s("12/16/2025"));
    rig.panel.setLeftAxisMaximum(9);

    ASSERT_EQ(chart->count(), 3);
    EXPECT_EQ(chart->leftMaximum(), 9);
    // Marks keep the text as offered, comparison signs included, while the description further
    // down speaks the plotted number: the point marked "<1.0 / >1.0" is read as "The INR value was
    // 1".
    const char *marks[] = {"3.1", "2.4", "<1.0 / >1.0"};
    const char *labels[] = {"11/29/2025", "12/9/2025", "12/16/2025"};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(chart->markText(p), s(marks[p]));
        EXPECT_EQ(chart->point(p).label, s(labels[p]));
    }
    // What the chart paints carries the same marks.
    QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const ChartDrawing drawn = chart->render(painter, QRectF(0, 0, 600, 300));
    painter.end();
    ASSERT_EQ(drawn.marks.size(), 3);
    // Each drawn mark carries the index of its point, so the check does not depend on the order in
    // which marks are painted.
    for (const ChartDrawnText &m : drawn.marks)
        EXPECT_EQ(m.text, s(marks[m.index]));

    // Entering the chart speaks every point, in order.
    EXPECT_EQ(
        rig.panel.chartDescription(),
        (QStringList {s("This chart plots INR as a function of time."), s("The INR value was 3.1"),
                      s("on 11/29/2025"), s("The INR value was 2.4"), s("on 12/9/2025"),
                      s("The INR value was 1"), s("on 12/16/2025")}));
    // Clearing has to drop the stored marks together with the points. The description keeps its
    // opening sentence and says in the second that there is nothing to report.
    rig.panel.clearPoints();
    EXPECT_EQ(chart->count(), 0);
    EXPECT_FALSE(rig.panel.seriesValues().markText(0).has_value());
    EXPECT_EQ(rig.panel.chartDescription().value(1), s("There are no INR values to report."));
}

TEST(InrChartPanel, AMergeAfterThePaintIsOnTheScreen)
{
    // The widget keeps its last picture between paints: a result merged into a point shown
    // already must still reach the screen with its new mark.
    PanelRig rig;
    InrChart *chart = rig.panel.chart();
    rig.panel.offerLocalInr(s("2.4"), s("46000.1"), s("12/9/2025"));
    rig.panel.offerLocalInr(s("3.0"), s("46007.1"), s("12/16/2025"));
    // The panel is not shown in this test. The size gives the chart room to draw, and grab() makes
    // it paint without a window.
    rig.panel.resize(700, 300);
    const QImage before = chart->grab().toImage();
    ASSERT_EQ(chart->lastDrawing().marks.size(), 2);
    EXPECT_EQ(chart->lastDrawing().marks.at(1).text, s("3.0"));

    // The same time, 46007.1, makes this a merge: the number of marks stays at two and just the
    // text of the second changes. A repaint triggered by added points alone would miss it.
    EXPECT_EQ(rig.panel.offerOutsideInr(s(">3.0"), s("46007.1"), s("12/16/2025")).outcome,
              SeriesValues::Outcome::Merged);
    const QImage after = chart->grab().toImage();
    EXPECT_NE(after, before);
    ASSERT_EQ(chart->lastDrawing().marks.size(), 2);
    EXPECT_EQ(chart->lastDrawing().marks.at(1).text, s("3.0 / >3.0"));
    // toImage draws the chart at the same size for comparison with what the widget painted. The
    // formats are aligned first, since images of different formats do not compare equal.
    EXPECT_EQ(after, chart->toImage(chart->size()).convertToFormat(after.format()));
}

TEST(InrChartPanel, FiguresAndTheGoalChange)
{
    PanelRig rig;
    // Both replies are percent^count: the first piece goes to the large figure and the second into
    // the sentence beside it.
    rig.panel.showPercentInGoal({s("62^48")});
    rig.panel.showShowRate({s("87^120")});
    EXPECT_EQ(rig.text("lblPCgoal"), s("62%"));
    EXPECT_EQ(rig.text("lbldenom"), s("of 48 INR values:"));
    EXPECT_EQ(rig.text("lblRSR"), s("87%"));
    EXPECT_EQ(rig.text("lblPctOfVisits"), s("of 120 visits:"));
    // With both pieces empty there is no rate: the figure reads "None" and the sentence about
    // visits disappears instead of showing a blank count.
    rig.panel.showShowRate({s("^")});
    EXPECT_EQ(rig.text("lblRSR"), s("None"));
    EXPECT_EQ(rig.text("lblPctOfVisits"), QString());

    // The title follows the session's.
    rig.session.setChartTitle(s("INR  (Goal: 2.0-3.0)"));
    EXPECT_EQ(rig.panel.chart()->title(), s("INR  (Goal: 2.0-3.0)"));

    EXPECT_TRUE(rig.child<QLabel>("lblPCgoal")->isEnabled());
    // The percentage was computed for the earlier goal, so it is dimmed once the goal changes; its
    // text is not checked here.
    rig.panel.goalRangeChanged();
    EXPECT_FALSE(rig.child<QLabel>("lblPCgoal")->isEnabled());
}

TEST(InrChartPanel, SwitchTwiceReturnsToTheStableFigureAndSpeaksEachOne)
{
    PanelRig rig;
    QSignalSpy switched(&rig.panel, &InrChartPanel::percentInGoalSwitched);
    auto *btnSwitch = rig.child<QPushButton>("btnSwitch");

    // The panel starts on the stable figure, so the first click asks for all visits: the flag goes
    // out empty and the scripted answer is 55^60.
    QTest::mouseClick(btnSwitch, Qt::LeftButton);
    EXPECT_EQ(rig.caption(), s("Percent in Goal (ALL):"));
    EXPECT_EQ(rig.text("lblPCgoal"), s("55%"));
    EXPECT_EQ(rig.text("lbldenom"), s("of 60 INR values:"));
    // The speech follows the update, in the order caption, count, percentage, so it carries the
    // new texts.
    EXPECT_EQ(rig.spoken,
              (QStringList {s("Percent in Goal (ALL):"), s("of 60 INR values:"), s("55%")}));

    QTest::mouseClick(btnSwitch, Qt::LeftButton);
    EXPECT_EQ(rig.caption(), s("Percent in Goal (stable):"));
    EXPECT_EQ(rig.text("lblPCgoal"), s("62%"));
    ASSERT_EQ(rig.calls.size(), 2);
    EXPECT_EQ(rig.calls[0], (std::pair {s("QXKT1 PCGOAL"), QStringList {s("123"), QString()}}));
    // Going back to the stable figure sends "1". The signal carries the same flag as the call,
    // empty for all visits and "1" for stable.
    EXPECT_EQ(rig.calls[1], (std::pair {s("QXKT1 PCGOAL"), QStringList {s("123"), s("1")}}));
    ASSERT_EQ(switched.count(), 2);
    EXPECT_EQ(switched.at(0).at(0).toString(), QString());
    EXPECT_EQ(switched.at(1).at(0).toString(), s("1"));
}

TEST(InrChartPanel, AFailedOrEmptySwitchKeepsTheFigureItShows)
{
    const struct
    {
        const char *name;
        // 10060 is the Winsock code named WSAETIMEDOUT, the word expected in the message box. An
        // empty reply, by contrast, is passed over without a box.
        std::function<QStringList(const QStringList &)> answer;
        bool box;
    } cases[] = {
        {"broker error",
         [](const QStringList &) -> QStringList { throw makeBrokerError(s("recv"), 10060); }, true},
        {"empty result", [](const QStringList &) { return QStringList(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PanelRig rig;
        ScriptedMessageBoxes boxes;
        if (c.box)
            boxes.expect(s("WSAETIMEDOUT"));
        // A known figure is shown first, so that a switch which changed the caption or one label
        // before failing would be noticed.
        rig.panel.showPercentInGoal({s("62^48")});
        rig.answer = c.answer;
        QTest::mouseClick(rig.child<QPushButton>("btnSwitch"), Qt::LeftButton);
        EXPECT_EQ(rig.caption(), s("Percent in Goal (stable):"));
        EXPECT_EQ(rig.text("lblPCgoal"), s("62%"));
        EXPECT_EQ(rig.text("lbldenom"), s("of 48 INR values:"));
        EXPECT_TRUE(rig.spoken.isEmpty());
    }
}

TEST(InrChartPanel, EnteringTheChartSpeaksItsDescription)
{
    PanelRig rig;
    rig.panel.offerLocalInr(s("2.5"), s("46000"), s("12/9/2025"));
    rig.panel.showPercentInGoal({s("62^48")});
    rig.panel.showShowRate({s("87^120")});
    // A control ahead of the panel in the layout gives Tab a place to start from, so the chart
    // gets the focus the way a keyboard user brings it there.
    auto *first = new QPushButton(s("before"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(&rig.panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(rig.panel.chart()->hasFocus());
    // The exact list also shows that the two figures set above are not spoken on entry, and that
    // setting them spoke nothing.
    EXPECT_EQ(rig.spoken,
              (QStringList {s("This chart plots INR as a function of time."),
                            s("The INR value was 2.5"), s("on 12/9/2025")}));
    cvn::test::saveScreenshot(window, s("chart-panel.png"));
    layout->removeWidget(&rig.panel);
    // The layout made the panel a child of the window, which is destroyed before the rig and
    // deletes its children. The panel is a member of the rig, so it must be detached first.
    rig.panel.setParent(nullptr);
}

// A screen reader reads the spoken description as the chart's description and reaches every
// point by its date and value, in date order; the points follow a reload.
TEST(InrChartPanel, TheChartIsDescribedAndItsPointsAreReachable)
{
    PanelRig rig;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(&rig.panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // This one interface serves the whole test, so its description and children must follow the
    // points as they change, with no new query for the chart.
    QAccessibleInterface *chart = cvn::test::accessibleOf(rig.panel.chart());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), s("INR chart"));
    EXPECT_EQ(chart->text(QAccessible::Description),
              s("This chart plots INR as a function of time. There are no INR values to report."));
    EXPECT_EQ(chart->childCount(), 0);

    // The later date is offered first. 45990 sorts before 46001, so the point of 11/20/26 must
    // become child 0.
    rig.panel.offerLocalInr(s("2.4"), s("46001"), s("12/01/26"));
    rig.panel.offerLocalInr(s("3.15"), s("45990"), s("11/20/26"));
    EXPECT_EQ(chart->text(QAccessible::Description),
              s("This chart plots INR as a function of time. The INR value was 3.15 on 11/20/26 "
                "The INR value was 2.4 on 12/01/26"));
    // Besides collecting the names, this checks that each child leads back to the chart and that
    // its index agrees with its position.
    const auto names = [chart]() {
        QStringList found;
        for (int i = 0; i < chart->childCount(); ++i) {
            QAccessibleInterface *point = chart->child(i);
            EXPECT_EQ(point->role(), QAccessible::ListItem);
            EXPECT_EQ(point->parent(), chart);
            EXPECT_EQ(chart->indexOfChild(point), i);
            found << point->text(QAccessible::Name);
        }
        return found;
    };
    EXPECT_EQ(names(), (QStringList {s("11/20/26 INR 3.15"), s("12/01/26 INR 2.4")}));
    // Painted, each point has its place on the screen, inside the chart.
    rig.panel.chart()->repaint();
    // Accessible rectangles and childAt both use screen coordinates, so the centre of a point can
    // be passed back as it is and must hit that same point.
    const QRect first = chart->child(0)->rect();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_TRUE(chart->rect().contains(first));
    EXPECT_EQ(chart->childAt(first.center().x(), first.center().y()), chart->child(0));

    rig.panel.clearPoints();
    EXPECT_EQ(chart->childCount(), 0);
    // Index 0 is used again after the clear; the name must come from the new point and not from
    // one remembered for that index.
    rig.panel.offerLocalInr(s("1.9"), s("46002"), s("12/02/26"));
    EXPECT_EQ(names(), (QStringList {s("12/02/26 INR 1.9")}));
    layout->removeWidget(&rig.panel);
    rig.panel.setParent(nullptr);
}

} // namespace
