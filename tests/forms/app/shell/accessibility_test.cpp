// The shell's forms as a screen reader's user finds them through Qt Accessibility: the header's
// values named by what they show, the Tab cycle with and without a screen reader, the entry
// panel's values, the About box and the splash screen.
#include "accessible_checks.h"
#include "app/record/fraHeader.h"
#include "app/shell/fAbout.h"
#include "app/shell/fSplash.h"
#include "app/visit/fraEnterInfo.h"
#include "common/screenreader.h"
#include "controls/qn508statictext.h"
#include "corvane_rig.h"
#include "reader_window.h"
#include "testpaths.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

using namespace corvane_test;
using cvn::test::accessibleOf;
using cvn::test::tabCycle;
using cvn::test::unnamedNodes;

QString nameOf(QWidget *w)
{
    QAccessibleInterface *node = accessibleOf(w);
    return node ? node->text(QAccessible::Name) : s("<no node>");
}

bool focusable(QWidget *w)
{
    QAccessibleInterface *node = accessibleOf(w);
    return node && node->state().focusable;
}

TEST(ShellAccessibility, HeaderValuesAreNamedByWhatTheyShow)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ReaderWindow w(true, rig);
    const struct
    {
        const char *name;
        const char *spoken;
    } values[] = {
        {"lblPname", "DOE,JOHN"},
        {"lblSSN", "SSN 123-45-6789"},
        {"lblINRval", "Last INR 2.4 on 12/01/26"},
        {"lblINRdt", "Last INR date 12/01/26"},
    };
    for (const auto &v : values) {
        EXPECT_EQ(nameOf(w.get(v.name)), s(v.spoken)) << v.name;
        EXPECT_EQ(accessibleOf(w.get(v.name))->role(), QAccessible::StaticText) << v.name;
        EXPECT_TRUE(focusable(w.get(v.name))) << v.name;
    }
    // A visit recorded for a past INR reads "Old INR".
    w.get<TfraHeader>("pnlTop")->showHistoricalInr(true);
    EXPECT_EQ(nameOf(w.get("lblINRval")), s("Old INR 2.4 on 12/01/26"));
    EXPECT_EQ(nameOf(w.get("lblINRdt")), s("Old INR date 12/01/26"));
    w.get<TfraHeader>("pnlTop")->showHistoricalInr(false);
    EXPECT_EQ(nameOf(w.get("lblINRval")), s("Last INR 2.4 on 12/01/26"));
    // The label itself still shows the name with its blank.
    EXPECT_EQ(w.get<TQN508StaticText>("lblPname")->text(), s("DOE,JOHN "));

    // The goal box is named by what it is, its text is its value, and so is its edit part.
    auto *goal = w.get<QComboBox>("cbxINRGoal");
    goal->setEditText(s("2.0-3.0"));
    EXPECT_EQ(nameOf(goal), s("INR Goal Range"));
    EXPECT_EQ(accessibleOf(goal)->text(QAccessible::Value), s("2.0-3.0"));
    EXPECT_EQ(nameOf(goal->lineEdit()), s("INR Goal Range"));

    EXPECT_EQ(nameOf(w.get("edtICD9")), s("Indication diagnosis code"));
    // Hidden parts too: the goal box's list, the other goal range.
    EXPECT_EQ(unnamedNodes(w.get("pnlTop"), true).join(u','), QString());
    // The page controls take the focus for their tabs.
    EXPECT_EQ(nameOf(w.get("pcMain")), s("Patient record"));
    EXPECT_EQ(nameOf(w.get("pcInfo")), s("Enter Information"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Real Tab keys: with a screen reader the header's values are stops in reading order; the
// diagnosis code follows the goal box for every keyboard user.
TEST(ShellAccessibility, HeaderTabCycleWithAndWithoutAScreenReader)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader);
        CorvaneRig rig;
        ScriptedMessageBoxes boxes;
        ReaderWindow w(reader, rig);
        EXPECT_EQ(tabCycle(w.get("cbxINRGoal"), 1).join(u' '), s("edtICD9"));
        if (reader) {
            EXPECT_EQ(tabCycle(w.get("lblPname"), 3).join(u' '), s("lblSSN lblINRval lblINRdt"));
        }
        for (const char *value : {"lblPname", "lblSSN", "lblINRval", "lblINRdt"})
            EXPECT_EQ(focusable(w.get(value)), reader) << value;
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

// The new-entry panel's values (the INR, its date, today's note date, the weekly dose) are
// heard with their captions and reached by a screen reader.
TEST(ShellAccessibility, EntryPanelValuesAreNamedAndReachable)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    ReaderWindow w(true, rig);
    auto *info = w.get<TfraEnterInfo>("tsInfo");
    child<QTabWidget>(w.form.get(), "pcMain")->setCurrentWidget(info);
    info->showPage(TfraEnterInfo::Page::NewEntry);
    EXPECT_EQ(nameOf(w.get("lblNINRval")), s("INR 2.4"));
    EXPECT_EQ(nameOf(w.get("lblNidate")), s("INR date 12/01/26"));
    EXPECT_EQ(nameOf(w.get("lblNdate")), s("Note date 12/22/26"));
    EXPECT_TRUE(nameOf(w.get("lblNTWDval")).startsWith(s("Weekly dose (mg) ")));
    for (const char *value : {"lblNINRval", "lblNidate", "lblNdate", "lblNTWDval"})
        EXPECT_TRUE(focusable(w.get(value))) << value;
    const QStringList stops = tabCycle(w.get("lblNINRval"), 3);
    EXPECT_EQ(stops.join(u' '), s("lblNidate lblNdate lblNTWDval"));
    EXPECT_EQ(unnamedNodes(w.get("pnlNComm"), true).join(u','), QString());
}

TEST(ShellAccessibility, NewPatientInstructionsAreReachedByAScreenReader)
{
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader);
        CorvaneRig rig;
        rig.server.answer(s("QXKT1 PTCHECK"), {s("1")});
        rig.server.answer(s("QXWU HASKEY"), {s("1")});
        ScriptedMessageBoxes boxes;
        boxes.expect(s("Add patient to file and continue?"), IDYES);
        ReaderWindow w(reader, rig);
        auto *hint = w.get<QPlainTextEdit>("memNewPtInst");
        ASSERT_TRUE(hint->isVisible());
        EXPECT_EQ(nameOf(hint), s("New Patient Entry Instructions"));
        EXPECT_EQ(hint->focusPolicy() & Qt::TabFocus, reader ? Qt::TabFocus : Qt::NoFocus);
        EXPECT_EQ(tabCycle(w.get("btnCloseInstr"), 1).join(u' ') == s("memNewPtInst"), reader);
    }
}

TEST(ShellAccessibility, AboutBoxNamesItsTextBoxesAndLogo)
{
    TfrmAboutCVN box(s(CORVANE_PROGRAM_EXE));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(nameOf(box.imgLogo), s("Corvane logo"));
    EXPECT_EQ(accessibleOf(box.imgLogo)->role(), QAccessible::Graphic);
    EXPECT_EQ(nameOf(box.lblLegalCopyright), s("Copyright"));
    EXPECT_EQ(nameOf(box.lbl508Notice), s("Accessibility statement"));
    EXPECT_EQ(unnamedNodes(&box).join(u','), QString());
    // The box opens on its OK button.
    EXPECT_TRUE(cvn::test::waitUntil([&box]() { return box.cmdOK->hasFocus(); }));
}

TEST(ShellAccessibility, SplashTitleIsReadWithTheVersionAndTheClosedSplashLeavesTheTree)
{
    auto *splash = new TfrmSplashCVN(s("1.2.3.0"));
    EXPECT_EQ(nameOf(splash->lblTitle), s("Corvane Flow Sheet version 1.2.3.0"));
    EXPECT_EQ(nameOf(splash->imgLogo), s("Corvane logo"));
    splash->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_EQ(unnamedNodes(splash).join(u','), QString());

    const auto listed = [](QObject *window) {
        QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < app->childCount(); ++i) {
            if (app->child(i)->object() == window)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(listed(splash));
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    QPointer<QWidget> watched(splash);
    form->setSplash(splash);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(listed(watched.data()));
    EXPECT_TRUE(listed(form.get()));
    form->close();
}

} // namespace
