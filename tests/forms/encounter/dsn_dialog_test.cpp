// The service-connection dialog driven offscreen with real keys, against the scripted server
// through the main window's guarded call: what initialize asks the server and shows, where
// the focus starts with and without a screen reader, the retry loop of OK, Cancel, the
// parameters of "QXKTX DSNSET" on the wire, and the dialog's look and names.
#include "accessible_checks.h"
#include "common/screenreader.h"
#include "controls/qn508accessibilitymanager.h"
#include "corvane_rig.h"
#include "encounter/fDSN.h"
#include "layout_checks.h"
#include "modal_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using corvane_test::CorvaneRig;
using corvane_test::s;
using cvn::test::child;

const QStringList kDisabilities {s("Service Connected: 70%"), s("TRAUMATIC ARTHRITIS (50% SC)"),
                                 s("LOSS OF MOTION OF THUMB (25% SC)")};

// Every Yes and No box by name, in the order of the rows.
const char *const kBoxes[] = {"chkSCYes",  "chkSCNo",  "chkCVYes",  "chkCVNo",
                              "chkAOYes",  "chkAONo",  "chkIRYes",  "chkIRNo",
                              "chkECYes",  "chkECNo",  "chkSHDYes", "chkSHDNo",
                              "chkMSTYes", "chkMSTNo", "chkHNCYes", "chkHNCNo"};

class DsnDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screenReader(false);
        rig.server.answer(s("QXWDSN SCDIS"), kDisabilities);
        // SC, AO and CV allowed; AO with the default flag.
        rig.server.answer(s("QXWDSN SCSEL"), {s("1^0;1^1;0^0;0^0;0^0;0^0;1^0;0^0")});
        form = rig.start();
        ASSERT_FALSE(form->startupEnded());
        dsn = std::make_unique<TfrmDSN>(
            data,
            [this](const QString &procedure, const QStringList &parameters) {
                return form->session().guardedCall(procedure, parameters);
            },
            form.get());
    }
    void TearDown() override
    {
        dsn.reset();
        if (form)
            form->close();
        cvn::setScreenReaderProbes({});
    }

    static void screenReader(bool running)
    {
        cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                    []() { return QStringList {s("corvane")}; },
                                    [running]() { return running; }});
    }

    QCheckBox *box(const char *name) { return child<QCheckBox>(dsn.get(), name); }
    // The focused control after a key to it.
    static QWidget *press(int key)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
        return QApplication::focusWidget();
    }

    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    TDSNData data;
    std::unique_ptr<TfrmCorvane> form;
    std::unique_ptr<TfrmDSN> dsn;
};

TEST_F(DsnDialogTest, InitializeAsksTheServerAndShowsTheAllowedQuestions)
{
    rig.server.clearRequests();
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("13")));
    // The disabilities first, then the questions, with the encounter's date and location.
    EXPECT_EQ(rig.calls(), (QStringList {s("QXWDSN SCDIS"), s("QXWDSN SCSEL")}));
    EXPECT_EQ(rig.parametersOf(s("QXWDSN SCDIS")), QStringList {s("123")});
    EXPECT_EQ(rig.parametersOf(s("QXWDSN SCSEL")),
              (QStringList {s("123"), s("3261222.093"), s("13")}));
    EXPECT_EQ(child<QPlainTextEdit>(dsn.get(), "memSvcConn")->toPlainText(),
              kDisabilities.join(u'\n'));
    EXPECT_TRUE(dsn->SCConditions().AskAny);
    EXPECT_TRUE(dsn->SCConditions().AODflt);
    for (const char *name : kBoxes) {
        const QString n = s(name);
        const bool allowed =
            n.startsWith(s("chkSC")) || n.startsWith(s("chkAO")) || n.startsWith(s("chkCV"));
        EXPECT_EQ(box(name)->isEnabled(), allowed) << name;
        // The combat-veteran question, never answered, starts as Yes.
        EXPECT_EQ(box(name)->isChecked(), n == s("chkCVYes")) << name;
    }

    // A second preparation replaces the text and the conditions.
    rig.server.answer(s("QXWDSN SCDIS"), {s("Service Connected: NO")});
    rig.server.answer(s("QXWDSN SCSEL"), {s("0^0;0^0;0^0;0^0;0^0;0^0;0^0;0^0")});
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    EXPECT_EQ(child<QPlainTextEdit>(dsn.get(), "memSvcConn")->toPlainText(),
              s("Service Connected: NO"));
    EXPECT_FALSE(dsn->SCConditions().AskAny);
    for (const char *name : kBoxes)
        EXPECT_FALSE(box(name)->isEnabled()) << name;
}

TEST_F(DsnDialogTest, AFailedServerCallLeavesTheQuestionsUnknown)
{
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    ASSERT_TRUE(dsn->SCConditions().AskAny);
    // A later preparation whose question call fails knows no question, and says so.
    boxes.expect(s("An error occurred on the server."));
    rig.server.answer(s("QXWDSN SCSEL"), ScriptedServer::Reply::error(s("M  ERROR=+1^QXWDSN")));
    EXPECT_FALSE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    EXPECT_FALSE(dsn->SCConditions().AskAny);
    // So does one whose disability call fails, before the questions are asked.
    boxes.expect(s("An error occurred on the server."));
    rig.server.answer(s("QXWDSN SCSEL"), {s("1^0;1^1;0^0;0^0;0^0;0^0;1^0;0^0")});
    rig.server.answer(s("QXWDSN SCDIS"), ScriptedServer::Reply::error(s("M  ERROR=+1^QXWDSN")));
    rig.server.clearRequests();
    EXPECT_FALSE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    EXPECT_EQ(rig.calls(), QStringList {s("QXWDSN SCDIS")});
    EXPECT_TRUE(child<QPlainTextEdit>(dsn.get(), "memSvcConn")->toPlainText().isEmpty());
}

// Runs an action each time the dialog is shown, from inside its modal loop: the retry loop
// shows the same dialog again, which a driver made while it is open would not see as new.
class EachShowing : public QObject
{
public:
    EachShowing(QWidget *dialog, std::function<void(int)> action)
        : m_action(std::move(action))
    {
        dialog->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            const int n = ++m_count;
            QTimer::singleShot(0, this, [this, n]() { m_action(n); });
        }
        return false;
    }

private:
    std::function<void(int)> m_action;
    int m_count = 0;
};

// OK with a missing answer shows its box and the dialog again with the answers kept; the
// second OK with every answer given ends the showing. Driven by keys only.
TEST_F(DsnDialogTest, OkRetriesUntilEveryAllowedQuestionIsAnswered)
{
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    boxes.expect(s("Service Connected Condition to receive DSN credit."));
    boxes.expect(s("Agent Orange Exposure to receive DSN credit."));
    QPushButton *ok = child<QPushButton>(dsn.get(), "btnOK");
    EachShowing showings(dsn.get(), [&](int n) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(dsn.get()));
        if (n == 1) {
            // The focus starts in the first box that takes it: SC Yes.
            EXPECT_EQ(QApplication::focusWidget(), box("chkSCYes"));
            // Tab to SC No, and OK with nothing answered.
            EXPECT_EQ(press(Qt::Key_Tab), box("chkSCNo"));
            ok->setFocus();
            press(Qt::Key_Space);
        } else if (n == 2) {
            // SC No now; AO is still open.
            box("chkSCNo")->setFocus();
            press(Qt::Key_Space);
            EXPECT_TRUE(box("chkSCNo")->isChecked());
            ok->setFocus();
            press(Qt::Key_Return);
        } else if (n == 3) {
            // The boxes kept their state; AO Yes keeps SC No.
            EXPECT_TRUE(box("chkSCNo")->isChecked());
            box("chkAOYes")->setFocus();
            press(Qt::Key_Space);
            EXPECT_TRUE(box("chkAOYes")->isChecked() && box("chkSCNo")->isChecked());
            ok->setFocus();
            press(Qt::Key_Return);
        } else {
            ADD_FAILURE() << "shown a " << n << "th time";
            dsn->reject();
        }
    });
    EXPECT_TRUE(dsn->showUntilAnswered());
    EXPECT_EQ(showings.count(), 3);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(0).caption, s("Service Connection Required"));
    EXPECT_EQ(boxes.shown().at(0).flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(boxes.shown().at(1).caption, s("Agent Orange Exposure Required"));
    EXPECT_EQ(data.GetSCString(), s("^SC~0^AO~1^IR~^EC~^MST~^HNC~^CV~1^SHAD~"));
}

// A keyboard user answers with Space and leaves with Enter wherever the focus is: Enter in a
// box presses OK, whose check brings the missing answer's message and the dialog back.
TEST_F(DsnDialogTest, EnterInTheQuestionsPressesOk)
{
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    boxes.expect(s("Service Connected Condition to receive DSN credit."));
    QStringList cycle;
    EachShowing showings(dsn.get(), [&](int n) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(dsn.get()));
        if (n == 1) {
            EXPECT_EQ(QApplication::focusWidget(), box("chkSCYes"));
            cycle = cvn::test::tabCycle(box("chkSCYes"), 8);
            box("chkSCYes")->setFocus();
            press(Qt::Key_Return);
            // An Enter that does nothing would leave this showing open for good.
            QTimer::singleShot(2000, dsn.get(), [this, &showings]() {
                if (showings.count() == 1 && dsn->isVisible()) {
                    ADD_FAILURE() << "Enter in a box left the dialog open";
                    dsn->reject();
                }
            });
        } else if (n == 2) {
            EXPECT_EQ(press(Qt::Key_Tab), box("chkSCNo"));
            press(Qt::Key_Space);
            for (int i = 0; i < 3; ++i)
                press(Qt::Key_Tab); // CV Yes, CV No, AO Yes
            EXPECT_EQ(press(Qt::Key_Tab), box("chkAONo"));
            press(Qt::Key_Space);
            press(Qt::Key_Enter); // the keypad's
        } else {
            ADD_FAILURE() << "shown a " << n << "th time";
            dsn->reject();
        }
    });
    EXPECT_TRUE(dsn->showUntilAnswered());
    EXPECT_EQ(showings.count(), 2);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(data.GetSCString(), s("^SC~0^AO~0^IR~^EC~^MST~^HNC~^CV~1^SHAD~"));
    // The enabled boxes row by row, the buttons, then the disabilities' text.
    EXPECT_EQ(cycle,
              (QStringList {s("chkSCNo"), s("chkCVYes"), s("chkCVNo"), s("chkAOYes"), s("chkAONo"),
                            s("btnOK"), s("btnCancel"), s("memSvcConn")}));
}

TEST_F(DsnDialogTest, CancelWritesNothingAndEscapeDoesNotLeave)
{
    data.setSCRelated(cvn::kAnswerNo);
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    EXPECT_TRUE(box("chkSCNo")->isChecked());
    auto driver = cvn::test::whenModal([this](QWidget *) {
        press(Qt::Key_Space); // SC Yes: the exposures close
        EXPECT_FALSE(box("chkAOYes")->isEnabled());
        press(Qt::Key_Escape);
        EXPECT_TRUE(dsn->isVisible()) << "Escape closed the dialog";
        child<QPushButton>(dsn.get(), "btnCancel")->setFocus();
        press(Qt::Key_Return);
    });
    EXPECT_FALSE(dsn->showUntilAnswered());
    EXPECT_EQ(data.GetSCString(), s("^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~"));
}

TEST_F(DsnDialogTest, WithAScreenReaderTheDisabilitiesComeFirst)
{
    screenReader(true);
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    auto *memo = child<QPlainTextEdit>(dsn.get(), "memSvcConn");
    // A caret left at the end by an earlier look.
    memo->moveCursor(QTextCursor::End);
    auto driver = cvn::test::whenModal([this, memo](QWidget *) {
        EXPECT_TRUE(cvn::test::waitUntil([memo]() { return memo->hasFocus(); }));
        EXPECT_EQ(memo->textCursor().position(), 0);
        // The lines can be walked, but not changed.
        press(Qt::Key_Down);
        EXPECT_GT(memo->textCursor().position(), 0);
        QTest::keyClicks(memo, s("x"));
        EXPECT_EQ(memo->toPlainText(), kDisabilities.join(u'\n'));
        // Tab leaves the text for the questions.
        EXPECT_EQ(press(Qt::Key_Tab), box("chkSCYes"));
        child<QPushButton>(dsn.get(), "btnCancel")->click();
    });
    EXPECT_FALSE(dsn->showUntilAnswered());
}

TEST_F(DsnDialogTest, DsnsetParametersOnTheWire)
{
    data.setSCRelated(cvn::kAnswerNo);
    data.setCVRelated(cvn::kAnswerYes);
    cvn::DSNSetValues v;
    v.PatientId = s("123");
    v.ProviderId = s("63");
    v.CosignerId = s("77");
    v.EncounterExtraItem = s("EXTRA");
    v.VisitTypeCode = s("99212");
    v.IndicationCode = s("I48.91 ");
    v.EncounterLocation = s("12");
    v.EncounterDate = s("3261222.093");
    v.ServiceCategory = s("A");
    v.IndicationText = s("ATRIAL FIBRILLATION");
    rig.server.answer(s("QXKTX DSNSET"), QStringList {});
    ASSERT_TRUE(form->session().guardedAction(
        [&]() { cvn::fileEncounterData(form->session().procedureCall(), v, data); }));
    const QList<ScriptedServer::Request> sent = rig.server.requestsOf(s("QXKTX DSNSET"));
    ASSERT_EQ(sent.size(), 1);
    QStringList literals;
    for (const ScriptedServer::Param &p : sent.first().params) {
        EXPECT_EQ(p.kind, 0) << "every parameter is a literal";
        literals.append(p.value);
    }
    EXPECT_EQ(literals,
              (QStringList {s("123"),
                            s("77~63|EXTRA|99212|I48.91|^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1"
                              "^SHAD~"),
                            s("12"), s("3261222.093"), s("A"), s("ATRIAL FIBRILLATION"), s("^"),
                            s("^")}));
}

TEST_F(DsnDialogTest, LooksAsDesignedAndEveryControlIsNamed)
{
    ASSERT_TRUE(dsn->initialize(s("123"), s("3261222.093"), s("12")));
    EXPECT_EQ(dsn->windowTitle(), s("Service Connection"));
    EXPECT_EQ(dsn->objectName(), s("frmDSN"));
    EXPECT_FALSE(dsn->windowFlags() & Qt::WindowCloseButtonHint) << "no close box";
    EXPECT_FALSE(dsn->windowFlags()
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(child<QGroupBox>(dsn.get(), "gbVisitRelatedTo")->title(), s("Visit Related To"));
    // Captions name the question and the column; the Yes box shows its box alone.
    EXPECT_EQ(box("chkSCYes")->accessibleName(), s("Service Connected Condition     Yes"));
    EXPECT_EQ(box("chkSCNo")->text(), s("Service Connected Condition    No"));
    EXPECT_EQ(box("chkECNo")->text(), s("Southwest Asia Conditions     No"));
    EXPECT_EQ(box("chkSHDYes")->accessibleName(), s("Shipboard Hazard and Defense     Yes"));
    EXPECT_EQ(box("chkMSTNo")->property("tag").toInt(), 15);
    EXPECT_EQ(box("chkSHDYes")->property("tag").toInt(), 8);
    EXPECT_TRUE(child<QPushButton>(dsn.get(), "btnOK")->isDefault());
    EXPECT_FALSE(child<QPushButton>(dsn.get(), "btnCancel")->isDefault());
    EXPECT_NE(TQN508AccessibilityManager::of(dsn.get()), nullptr);
    EXPECT_EQ(cvn::test::unnamedNodes(dsn.get()), QStringList());

    QStringList controls {s("memSvcConn"), s("gbVisitRelatedTo"), s("btnOK"), s("btnCancel")};
    for (const char *name : kBoxes)
        controls.append(s(name));
    cvn::test::checkWindowLayout(*dsn, s("service-connection"), controls);
    // The design keeps its size.
    EXPECT_GE(dsn->width(), 444);
    EXPECT_GE(dsn->height(), 214);
    for (QWidget *w : dsn->findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QPlainTextEdit *>(w))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << qPrintable(w->objectName()) << " has no accessible name";
        if (!w->toolTip().isEmpty()) {
            EXPECT_EQ(a->text(QAccessible::Description), w->toolTip())
                << qPrintable(w->objectName());
        }
    }
    EXPECT_EQ(child<QPushButton>(dsn.get(), "btnOK")->accessibleDescription(),
              s("Click to Accept changes"));
    dsn->hide();
}

} // namespace
