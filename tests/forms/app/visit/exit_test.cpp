// Complete and Temp Save through the window against the scripted server: what reaches the
// wire ("QXKT ORDER", "QXKT1 TERASE", "QXKT1 COMPTEST" with its list exactly as the
// completion writes it), and the end of the program.
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

// Line 4 of "QXKT1 ACDATA": the draw scheduled at the last visit, Tuesday 29 Dec 2026 09:30.
QStringList record()
{
    QStringList p(21);
    p[1] = s("2.0-3.0");
    p[2] = s("DVT=I82.40");
    p[3] = s("12/29/26 09:30");
    p[4] = s("01/05/26");
    p[9] = s("0");
    p[18] = s("0|");
    p[20] = s("3");
    return {s("^"), s("^"), s("^"), p.join(u'^'), s("^"), s("0^")};
}

struct VisitWindow
{
    cvn::FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(9, 0))};
    std::unique_ptr<TfrmCorvane> form;

    explicit VisitWindow(CorvaneRig &rig)
    {
        rig.server.answer(s("QXKT1 ACDATA"), record());
        // An INR drawn today, a week before the scheduled draw.
        rig.server.answer(s("QXKT INR"), {s("2.4^^12/22/26^3261222.09")});
        for (const char *p : {"QXKT1 ADDTOP", "QXKT1 COMPTEST", "QXKT1 TERASE", "QXKT ORDER"})
            rig.server.answer(s(p), {s("1")});
        form = rig.start();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    static void press(QWidget *w, Qt::Key key = Qt::Key_Space)
    {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([w]() { return w->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    void comment(const char *text)
    {
        child<QTabWidget>(form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(form.get(), "tsInfo"));
        auto *memo = child<QPlainTextEdit>(form.get(), "memNCom");
        memo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([memo]() { return memo->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), s(text));
    }

    void onExit(const QDate &nextDraw)
    {
        child<QTabWidget>(form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
        child<QDateEdit>(form.get(), "dtpNextApp")->setDate(nextDraw);
        auto *none = child<QCheckBox>(form.get(), "ckbNone");
        if (!none->isChecked())
            press(none);
    }
};

QStringList listOf(const CorvaneRig &rig, const char *procedure)
{
    const QList<ScriptedServer::Request> requests = rig.server.requestsOf(s(procedure));
    if (requests.isEmpty() || requests.last().params.isEmpty()) {
        ADD_FAILURE() << "not called: " << procedure;
        return {};
    }
    QStringList out;
    for (const auto &[key, value] : requests.last().params.first().entries)
        out << key + u'=' + value;
    return out;
}

TEST(ExitPage, CompleteSendsTheVisitAsWrittenAndEndsTheProgram)
{
    CorvaneRig rig;
    ScriptedMessageBoxes noBoxes;
    VisitWindow w(rig);
    w.comment("Doing well.");
    w.onExit(QDate(2027, 1, 5));
    VisitWindow::press(child<QPushButton>(w.form.get(), "btnComp"));

    // "Do not file data for this visit": the order goes to the no-visit location (3), the
    // INR order item is the site's (44), for the next draw without a time.
    const QStringList calls = rig.calls();
    const qsizetype order = calls.indexOf(s("QXKT ORDER"));
    ASSERT_GE(order, 0);
    // Orders, team list, heading, visit, in that order; then closing releases the chart.
    EXPECT_EQ(calls.mid(order),
              (QStringList {s("QXKT ORDER"), s("QXKT1 TERASE"), s("QXKT1 ADDTOP"),
                            s("QXKT1 COMPTEST"), s("QXKT1 UNLOCK")}));
    EXPECT_EQ(rig.parametersOf(s("QXKT ORDER")),
              (QStringList {s("123"), s("63"), s("3"), s("44"), s("1/5/27")}));
    // The INR of 12/22 is a week before the draw scheduled for 12/29: adherence 2. No
    // complication: the broker sends an empty list value as the single character 1.
    EXPECT_EQ(listOf(rig, "QXKT1 COMPTEST"),
              (QStringList {s("0=123"),
                            s("1=12/22/26^^2.4^QNMC^5^35^5|5|5|5|5|5|5^^3261222.0930^63^DVT^"
                              "2.0-3.0^2"),
                            s("2=SAVE"), s("3=3^12^^"), s("4=") + QChar(1), s("5=2"),
                            s("6=Doing well."), s("7=Next draw: 1/5/27@09:30 -DU"), s("8=0")}));
    EXPECT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
}

TEST(ExitPage, TempSaveFilesAnUnfinishedEntryForTodayWithoutOrdersOrTeamList)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Next appointment date is set to TODAY on a temporary save."));
    VisitWindow w(rig);
    w.comment("Called.");
    w.onExit(QDate(2027, 1, 5));
    VisitWindow::press(child<QPushButton>(w.form.get(), "btnTempSave"));

    EXPECT_EQ(child<QDateEdit>(w.form.get(), "dtpNextApp")->date(), QDate(2026, 12, 22));
    EXPECT_FALSE(rig.calls().contains(s("QXKT ORDER")));
    EXPECT_FALSE(rig.calls().contains(s("QXKT1 TERASE")));
    const QStringList list = listOf(rig, "QXKT1 COMPTEST");
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list[2], s("2=TEMPSAVE"));
    EXPECT_EQ(list[6], s("6=Called."));
    EXPECT_EQ(list[7], s("7=ENTRY IN PROGRESS - du"));
    EXPECT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
}

// The visit call fails after the order and the heading were filed: the failure is shown,
// then what was filed and what not; the second press files the visit without placing the
// order again. The list goes on the broker directly, outside the call layer, so a server
// error reaches the standard error display too.
TEST(ExitPage, AFailedVisitCallIsToldAndTheSecondPressFilesTheRestOnce)
{
    for (const CallFailure &c : kCallFailures) {
        if (c.ends)
            continue; // a lost connection ends the run
        SCOPED_TRACE(c.name);
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        VisitWindow w(rig);
        CorvaneRig::showWithShortLimit(*w.form);
        rig.server.answer(s("QXKT1 COMPTEST"), c.reply({s("1^1")}));
        w.comment("Doing well.");
        w.onExit(QDate(2027, 1, 5));
        const bool serverError = QString::fromUtf8(c.name) == u"server error";
        boxes.expect(serverError ? s("M  ERROR=+1^QXKT") : s(c.text));
        boxes.expect(
            s("Filed: the INR order, the preferences.\r\nNot filed: the flowsheet entry."));
        VisitWindow::press(child<QPushButton>(w.form.get(), "btnComp"));
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].caption, s("Error"));
        EXPECT_EQ(boxes.shown()[1].caption, s("Visit Not Filed"));
        EXPECT_TRUE(w.form->isVisible());

        QTest::qWait(500); // a late answer drains
        rig.server.answer(s("QXKT1 COMPTEST"), {s("1^1")});
        VisitWindow::press(child<QPushButton>(w.form.get(), "btnComp"));
        EXPECT_EQ(rig.calls().count(s("QXKT ORDER")), 1);
        EXPECT_EQ(rig.calls().count(s("QXKT1 COMPTEST")), 2);
        EXPECT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
    }
}

} // namespace
