#include "app/record/fraHeader.h"
#include "broker/rpccall.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"
#include "modal_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace corvane_test;

void pick(TQXComboBox *box, int index)
{
    box->setItemIndex(index);
    Q_EMIT box->change();
}

int indexOfItem(TQXComboBox *box, const QString &item)
{
    return static_cast<int>(box->items().toStringList().indexOf(item));
}

struct ShownWindow
{
    explicit ShownWindow(CorvaneRig &rig, CorvaneServices services)
        : form(rig.start(std::move(services)))
    {
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~ShownWindow() { form->close(); }
    TfraHeader *header() const { return child<TfraHeader>(form.get(), "pnlTop"); }
    std::unique_ptr<TfrmCorvane> form;
};

TEST(Header, IndicationSetsItsCodeAndOtherFollowsTheLookup)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    CorvaneServices services = rig.servicesFor();
    QString lookup;
    services.lookUpOtherDiagnosis = [&lookup]() { return lookup; };
    ShownWindow w(rig, std::move(services));
    TQXComboBox *indic = child<TQXComboBox>(w.header(), "cbxIndic");
    QLineEdit *code = child<QLineEdit>(w.header(), "edtICD9");

    pick(indic, 1);
    EXPECT_EQ(code->text(), s("I82.40"));

    // A cancelled lookup empties the code and leaves "Other" chosen ...
    pick(indic, 3);
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(indic->itemIndex(), 3);
    // ... and leaving the box then asks for an indication.
    indic->editBox()->setFocus();
    boxes.expect(
        s("No specific indication entered.\r\nPlease choose a valid ICD-9-CM indication..."));
    QTest::keyClick(indic->editBox(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&boxes]() { return !boxes.shown().isEmpty(); }));
    EXPECT_EQ(boxes.shown().first().caption, s("Indication Required"));
    EXPECT_TRUE(waitUntil([indic]() { return indic->editBox()->hasFocus(); }));

    // A code from the lookup joins the list in order, before "Other".
    lookup = s("I26.99^PULMONARY EMBOLISM");
    pick(indic, 3);
    EXPECT_EQ(
        indic->items().toStringList(),
        (QStringList {s("ATRIAL FIBRILLATION^I48.91"), s("DVT^I82.40"), s("MECHANICAL VALVE^Z95.2"),
                      s("PULMONARY EMBOLISM^I26.99"), s("Other")}));
    EXPECT_EQ(indic->itemIndex(), 3);
    EXPECT_EQ(code->text(), s("I26.99"));
}

// Without a lookup of its own the window opens the lexicon lookup over its server calls:
// the parameters on the wire are the letter's (the encounter date as a number), and the
// concept chosen gives its mapped code.
TEST(Header, OtherOpensTheLexiconLookupOverTheServer)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    rig.server.answer(s("QXWLEX GETFREQ"), {s("1")});
    rig.server.answer(s("QXWDSN4 LEX"),
                      {s("77^Atrial fibrillation^SNOMED CT^9100001^^427.31^^^77")});
    ShownWindow w(rig, rig.servicesFor());
    TQXComboBox *indic = child<TQXComboBox>(w.header(), "cbxIndic");
    auto driver = cvn::test::whenModal([](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), s("frmDSNLex"));
        auto *edit = child<QLineEdit>(dialog, "txtSearch");
        edit->setFocus();
        ASSERT_TRUE(waitUntil([edit]() { return edit->hasFocus(); }));
        QTest::keyClicks(edit, s("atrial fibrillation"));
        QTest::keyClick(edit, Qt::Key_Return);
        // The typed term was found: OK takes it.
        child<QPushButton>(dialog, "cmdOK")->click();
    });
    pick(indic, 3);
    EXPECT_TRUE(driver->ran());
    QList<ScriptedServer::Request> lexicon;
    for (const ScriptedServer::Request &r : rig.server.requests())
        if (r.procedure.startsWith(s("QXW")) && r.procedure != s("QXWU HASKEY"))
            lexicon.append(r);
    ASSERT_EQ(lexicon.size(), 2);
    EXPECT_EQ(lexicon[0].procedure, s("QXWLEX GETFREQ"));
    EXPECT_EQ(lexicon[0].literal(0), s("ATRIAL FIBRILLATION"));
    EXPECT_EQ(lexicon[1].procedure, s("QXWDSN4 LEX"));
    ASSERT_EQ(lexicon[1].params.size(), 5);
    const QStringList sent {lexicon[1].literal(0), lexicon[1].literal(1), lexicon[1].literal(2),
                            lexicon[1].literal(3), lexicon[1].literal(4)};
    EXPECT_EQ(sent,
              (QStringList {s("ATRIAL FIBRILLATION"), s("ICD"), s("3261222.093"), s("0"), s("1")}));
    for (const ScriptedServer::Param &p : lexicon[1].params)
        EXPECT_EQ(p.kind, 0) << "literal parameters";
    EXPECT_EQ(child<QLineEdit>(w.header(), "edtICD9")->text(), s("427.31"));
}

// Keys go to whatever has the focus, as the window hands them on.
void type(const QString &text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

TEST(Header, GoalRangeTypedByTheKeyboardAlone)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ShownWindow w(rig, rig.servicesFor());
    TfraHeader *h = w.header();
    auto *goal = child<QComboBox>(h, "cbxINRGoal");
    auto *range = child<QGroupBox>(h, "gbxINRset");
    auto *minimum = child<QLineEdit>(h, "edtMin");
    auto *maximum = child<QLineEdit>(h, "edtMax");

    // Only the goal's keys stay, whichever widget of the box receives them.
    goal->setFocus();
    ASSERT_TRUE(waitUntil([goal]() { return goal->hasFocus(); }));
    type(s("2x.0a-3.0Z"));
    EXPECT_EQ(goal->currentText(), s("2.0-3.0"));
    EXPECT_EQ(w.form->chartTitle(), s("INR  (Goal: 2.0-3.0)"));

    // A text that is no range cannot leave the box ("2.0-" would complete to an item).
    goal->lineEdit()->clear();
    type(s("1.8-"));
    boxes.expect(s("No specific INR Goal Range entered."));
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&boxes]() { return boxes.shown().size() == 1; }));
    EXPECT_EQ(boxes.shown().last().caption, s("INR Goal Range Required"));
    EXPECT_TRUE(waitUntil([goal]() { return goal->hasFocus(); }));

    // "O" and Enter choose "Other" and open the range, as the list does.
    goal->lineEdit()->clear();
    type(s("O"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([range]() { return range->isVisible(); }));
    EXPECT_FALSE(child<QGroupBox>(h, "gbxContactInfo")->isVisible());
    EXPECT_TRUE(waitUntil([minimum]() { return minimum->hasFocus(); }));

    // Tab moves on from a bound, one separator per bound, Shift+Tab comes back.
    type(s("3.a-5"));
    EXPECT_EQ(minimum->text(), s("3.5"));
    type(s("."));
    EXPECT_EQ(minimum->text(), s("3.5"));
    press(Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([maximum]() { return maximum->hasFocus(); }));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([minimum]() { return minimum->hasFocus(); }));
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([maximum]() { return maximum->hasFocus(); }));

    // Enter with a bound missing asks for both; with the minimum above the maximum the
    // range and the two boxes come out in order.
    boxes.expect(s("Please complete all fields"));
    press(Qt::Key_Return);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(range->isVisible());
    type(s("2"));
    press(Qt::Key_Return);
    EXPECT_EQ(goal->currentText(), s("2-3.5"));
    EXPECT_EQ(minimum->text(), s("2"));
    EXPECT_EQ(maximum->text(), s("3.5"));
    EXPECT_EQ(w.form->chartTitle(), s("INR  (Goal: 2-3.5)"));
    EXPECT_FALSE(range->isVisible());
    EXPECT_TRUE(child<QGroupBox>(h, "gbxContactInfo")->isVisible());
    EXPECT_TRUE(waitUntil([goal]() { return goal->hasFocus(); }));
    EXPECT_EQ(boxes.shown().size(), 2);
}

// A goal chosen from the list colours the last INR against it and dims the percent in goal,
// which was computed for the stored goal.
TEST(Header, AChosenGoalColoursTheLastInrAndDimsPercentInGoal)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT INR"), {s("3.0^^12/20/26^46376.4")});
    rig.server.answer(s("QXKT1 PCGOAL"), {s("64^250")});
    ScriptedMessageBoxes boxes;
    ShownWindow w(rig, rig.servicesFor());
    auto *goal = child<QComboBox>(w.header(), "cbxINRGoal");
    auto *panel = child<QFrame>(w.form.get(), "pnlINR");
    auto *percent = child<QWidget>(w.form.get(), "lblPCgoal");
    EXPECT_TRUE(percent->isEnabled());
    goal->lineEdit()->clear();
    goal->setFocus();
    ASSERT_TRUE(waitUntil([goal]() { return goal->hasFocus(); }));
    press(Qt::Key_Down); // "1.5-2.5": 3.0 lies above it
    EXPECT_EQ(goal->currentText(), s("1.5-2.5"));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_FALSE(percent->isEnabled());
    press(Qt::Key_Down); // "2.0-3.0": in goal, the bound included
    EXPECT_EQ(goal->currentText(), s("2.0-3.0"));
    EXPECT_NE(panel->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST(Header, ClosingTheOtherRangeKeepsTheGoal)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ShownWindow w(rig, rig.servicesFor());
    TfraHeader *h = w.header();
    auto *goal = child<QComboBox>(h, "cbxINRGoal");
    goal->setCurrentIndex(3);
    child<QPushButton>(h, "btnNGClose")->click();
    EXPECT_FALSE(child<QGroupBox>(h, "gbxINRset")->isVisible());
    EXPECT_EQ(goal->currentText(), s("Other"));
    // "Other" without a range may not be left.
    boxes.expect(s("No specific INR Goal Range entered."));
    ASSERT_TRUE(waitUntil([goal]() { return goal->hasFocus(); }));
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&boxes]() { return boxes.shown().size() == 1; }));
    EXPECT_EQ(boxes.shown().last().caption, s("INR Goal Range Required"));
}

TEST(Header, ChoosingAClinicLoadsItsParametersAndEncounter)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKTSET GETCLINS"),
                      {s("HEADER"), s("NORTH^12;ANTICOAG CLINIC"), s("SOUTH^14;SOUTH")});
    rig.server.answer(s("QXKTSET GET"), siteRecord("NORTH"));
    ScriptedMessageBoxes boxes;
    ShownWindow w(rig, rig.servicesFor());
    TQXComboBox *site = child<TQXComboBox>(w.header(), "cbxSite");
    EXPECT_EQ(site->text(), s("NORTH"));
    EXPECT_FALSE(w.form->runValues().ClinicChanged);

    rig.server.answer(s("QXKTSET GET"), siteRecord("SOUTH"));
    pick(site, indexOfItem(site, s("SOUTH^14;SOUTH")));
    EXPECT_EQ(rig.parametersOf(s("QXKTSET GET")).value(0), s("14;SOUTH"));
    EXPECT_EQ(rig.parametersOf(s("QXKT APPTMTCH")), (QStringList {s("123"), s("14;SOUTH")}));
    EXPECT_EQ(w.form->runValues().EncounterDate, s("3261222.1000"));
    EXPECT_TRUE(w.form->runValues().ClinicChanged);
    EXPECT_EQ(site->text(), s("SOUTH"));

    // A clinic without parameters ends the program, through closing: the lock is released.
    rig.server.answer(s("QXKTSET GET"), {QString(17, u'^'), s("^"), s("^"), s("^")});
    boxes.expect(s("Corvane Parameters must be set prior to using this program."));
    pick(site, indexOfItem(site, s("NORTH^12;ANTICOAG CLINIC")));
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

// Choosing a clinic while the server fails: the user is told, the box goes back to the
// clinic it showed and the run keeps its clinic; a lost connection ends the run in order.
TEST(Header, AFailedClinicChangeLeavesTheClinicAsItWas)
{
    for (const CallFailure &c : kCallFailures) {
        SCOPED_TRACE(c.name);
        CorvaneRig rig;
        rig.server.answer(s("QXKTSET GETCLINS"),
                          {s("HEADER"), s("NORTH^12;ANTICOAG CLINIC"), s("SOUTH^14;SOUTH")});
        rig.server.answer(s("QXKTSET GET"), siteRecord("NORTH"));
        ScriptedMessageBoxes boxes;
        ShownWindow w(rig, rig.servicesFor());
        SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(500));
        TQXComboBox *site = child<TQXComboBox>(w.header(), "cbxSite");
        const cvn::RunValues before = w.form->runValues();
        rig.server.answer(s("QXKTSET GET"), c.reply(siteRecord("SOUTH")));

        // The user types the other clinic's name into the focused box.
        site->editBox()->setFocus();
        ASSERT_TRUE(waitUntil([site]() { return site->editBox()->hasFocus(); }));
        boxes.expect(s(c.text));
        QTest::keyClicks(QApplication::focusWidget(), s("S"));

        ASSERT_TRUE(waitUntil([&boxes]() { return !boxes.shown().isEmpty(); }));
        EXPECT_EQ(boxes.shown()[0].caption, s(c.caption));
        EXPECT_EQ(w.form->runValues().ClinicLocation, before.ClinicLocation);
        EXPECT_EQ(w.form->runValues().EncounterDate, before.EncounterDate);
        EXPECT_FALSE(w.form->runValues().ClinicChanged);
        EXPECT_EQ(w.form->isVisible(), !c.ends);
        if (!c.ends) {
            EXPECT_EQ(site->text(), s("NORTH"));
        }
        QTest::qWait(500);
        w.form->close();
        EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), c.ends ? 0 : 1);
    }
}

TEST(Header, LeavingTheClinicBoxEmptyAsksForAClinic)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKTSET GETCLINS"), {s("HEADER"), s("NORTH^12;N"), s("SOUTH^14;S")});
    rig.server.answer(s("QXKTSET GET"), siteRecord("EAST"));
    ScriptedMessageBoxes boxes;
    ShownWindow w(rig, rig.servicesFor());
    TQXComboBox *site = child<TQXComboBox>(w.header(), "cbxSite");
    site->editBox()->setFocus();
    ASSERT_TRUE(waitUntil([site]() { return site->editBox()->hasFocus(); }));
    boxes.expect(s("Must have a Clinic selected to proceed."));
    QTest::keyClick(site->editBox(), Qt::Key_Backtab);
    ASSERT_TRUE(waitUntil([&boxes]() { return !boxes.shown().isEmpty(); }));
    EXPECT_TRUE(waitUntil([site]() { return site->editBox()->hasFocus(); }));
}

} // namespace
