// The reminder on the Demographics page through its widgets and keys: the announcement of a
// stored one, setting with its checks, "Exit Now?" with "QXKT2 REMIND", clearing, Cancel,
// a new patient's reminder, and the spoken hint of the panel.
#include "app/shell/speaker.h"
#include "common/clock.h"
#include "common/screenreader.h"
#include "common/workstation.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

const QDate kToday(2026, 12, 22);

// "QXKT1 ACDATA" of an established patient with the reminder dated reminderDate (empty:
// none) and its lines.
QStringList recordWithReminder(const char *reminderDate, const char *lines = "^")
{
    QStringList line4(21);
    line4[1] = s("2.0-3.0");
    line4[2] = s("ATRIAL FIBRILLATION=I48.91");
    line4[4] = s("01/05/26");
    line4[17] = s(reminderDate);
    line4[18] = s("0|");
    return {s("^"), s("^"), s("^"), line4.join(u'^'), s(lines), s("0^")};
}

struct ReminderWindow
{
    explicit ReminderWindow(CorvaneRig &rig)
        : form(rig.start())
    {
        form->show();
        activate();
        child<QTabWidget>(form.get(), "pcMain")->setCurrentIndex(0);
    }
    ~ReminderWindow()
    {
        if (form->isVisible())
            form->close();
    }
    void activate() const
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Another window takes the activation and gives it back, as a dialog or the host does.
    void activateAgain() const
    {
        QWidget other;
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        activate();
    }
    template<typename W>
    W *get(const char *name) const
    {
        return child<W>(form.get(), name);
    }
    void focus(const char *name) const
    {
        QWidget *w = get<QWidget>(name);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
    }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Space on a button, as the keyboard user presses it.
    void push(const char *name) const
    {
        focus(name);
        press(Qt::Key_Space);
    }
    // Types into memRemind, Return between the lines.
    void type(const char *memoText) const
    {
        focus("memRemind");
        const QStringList lines = s(memoText).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                press(Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), lines.at(i));
        }
    }
    // Moves the reminder date by days with the arrow keys on its day.
    void moveDate(int days) const
    {
        focus("dtpRemind");
        get<QDateEdit>("dtpRemind")->setCurrentSection(QDateTimeEdit::DaySection);
        for (int i = 0; i < std::abs(days); ++i)
            press(days > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    bool panelOpen() const { return get<QWidget>("pnlRemind")->isVisible(); }
    QString button() const { return get<QPushButton>("btnRemind")->text(); }
    QDate date() const { return get<QDateEdit>("dtpRemind")->date(); }
    QString memo() const { return get<QPlainTextEdit>("memRemind")->toPlainText(); }
    int state() const { return form->runValues().ReminderState; }

    cvn::FixedClock clock {QDateTime(kToday, QTime(10, 0))};
    std::unique_ptr<TfrmCorvane> form;
};

// The heading's key 5 and piece 18 as the server received them.
QPair<QString, QString> filedReminder(const CorvaneRig &rig)
{
    const QList<ScriptedServer::Request> sent = rig.server.requestsOf(s("QXKT1 ADDTOP"));
    if (sent.isEmpty() || sent.last().params.isEmpty()) {
        ADD_FAILURE() << "no heading filed";
        return {};
    }
    const auto entries = sent.last().params.first().entries;
    // An empty list value travels as SOH.
    const auto value = [&entries](int key) {
        const QString v = entries.value(key).second;
        return v == QString(QChar(u'\x01')) ? QString() : v;
    };
    return {value(5), value(1).section(u'^', 17, 17)};
}

void saveAndExit(ReminderWindow &w, ScriptedMessageBoxes &boxes)
{
    child<QTabWidget>(w.form.get(), "pcMain")->setCurrentIndex(1);
    boxes.expect(s("This will update heading information in the file"), IDYES);
    w.push("btnSExit");
    EXPECT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
}

TEST(Reminders, AStoredReminderIsAnnouncedOnceWhenDueAndTomorrowsIsNot)
{
    const struct
    {
        const char *date;
        bool announced;
    } cases[] = {{"12/22/26", true}, {"12/01/26", true}, {"12/23/26", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        CorvaneRig rig;
        rig.server.answer(s("QXKT1 ACDATA"), recordWithReminder(c.date, "^call the lab^diet"));
        ScriptedMessageBoxes boxes;
        if (c.announced)
            boxes.expect(
                s("Anticoagulation Reminder message for DOE,JOHN: \r\n call the lab diet"));
        ReminderWindow w(rig);
        if (c.announced) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().first().caption, s("Reminder"));
            EXPECT_TRUE(boxes.shown().first().flags & MB_ICONINFORMATION);
        }
        // Later activations say nothing.
        w.activateAgain();
        w.activateAgain();
        EXPECT_EQ(boxes.shown().size(), c.announced ? 1 : 0);
        EXPECT_EQ(w.state(), 1);
        EXPECT_EQ(w.button(), s("View &Reminder"));
        EXPECT_EQ(w.memo(), s("call the lab\ndiet"));
        EXPECT_EQ(w.date(), cvn::readShortDate(s(c.date)));
    }
}

TEST(Reminders, OkChecksTheTextAndTheDateThenSetsAndFilesWithTheHeading)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), recordWithReminder(""));
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    ScriptedMessageBoxes boxes;
    ReminderWindow w(rig);
    EXPECT_EQ(w.button(), s("Set &Reminder"));
    EXPECT_FALSE(w.panelOpen());

    // The program has run past midnight: "Set" opens on the new today.
    w.clock.advanceDays(1);
    const QDate today = kToday.addDays(1);
    w.push("btnRemind");
    ASSERT_TRUE(w.panelOpen());
    EXPECT_EQ(w.date(), today);
    EXPECT_TRUE(w.get<QWidget>("dtpRemind")->hasFocus());

    boxes.expect(s("Please enter the reminder text"));
    w.push("btnRemOK");
    EXPECT_EQ(boxes.shown().last().caption, s("Reminder Text Needed"));
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QWidget>("memRemind")->hasFocus(); }));

    w.type("call the lab");
    boxes.expect(s("Reminder date must be in the future"));
    w.push("btnRemOK");
    EXPECT_EQ(boxes.shown().last().caption, s("Future Dates Only"));
    EXPECT_TRUE(boxes.shown().last().flags & MB_ICONWARNING);
    EXPECT_TRUE(waitUntil([&w]() { return w.get<QWidget>("dtpRemind")->hasFocus(); }));
    EXPECT_TRUE(w.panelOpen());
    EXPECT_EQ(w.state(), 0);

    w.moveDate(2);
    boxes.expect(s("Reminder Set"));
    boxes.expect(s("Do you want to EXIT the program at this time?"), IDNO);
    w.push("btnRemOK");
    EXPECT_EQ(boxes.shown().at(boxes.shown().size() - 2).caption, s("Reminder Complete"));
    EXPECT_EQ(boxes.shown().last().caption, s("Exit Now?"));
    EXPECT_FALSE(w.panelOpen());
    EXPECT_EQ(w.button(), s("View &Reminder"));
    EXPECT_EQ(w.state(), 1);
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT2 REMIND")).isEmpty());

    // Viewing it keeps its date.
    w.push("btnRemind");
    EXPECT_EQ(w.date(), today.addDays(2));
    w.push("btnRemCan");

    saveAndExit(w, boxes);
    EXPECT_EQ(filedReminder(rig), (QPair<QString, QString> {s("call the lab"), s("12/25/26")}));
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT2 REMIND")).isEmpty());
}

TEST(Reminders, ExitNowStoresTheReminderAloneAndCloses)
{
    const struct
    {
        const char *name;
        bool fails;
    } cases[] = {{"stored", false}, {"server error", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneRig rig;
        if (c.fails)
            rig.server.answer(s("QXKT2 REMIND"),
                              ScriptedServer::Reply::error(s("M  ERROR=+1^QXKT")));
        else
            rig.server.answer(s("QXKT2 REMIND"), {s("1")});
        ScriptedMessageBoxes boxes;
        ReminderWindow w(rig);
        w.push("btnRemind");
        w.type("call the lab\n\nbring the list");
        w.moveDate(2);
        boxes.expect(s("Reminder Set"));
        boxes.expect(s("Do you want to EXIT the program at this time?"), IDYES);
        if (c.fails)
            boxes.expect(s("An error occurred on the server."));
        w.push("btnRemOK");

        // The empty line is left out: the stored list would end there.
        ASSERT_EQ(rig.server.requestsOf(s("QXKT2 REMIND")).size(), 1);
        EXPECT_EQ(rig.parametersOf(s("QXKT2 REMIND")),
                  (QStringList {s("123"), s("12/24/26"), s("call the lab^bring the list")}));
        EXPECT_TRUE(rig.server.requestsOf(s("QXKT1 ADDTOP")).isEmpty());
        if (c.fails) {
            // Not stored: the program stays, and the reminder goes with the heading.
            EXPECT_TRUE(w.form->isVisible());
            EXPECT_EQ(w.state(), 1);
            continue;
        }
        EXPECT_TRUE(waitUntil([&w]() { return !w.form->isVisible(); }));
        // Closed the usual way: the chart is released after the reminder was stored.
        const QStringList calls = rig.calls();
        EXPECT_LT(calls.indexOf(s("QXKT2 REMIND")), calls.lastIndexOf(s("QXKT1 UNLOCK")));
    }
}

TEST(Reminders, AClearedReminderIsRemovedWithTheHeadingAndNotAnnouncedAgain)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), recordWithReminder("12/20/26", "^call the lab"));
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Anticoagulation Reminder message for DOE,JOHN"));
    ReminderWindow w(rig);

    w.push("btnRemind");
    EXPECT_EQ(w.date(), QDate(2026, 12, 20));
    EXPECT_EQ(w.memo(), s("call the lab"));
    boxes.expect(s("Reminder will be eliminated upon completion."));
    w.push("btnRemClear");
    EXPECT_EQ(boxes.shown().last().caption, s("Reminder Cleared"));
    EXPECT_TRUE(boxes.shown().last().flags & MB_ICONWARNING);
    EXPECT_FALSE(w.panelOpen());
    EXPECT_EQ(w.button(), s("Set &Reminder"));
    EXPECT_TRUE(w.memo().isEmpty());
    EXPECT_EQ(w.date(), kToday);
    EXPECT_EQ(w.state(), 2);

    // The window comes back to the front (after that box, for one): the cleared reminder is
    // neither announced again nor set again.
    w.activateAgain();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(w.state(), 2);

    saveAndExit(w, boxes);
    EXPECT_EQ(filedReminder(rig), (QPair<QString, QString> {}));
}

TEST(Reminders, CancelLeavesTheReminderAsItWas)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 ACDATA"), recordWithReminder("12/23/26", "^call the lab"));
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    ScriptedMessageBoxes boxes;
    ReminderWindow w(rig);

    w.push("btnRemind");
    w.type(" and the patient");
    w.moveDate(3);
    w.push("btnRemCan");
    EXPECT_FALSE(w.panelOpen());
    EXPECT_EQ(w.memo(), s("call the lab"));
    EXPECT_EQ(w.date(), QDate(2026, 12, 23));
    EXPECT_EQ(w.button(), s("View &Reminder"));
    EXPECT_EQ(w.state(), 1);

    saveAndExit(w, boxes);
    EXPECT_EQ(filedReminder(rig), (QPair<QString, QString> {s("call the lab"), s("12/23/26")}));
}

TEST(Reminders, ANewPatientsReminderGoesOnlyWithTheHeading)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
    rig.server.answer(s("QXKT1 ADDTOP"), {s("1")});
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    ReminderWindow w(rig);
    ASSERT_TRUE(w.form->runValues().IsNewPatient);
    // The button comes with the chart, once the instructions are closed.
    EXPECT_FALSE(w.get<QWidget>("btnRemind")->isVisible());
    w.push("btnCloseInstr");
    ASSERT_TRUE(w.get<QWidget>("btnRemind")->isVisible());

    w.push("btnRemind");
    w.type("orientation follow-up");
    w.moveDate(7);
    // No "Exit Now?": the patient is not in the clinic's file until the visit is filed.
    boxes.expect(s("Reminder Set"));
    w.push("btnRemOK");
    EXPECT_EQ(boxes.shown().last().caption, s("Reminder Complete"));
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT2 REMIND")).isEmpty());
    EXPECT_EQ(w.state(), 1);

    // What completing or saving the visit files with the heading.
    ASSERT_TRUE(w.form->AddTop());
    EXPECT_EQ(filedReminder(rig),
              (QPair<QString, QString> {s("orientation follow-up"), s("12/29/26")}));
    EXPECT_TRUE(rig.server.requestsOf(s("QXKT2 REMIND")).isEmpty());
}

TEST(Reminders, EnteringThePanelIsSpokenOnlyToAScreenReader)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader ? "screen reader" : "no screen reader");
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        cvn::setScreenReaderProbes({{}, {}, [reader]() { return reader; }});
        QStringList spoken;
        cvn::setSpeaker([&spoken](const QString &text) { spoken.append(text); });
        {
            ReminderWindow w(rig);
            spoken.clear(); // what the start said (the chart's figures)
            w.push("btnRemind");
            // Moving on inside the panel, and a box that takes the focus and gives it back,
            // are no new entering.
            ReminderWindow::press(Qt::Key_Tab);
            boxes.expect(s("Please enter the reminder text"));
            w.push("btnRemOK");
            w.activateAgain();
            w.push("btnRemCan");
            w.push("btnRemind");
        }
        cvn::setSpeaker({});
        cvn::setScreenReaderProbes({});
        // Opened twice: said twice, and nothing else.
        const QString hint = s("Enter the date of the Reminder.");
        EXPECT_EQ(spoken.join(s(" | ")).toStdString(),
                  reader ? QString(hint + s(" | ") + hint).toStdString() : std::string());
    }
}

} // namespace
