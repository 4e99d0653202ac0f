// The "Return for INR Draw" group through its widgets and keys: the draw date checked
// against weekends and no-draw days when the picker is left, the +14/+28 days buttons and
// the appointment time's hour rule.
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

namespace {

using namespace corvane_test;

// Line 4 of "QXKT1 ACDATA": next draw Tuesday 29 Dec 2026 09:30 and the no-draw days.
QStringList record(const char *noDraw)
{
    QStringList p(21);
    p[1] = s("2.0-3.0");
    p[2] = s("DVT=I82.40");
    p[3] = s("12/29/26 09:30");
    p[4] = s("01/05/26");
    p[9] = s("0");
    p[18] = s("0|");
    p[20] = s(noDraw);
    return {s("^"), s("^"), s("^"), p.join(u'^'), s("^"), s("0^")};
}

struct ExitWindow
{
    ExitWindow(CorvaneRig &rig, const char *noDraw, bool apptTime = false)
    {
        rig.server.answer(s("QXKT1 ACDATA"), record(noDraw));
        if (apptTime) {
            QStringList site = siteRecord();
            site[1] = s("DR WHO^MD^CLINIC^555|556^HEADING^5^1");
            rig.server.answer(s("QXKTSET GET"), site);
        }
        form = rig.start();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        child<QTabWidget>(form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(form.get(), "tsExit"));
    }
    ~ExitWindow() { form->close(); }

    QDateEdit *picker() const { return child<QDateEdit>(form.get(), "dtpNextApp"); }
    // The date typed into the picker, section by section, then Tab out of it.
    void typeAndLeave(const QDate &date) const
    {
        QDateEdit *p = picker();
        p->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([p]() { return p->hasFocus(); }));
        p->setSelectedSection(QDateTimeEdit::MonthSection);
        // Each full section moves on to the next by itself.
        QTest::keyClicks(p, date.toString(s("MMddyy")));
        EXPECT_EQ(p->date(), date);
        QTest::keyClick(p, Qt::Key_Tab);
    }

    cvn::FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(10, 0))};
    const cvn::ScopedWorkstationLocale en {QLocale(s("en_US"))};
    std::unique_ptr<TfrmCorvane> form;
};

// Monday 28 Dec 2026 and the days after it.
QDate day(int offset)
{
    return QDate(2026, 12, 28).addDays(offset);
}

TEST(ReturnForInr, EveryWeekdayAgainstTheNoDrawDays)
{
    const struct
    {
        const char *noDraw;
        int offset; // from Monday 28 Dec
        int weekendAnswer;
        const char *boxes; // captions, "|"-joined
        QDate after; // what the picker shows once left
    } cases[] = {
        {"35", 0, IDYES, "", day(0)},
        {"35", 1, IDYES, "", day(1)},
        {"35", 2, IDYES, "No Draw Day", QDate(2026, 12, 29)},
        {"35", 3, IDYES, "", day(3)},
        {"35", 4, IDYES, "No Draw Day", QDate(2026, 12, 29)},
        {"35", 5, IDYES, "Saturday Draw Date", day(5)},
        {"35", 6, IDNO, "Sunday Draw Date", day(7)},
        {"35", 5, IDNO, "Saturday Draw Date", day(7)},
        // A weekend moved onto a no-draw Monday is refused like the Monday itself.
        {"1", 5, IDNO, "Saturday Draw Date|No Draw Day", QDate(2026, 12, 29)},
        {"1", 0, IDYES, "No Draw Day", QDate(2026, 12, 29)},
        // Without restrictions the panel is hidden and every weekday is taken.
        {"", 2, IDYES, "", day(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "no-draw " << c.noDraw << " day " << c.offset);
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        boxes.allowUnexpected();
        ExitWindow w(rig, c.noDraw);
        if (QString::fromUtf8(c.boxes).startsWith(s("Saturday"))
            || QString::fromUtf8(c.boxes).startsWith(s("Sunday")))
            boxes.expect(s("You've selected a"), c.weekendAnswer);
        w.typeAndLeave(day(c.offset));
        QStringList captions;
        for (const auto &b : boxes.shown())
            captions.append(b.caption);
        EXPECT_EQ(captions.join(u'|'), s(c.boxes));
        EXPECT_EQ(w.picker()->date(), c.after);
        // A refused date keeps the focus in the picker.
        if (captions.contains(s("No Draw Day"))) {
            QDateEdit *p = w.picker();
            EXPECT_TRUE(waitUntil([p]() { return p->hasFocus(); }));
        }
    }
}

TEST(ReturnForInr, QuickDatesCountFromTheVisitInr)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ExitWindow w(rig, "");
    // An INR of 20 days ago plus 14 lies in the past: today + 14 (Tuesday 5 Jan 2027).
    w.form->session().setVisitInr(s("2.4"), s("12/02/26"));
    auto *plus14 = child<QPushButton>(w.form.get(), "btnPlus14");
    plus14->setFocus();
    QTest::keyClick(plus14, Qt::Key_Space);
    EXPECT_EQ(w.picker()->date(), QDate(2027, 1, 5));
    EXPECT_TRUE(waitUntil([&w]() { return w.picker()->hasFocus(); }));
    // From an INR of 20 Dec: + 28 days is Sunday 17 Jan, declined: Monday 18 Jan.
    w.form->session().setVisitInr(s("2.4"), s("12/20/26"));
    boxes.expect(s("You've selected a Sunday."), IDNO);
    auto *plus28 = child<QPushButton>(w.form.get(), "btnPlus28");
    plus28->setFocus();
    QTest::keyClick(plus28, Qt::Key_Space);
    EXPECT_EQ(w.picker()->date(), QDate(2027, 1, 18));
}

TEST(ReturnForInr, AppointmentHoursFromSevenToBeforeSix)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ExitWindow w(rig, "", true);
    auto *time = child<QTimeEdit>(w.form.get(), "dtpAppTime");
    ASSERT_FALSE(time->isHidden());
    // The stored 09:30 is the accepted time.
    EXPECT_EQ(w.form->runValues().ApptTimeText, s("09:30"));
    time->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([time]() { return time->hasFocus(); }));
    // The hours, then the minutes (a full section moves on by itself).
    const auto typeTime = [time](const char *text) {
        time->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(time, s(text));
    };
    typeTime("06");
    EXPECT_EQ(time->time(), QTime(9, 30));
    typeTime("1745");
    EXPECT_EQ(time->time(), QTime(17, 45));
    EXPECT_EQ(w.form->runValues().ApptTimeText, s("17:45"));
    EXPECT_EQ(w.form->runValues().LastAcceptedApptTime, QTime(17, 45));
    typeTime("18");
    EXPECT_EQ(time->time(), QTime(17, 45));
    EXPECT_EQ(w.form->runValues().ApptTimeText, s("17:45"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
