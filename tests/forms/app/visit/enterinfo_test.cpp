// The INR entry driven through the window with real key events: the outside lab's key
// rules, its checks, the historical and HCT questions and their effects on the header and
// the Exit page, the entry panel, "Clear INR" and the missed appointment. With
// CORVANE_SCREENSHOT_DIR set, the pages are saved while being edited.
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/screenreader.h"
#include "common/workstation.h"
#include "controls/qn508statictext.h"
#include "corvane_rig.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

using namespace corvane_test;

const QDate kToday(2026, 12, 22);

// The patient's record: a header INR of 2.0 on 12/20/26 within the goal 2.0-3.0 and an HCT
// of 41 on 12/10/26, unless a test answers otherwise.
struct EntryRig : CorvaneRig
{
    EntryRig()
    {
        server.answer(s("QXKT INR"), {s("2.0^x^12/20/26^3261220.0900")});
        server.answer(s("QXKT HCT"), {s("41^12/10/26^HCT")});
        server.answer(s("QXKT1 ACDATA"),
                      {s("^memo"), s("^"), s("^"), s("^2.0-3.0") + QString(17, u'^') + s("0|"),
                       s("^"), s("0^")});
    }
};

struct Window
{
    explicit Window(CorvaneRig &rig)
        : form(rig.start())
    {
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page());
    }
    ~Window() { form->close(); }

    TfraEnterInfo *page() const { return child<TfraEnterInfo>(form.get(), "tsInfo"); }
    QWidget *innerPage() const { return child<QTabWidget>(form.get(), "pcInfo")->currentWidget(); }
    QString innerPageName() const { return innerPage()->objectName(); }
    template<class T = QWidget>
    T *get(const char *name) const
    {
        return child<T>(form.get(), name);
    }
    QString text(const char *name) const { return get<QLabel>(name)->text(); }
    QString edit(const char *name) const { return get<QLineEdit>(name)->text(); }

    // Focuses the control and types into it through the window, key by key.
    void type(const char *name, const QString &keys)
    {
        QWidget *w = get(name);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil([w]() { return w->hasFocus(); })) << name;
        for (QChar c : keys)
            QTest::keyClick(form->windowHandle(), c.toLatin1());
    }
    // A click near the left edge, where a radio button's circle is.
    void click(const char *name)
    {
        QAbstractButton *b = get<QAbstractButton>(name);
        QTest::mouseClick(b, Qt::LeftButton, {},
                          QPoint(std::min(8, b->width() / 2), b->height() / 2));
    }
    // An outside lab typed in and accepted with OK.
    void enterLab(const QString &inr, const QDate &date, const QString &location = s("CITY LAB"))
    {
        page()->showPage(TfraEnterInfo::Page::OutsideLab);
        if (!inr.isEmpty())
            type("edtNewInr", inr);
        get<QDateEdit>("dtpINR")->setDate(date);
        if (!location.isEmpty())
            type("edtLoc", location);
        click("btnINRClose");
    }
    // Edit → Paste with the keyboard, into the focused edit.
    void editMenuPaste()
    {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(form->windowHandle(), Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([]() { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_P);
        ASSERT_TRUE(waitUntil([]() { return QApplication::activePopupWidget() == nullptr; }));
        focused->setFocus();
    }
    void shoot(const char *name) const
    {
        cvn::test::saveScreenshot(*form, s("corvane-") + s(name) + s(".png"));
    }

    std::unique_ptr<TfrmCorvane> form;
};

TEST(EnterInfo, TheKeysOfTheOutsideLabsEdits)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    const struct
    {
        const char *edit;
        const char *keys;
        const char *stands;
    } cases[] = {
        {"edtNewInr", "2.555", "2.55"}, // a third decimal is ignored
        {"edtNewInr", "2..5x-", "2.5"}, // so are a second separator, letters and signs
        {"edtNewInr", ".5", "5"}, // "." alone is no number
        {"edtNewInr", "12345678", "123456"}, // six characters
        {"edtNewHCT", "41.25", "41.2"}, // one decimal for the HCT
        {"edtNewHCT", "3,8", "38"},
        {"edtLoc", "City Lab^|, 2nd.", "City Lab, 2nd"},
        {"edtLPhone", "(555) 010-0100 x12a", "(555)010-0100x12"},
        {"edtLFax", "555.0199X", "5550199X"},
    };
    for (const auto &c : cases) {
        w.get<QLineEdit>(c.edit)->clear();
        w.type(c.edit, s(c.keys));
        EXPECT_EQ(w.edit(c.edit), s(c.stands)) << c.edit << " " << c.keys;
    }
    // Backspace always passes, and a key replaces the selection.
    w.get<QLineEdit>("edtNewInr")->setText(s("2.55"));
    w.type("edtNewInr", QString());
    QTest::keyClick(w.form->windowHandle(), Qt::Key_End);
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(w.edit("edtNewInr"), s("2.5"));
    QTest::keyClick(w.form->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.form->windowHandle(), '3');
    EXPECT_EQ(w.edit("edtNewInr"), s("3"));
    // A character typed with AltGr (Ctrl+Alt on Windows) is held to the rule too.
    QTest::sendKeyEvent(QTest::Click, w.form->windowHandle(), Qt::Key_E, QString(QChar(0x20AC)),
                        Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(w.edit("edtNewInr"), s("3"));
    // A pasted location loses its line breaks and the record's delimiters.
    w.get<QLineEdit>("edtLoc")->clear();
    QGuiApplication::clipboard()->setText(s("NORTH^LAB\r\nSUITE|4"));
    w.type("edtLoc", QString());
    QTest::keyClick(w.form->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.edit("edtLoc"), s("NORTHLAB SUITE4"));
    // So does a pasted INR: pasted as typed, or not at all.
    w.get<QLineEdit>("edtNewInr")->clear();
    for (const auto &[pasted, stands] : {std::pair {"2.5", "2.5"}, std::pair {"x", "2.5"},
                                         std::pair {"1", "2.51"}, std::pair {"1", "2.51"}}) {
        QGuiApplication::clipboard()->setText(s(pasted));
        w.type("edtNewInr", QString());
        QTest::keyClick(w.form->windowHandle(), Qt::Key_End);
        QTest::keyClick(w.form->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.edit("edtNewInr"), s(stands)) << pasted;
    }
    // The Edit menu's paste likewise.
    for (const auto &[pasted, stands] : {std::pair {"x", "2.51"}, std::pair {"0", "2.51"}}) {
        QGuiApplication::clipboard()->setText(s(pasted));
        w.type("edtNewInr", QString());
        QTest::keyClick(w.form->windowHandle(), Qt::Key_End);
        w.editMenuPaste();
        EXPECT_EQ(w.edit("edtNewInr"), s(stands)) << pasted;
    }
    w.get<QLineEdit>("edtNewInr")->setText(s("2"));
    QGuiApplication::clipboard()->setText(s(".5"));
    w.type("edtNewInr", QString());
    QTest::keyClick(w.form->windowHandle(), Qt::Key_End);
    w.editMenuPaste();
    EXPECT_EQ(w.edit("edtNewInr"), s("2.5"));
    // The record's own location is shown as it stands.
    w.page()->showOutsideLab(s("ST. MARY'S LAB"), s("555.0100"), {});
    EXPECT_EQ(w.edit("edtLoc"), s("ST. MARY'S LAB"));
    EXPECT_EQ(w.edit("edtLPhone"), s("555.0100"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(EnterInfo, TheWorkstationsDecimalSeparatorIsTheOneTyped)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    cvn::ScopedWorkstationLocale german(QLocale(QLocale::German, QLocale::Germany));
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.type("edtNewInr", s("2,555"));
    EXPECT_EQ(w.edit("edtNewInr"), s("2,55"));
    w.get<QLineEdit>("edtNewInr")->clear();
    w.type("edtNewInr", s("2.5"));
    EXPECT_EQ(w.edit("edtNewInr"), s("25"));
    w.type("edtNewHCT", s("41,25"));
    EXPECT_EQ(w.edit("edtNewHCT"), s("41,2"));
}

TEST(EnterInfo, TheChecksRunInOrderAndChangeNothing)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    const struct
    {
        const char *inr;
        QDate date;
        const char *location;
        const char *caption;
        const char *focus;
    } cases[] = {
        {"", kToday.addDays(1), "", "Location Required", "edtLoc"},
        {"", kToday.addDays(1), "LAB", "Lab Value Needed", "edtNewInr"},
        {"3.1", kToday.addDays(1), "LAB", "Future Date Entered", "dtpINR"},
    };
    for (const auto &c : cases) {
        for (const char *e : {"edtNewInr", "edtLoc"})
            w.get<QLineEdit>(e)->clear();
        boxes.expect(s(""), IDOK);
        w.enterLab(s(c.inr), c.date, s(c.location));
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.shown().last().caption, s(c.caption));
        EXPECT_EQ(boxes.shown().last().flags & ~unsigned(MB_TOPMOST),
                  unsigned(MB_OK | MB_ICONWARNING));
        EXPECT_TRUE(w.get(c.focus)->hasFocus()) << c.focus;
        EXPECT_EQ(w.text("lblINRval"), s("2.0"));
        EXPECT_EQ(w.innerPageName(), s("tsOLD"));
        EXPECT_FALSE(w.form->runValues().OutsideLabEntered);
    }
}

TEST(EnterInfo, AnOutsideLabOfTodayOrTheSameDayReplacesTheHeader)
{
    cvn::FixedClock clock(kToday);
    for (const QDate &day : {kToday, QDate(2026, 12, 20)}) {
        SCOPED_TRACE(day.toString().toStdString());
        EntryRig rig;
        ScriptedMessageBoxes boxes;
        Window w(rig);
        ASSERT_TRUE(w.get<QAbstractButton>("ckbINROrder")->isChecked());
        w.enterLab(s("3.6"), day);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(w.text("lblINRval"), s("3.6"));
        EXPECT_EQ(w.text("lblINRdt"), cvn::shortDateText(day));
        EXPECT_EQ(w.text("lblLastINR"), s("Last INR:"));
        EXPECT_FALSE(w.get<QAbstractButton>("ckbINROrder")->isChecked());
        EXPECT_TRUE(w.form->runValues().OutsideLabEntered);
        EXPECT_EQ(w.form->runValues().PreviousINRValue, s("2.0"));
        EXPECT_EQ(w.form->runValues().PreviousINRDate, QDate(2026, 12, 20));
        // On to the new entry with the outside INR copied; the header turns red for an INR
        // above the goal.
        EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));
        EXPECT_EQ(w.text("lblNINRval"), s("3.6"));
        EXPECT_EQ(w.text("lblNidate"), cvn::shortDateText(day));
        EXPECT_EQ(w.get("pnlINR")->palette().color(QPalette::Window), QColor(Qt::red));
    }
}

TEST(EnterInfo, WithNoHeaderInrAnyDayReplacesIt)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    rig.server.answer(s("QXKT INR"), QStringList {});
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.enterLab(s("2.4"), QDate(2001, 3, 4));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w.text("lblINRval"), s("2.4"));
    EXPECT_EQ(w.text("lblINRdt"), s("3/4/01"));
    EXPECT_TRUE(cvn::isZeroDate(w.form->runValues().PreviousINRDate));
}

TEST(EnterInfo, AnOlderOutsideLabIsOfferedAsAHistoricalEntry)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    QAbstractButton *none = w.get<QAbstractButton>("ckbNone");
    QWidget *visitType = w.get("rbOVisit");
    const bool noneBefore = none->isChecked();

    w.enterLab(s("1.7"), QDate(2026, 12, 10));
    // The header keeps its INR; the question is asked.
    EXPECT_EQ(w.text("lblINRval"), s("2.0"));
    EXPECT_EQ(w.text("lblINRdt"), s("12/20/26"));
    for (const char *q : {"lblHistory", "btnYHx", "btnNHx"})
        EXPECT_FALSE(w.get(q)->isHidden()) << q;
    EXPECT_TRUE(w.get("btnYHx")->hasFocus());
    EXPECT_TRUE(w.get<QAbstractButton>("ckbINROrder")->isChecked());
    w.shoot("tsInfo-historical-question");

    // Re-dated to today and accepted again: no question is left behind.
    w.get<QDateEdit>("dtpINR")->setDate(kToday);
    w.click("btnINRClose");
    EXPECT_TRUE(w.get("btnYHx")->isHidden());
    EXPECT_EQ(w.text("lblINRval"), s("1.7"));
    EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));
    // And back to the older date: asked again.
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.get<QDateEdit>("dtpINR")->setDate(QDate(2026, 12, 10));
    w.click("btnINRClose");
    EXPECT_FALSE(w.get("btnYHx")->isHidden());
    EXPECT_EQ(w.text("lblINRval"), s("1.7"));

    // Cancel in the box: the question goes, the INR is emptied, the Exit page is as before.
    boxes.expect(s("Flow sheet data will be for a past INR."), IDCANCEL);
    QTest::keyClick(w.form->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(boxes.shown().last().caption, s("Past INR"));
    EXPECT_EQ(boxes.shown().last().flags & ~unsigned(MB_TOPMOST),
              unsigned(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_TRUE(w.get("btnYHx")->isHidden());
    EXPECT_EQ(w.edit("edtNewInr"), QString());
    EXPECT_TRUE(w.get("dtpINR")->hasFocus());
    EXPECT_EQ(none->isChecked(), noneBefore);
    EXPECT_EQ(w.form->runValues().HistoricalEntry, 0);

    // Asked again and answered OK: the visit is for the past INR.
    w.type("edtNewInr", s("1.7"));
    w.click("btnINRClose");
    boxes.expect(s("Flow sheet data will be for a past INR."), IDOK);
    w.click("btnYHx");
    EXPECT_EQ(w.form->runValues().HistoricalEntry, 1);
    EXPECT_EQ(w.text("lblLastINR"), s("Old INR:"));
    EXPECT_EQ(w.text("lblINRval"), s("1.7"));
    EXPECT_EQ(w.text("lblINRdt"), s("12/10/26"));
    EXPECT_TRUE(none->isChecked());
    EXPECT_FALSE(none->isEnabled());
    EXPECT_FALSE(visitType->isEnabled());
    EXPECT_FALSE(w.get("btnTempSave")->isEnabled());
    EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));
    EXPECT_EQ(w.text("lblNINRval"), s("1.7"));
    // The past INR below the goal turns the header red.
    EXPECT_EQ(w.get("pnlINR")->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST(EnterInfo, NoToTheHistoricalEntryCancelsTheOutsideLab)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    QWidget *visitType = w.get("rbOVisit");
    const bool enabledBefore = visitType->isEnabled();
    w.enterLab(s("1.7"), QDate(2026, 12, 10));
    boxes.expect(s("Cancel outside INR data?"), IDYES);
    w.click("btnNHx");
    EXPECT_EQ(boxes.shown().last().caption, s("Update Cancelled"));
    for (const char *e : {"edtNewInr", "edtLoc", "edtLPhone", "edtLFax"})
        EXPECT_EQ(w.edit(e), QString()) << e;
    EXPECT_TRUE(w.get("btnYHx")->isHidden());
    EXPECT_EQ(w.innerPageName(), s("tsHidden"));
    EXPECT_EQ(w.text("lblINRval"), s("2.0"));
    EXPECT_EQ(visitType->isEnabled(), enabledBefore);
    EXPECT_TRUE(w.form->runValues().OutsideLabEntered);
}

// Where the clinic files no encounter data, declining the past INR leaves "Do not file data
// for this visit" checked and the group as the clinic set it.
TEST(EnterInfo, DecliningThePastInrKeepsTheClinicsEncounterSetting)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.get<TfraExit>("tsExit")->applySite(w.form->siteParameters(), false);
    QAbstractButton *none = w.get<QAbstractButton>("ckbNone");
    ASSERT_TRUE(none->isChecked());
    w.enterLab(s("1.7"), QDate(2026, 12, 10));
    boxes.expect(s("Flow sheet data will be for a past INR."), IDCANCEL);
    w.click("btnYHx");
    EXPECT_TRUE(none->isChecked());
    w.type("edtNewInr", s("1.7"));
    w.click("btnINRClose");
    boxes.expect(s("Cancel outside INR data?"), IDYES);
    w.click("btnNHx");
    EXPECT_TRUE(none->isChecked());
    EXPECT_FALSE(w.get("gbxDSN")->isEnabled());
}

TEST(EnterInfo, CancellingAnAcceptedOutsideLabAsksFirstAndTakesItsHctAlong)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.type("edtNewHCT", s("39"));
    w.enterLab(s("2.6"), kToday);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    boxes.expect(s("Cancel outside INR data?"), IDNO);
    w.click("btnCancel");
    EXPECT_EQ(w.edit("edtNewInr"), s("2.6"));
    EXPECT_EQ(w.innerPageName(), s("tsOLD"));
    boxes.expect(s("Cancel outside INR data?"), IDYES);
    w.click("btnCancel");
    // Nothing of the cancelled lab is left to file; the header keeps what it showed.
    for (const char *e : {"edtNewInr", "edtLoc", "edtLPhone", "edtLFax", "edtNewHCT"})
        EXPECT_EQ(w.edit(e), QString()) << e;
    EXPECT_EQ(w.innerPageName(), s("tsHidden"));
    EXPECT_EQ(w.text("lblINRval"), s("2.6"));
    // A cancel before anything was accepted asks nothing.
    EntryRig other;
    ScriptedMessageBoxes quiet;
    Window fresh(other);
    fresh.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    fresh.type("edtNewInr", s("3"));
    fresh.click("btnCancel");
    EXPECT_TRUE(quiet.shown().isEmpty());
    EXPECT_EQ(fresh.edit("edtNewInr"), QString());
}

TEST(EnterInfo, TheHematocrit)
{
    cvn::FixedClock clock(kToday);
    const struct
    {
        const char *name;
        QDate labDate;
        int answer; // 0: no question
        const char *hct; // the header's afterwards
        const char *hctDate;
        const char *page;
    } cases[] = {
        // Older than the recorded 41 on 12/10/26: asked; No empties the field and stays.
        {"older, No", QDate(2026, 12, 5), IDNO, "41", "12/10/26", "tsOLD"},
        {"older, Yes", QDate(2026, 12, 5), IDYES, "38", "12/5/26", "tsNewFSEntry"},
        // Not older: it becomes the header's without a question.
        {"newer", QDate(2026, 12, 21), 0, "38", "12/21/26", "tsNewFSEntry"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntryRig rig;
        rig.server.answer(s("QXKT INR"), {s("2.0^x^12/01/26^3261201.0900")});
        ScriptedMessageBoxes boxes;
        Window w(rig);
        w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
        w.type("edtNewHCT", s("38"));
        if (c.answer)
            boxes.expect(s("More recent HCT already recorded for this patient."), c.answer);
        w.enterLab(s("4.2"), c.labDate);
        if (c.answer) {
            EXPECT_EQ(boxes.shown().last().caption, s("Newer HCT Available"));
        }
        EXPECT_EQ(w.text("lblHCT"), s(c.hct));
        EXPECT_EQ(w.text("lblHCTdate"), s(c.hctDate));
        EXPECT_EQ(w.edit("edtNewHCT"), c.answer == IDNO ? QString() : s("38"));
        EXPECT_EQ(w.innerPageName(), s(c.page));
        // The INR is accepted either way, and the header is coloured for it.
        EXPECT_EQ(w.text("lblINRval"), s("4.2"));
        EXPECT_EQ(w.get("pnlINR")->palette().color(QPalette::Window), QColor(Qt::red));
    }
}

TEST(EnterInfo, AnHctAloneKeepsTheVisitsInr)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.type("edtNewHCT", s("36.5"));
    w.enterLab(QString(), QDate(2026, 12, 21));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w.text("lblINRval"), s("2.0"));
    EXPECT_EQ(w.text("lblINRdt"), s("12/20/26"));
    EXPECT_EQ(w.text("lblHCT"), s("36.5"));
    EXPECT_TRUE(w.get<QAbstractButton>("ckbINROrder")->isChecked());
}

TEST(EnterInfo, TheEntryPanelsOkAndCancel)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    EXPECT_EQ(w.text("lblNdate"), s("12/22/26"));
    EXPECT_EQ(w.text("lblNINRval"), s("2.0"));
    w.click("btnClose");
    EXPECT_EQ(w.form->runValues().EntryAccepted, 1);
    EXPECT_EQ(w.get<QPlainTextEdit>("memNCom")->toPlainText(), s("NONE"));
    EXPECT_EQ(w.innerPageName(), s("tsHidden"));

    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    w.type("edtPtNote", s("Call Monday"));
    w.click("btnCanEnt");
    EXPECT_EQ(w.form->runValues().EntryAccepted, 0);
    EXPECT_EQ(w.get<QPlainTextEdit>("memNCom")->toPlainText(), QString());
    EXPECT_EQ(w.edit("edtPtNote"), QString());
    EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));

    // An outside lab begun and not accepted is taken up again after OK.
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.type("edtLoc", s("CITY LAB"));
    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    w.click("btnClose");
    EXPECT_EQ(w.innerPageName(), s("tsOLD"));
    // Once the entry is accepted, an accepted outside lab goes to the end page.
    w.type("edtNewInr", s("2.2"));
    w.click("btnINRClose");
    EXPECT_EQ(w.innerPageName(), s("tsHidden"));
}

// Alt+O belongs to the schedule's "&OK" while it is open, and to the entry's OK once it is
// closed; pressed through the window, as a user does.
TEST(EnterInfo, WhileTheScheduleIsOpenAltOPressesItsOk)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    auto *dd = w.get<QPushButton>("btnDD");
    const QString closedCaption = dd->text();
    const auto altO = [&w]() {
        QTest::keyClick(w.form->windowHandle(), Qt::Key_O, Qt::AltModifier);
    };
    for (int round = 0; round < 2; ++round) {
        w.get<QWidget>("edtPtNote")->setFocus();
        dd->click();
        ASSERT_EQ(dd->text(), s("&OK"));
        altO();
        EXPECT_TRUE(waitUntil([&]() { return dd->text() == closedCaption; })) << round;
        EXPECT_EQ(w.form->runValues().EntryAccepted, 0);
        EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));
        EXPECT_FALSE(w.get<QWidget>("btnCanDose")->isVisible());
    }
    // Closed, Alt+O accepts the entry.
    altO();
    EXPECT_TRUE(waitUntil([&w]() { return w.form->runValues().EntryAccepted == 1; }));
    EXPECT_EQ(w.innerPageName(), s("tsHidden"));
}

TEST(EnterInfo, ClearInrAndUndoRestoreExactly)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    rig.server.answer(s("QXKT INR"), {s(">8.0^x^12/20/26^3261220.0900")});
    ScriptedMessageBoxes boxes;
    // The static texts are tab stops for a screen reader; an empty date is none.
    cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                [] { return QStringList {}; }, [] { return true; }});
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    EXPECT_NE(w.get("lblINRdt")->focusPolicy(), Qt::NoFocus);
    w.click("btnNoINR");
    for (const char *l : {"lblINRval", "lblINRdt", "lblNINRval", "lblNidate"})
        EXPECT_EQ(w.text(l), QString()) << l;
    EXPECT_EQ(w.get("lblINRdt")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.get<QPushButton>("btnNoINR")->text(), s("&Undo"));
    EXPECT_EQ(w.form->runValues().ClearedINRValue, s(">8.0"));
    EXPECT_EQ(w.form->runValues().ClearedINRDate, s("12/20/26"));
    w.shoot("tsInfo-entry-cleared");
    w.click("btnNoINR");
    EXPECT_EQ(w.text("lblINRval"), s(">8.0"));
    EXPECT_EQ(w.text("lblINRdt"), s("12/20/26"));
    EXPECT_EQ(w.text("lblNINRval"), s(">8.0"));
    EXPECT_EQ(w.text("lblNidate"), s("12/20/26"));
    EXPECT_NE(w.get("lblINRdt")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w.get<QPushButton>("btnNoINR")->text(), s("C&lear INR"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    cvn::setScreenReaderProbes({});
}

TEST(EnterInfo, TheMissedAppointmentClearsTheInrAndSetsItsFlag)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    // Already cleared: the missed appointment clears again, and what was kept stays.
    w.click("btnNoINR");
    boxes.expect(s("Missed appointment flag set."), IDOK);
    w.click("btnMissedAppt");
    EXPECT_EQ(boxes.shown().last().caption, s("Flag Set"));
    EXPECT_EQ(boxes.shown().last().flags & ~unsigned(MB_TOPMOST),
              unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(w.form->runValues().ApptAdherenceCode, 3);
    EXPECT_EQ(w.text("lblINRval"), QString());
    EXPECT_EQ(w.get<QPushButton>("btnNoINR")->text(), s("&Undo"));
    EXPECT_EQ(w.form->runValues().ClearedINRValue, s("2.0"));
    // The undo brings the INR back; the code stays until completion.
    w.click("btnNoINR");
    EXPECT_EQ(w.text("lblINRval"), s("2.0"));
    EXPECT_EQ(w.text("lblINRdt"), s("12/20/26"));
    EXPECT_EQ(w.form->runValues().ApptAdherenceCode, 3);
}

TEST(EnterInfo, TheFeeBasisSetsItsCode)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.get("pnlFee")->show();
    QTest::qWait(20);
    EXPECT_TRUE(w.get("dtpExp")->isHidden());
    for (const auto &[button, code] :
         {std::pair {"rbFeeSec", 2}, std::pair {"rbFeePrim", 1}, std::pair {"rbFeeNo", 0}}) {
        w.click(button);
        EXPECT_EQ(w.form->runValues().FeeBasisCode, code) << button;
        EXPECT_EQ(w.get("dtpExp")->isHidden(), code == 0) << button;
        EXPECT_EQ(w.get("lblexp")->isHidden(), code == 0) << button;
    }
}

// The View items of the visit entry show their page from any tab.
TEST(EnterInfo, TheViewItemsShowTheirPage)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    QTabWidget *pages = w.get<QTabWidget>("pcMain");
    for (const auto &[item, page] : {std::pair {"mnuEnterOutsideLab", "tsOLD"},
                                     std::pair {"mnuNewFlowSheetEntry", "tsNewFSEntry"}}) {
        pages->setCurrentWidget(w.get("tsDem"));
        w.form->findChild<QAction *>(s(item))->trigger();
        EXPECT_EQ(pages->currentWidget(), w.page()) << item;
        EXPECT_EQ(w.innerPageName(), s(page)) << item;
    }
}

// The window is activated again after every message box; the page the entry moved to
// stays.
TEST(EnterInfo, ActivationAfterABoxLeavesThePage)
{
    cvn::FixedClock clock(kToday);
    const struct
    {
        const char *name;
        std::function<void(Window &)> move; // how the entry moves on
        const char *page;
    } cases[] = {
        {"an accepted outside lab", [](Window &w) { w.enterLab(s("2.6"), kToday); },
         "tsNewFSEntry"},
        {"a page picked with the keyboard",
         [](Window &w) {
             w.get("pcInfo")->setFocus(Qt::TabFocusReason);
             QTest::keyClick(w.form->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
         },
         "tsComplications"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EntryRig rig;
        ScriptedMessageBoxes boxes;
        Window w(rig);
        c.move(w);
        ASSERT_EQ(w.innerPageName(), s(c.page));
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        w.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
        EXPECT_EQ(w.innerPageName(), s(c.page));
    }
}

// Tab goes through each page's controls as they stand. (Tab first steps through the
// fields of a date picker.)
void expectTabOrder(QWindow *window, const QList<QWidget *> &order)
{
    for (QWidget *expected : order) {
        const auto inside = [expected]() {
            QWidget *f = QApplication::focusWidget();
            return f && (f == expected || expected->isAncestorOf(f));
        };
        EXPECT_TRUE(waitUntil(inside, 1000))
            << qPrintable(expected->objectName()) << " has not "
            << "the focus but " << qPrintable(QApplication::focusWidget()->objectName());
        for (int presses = 0; presses < 4 && inside(); ++presses) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::qWait(1);
        }
    }
}

TEST(EnterInfo, ThePagesInTabOrder)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.get("edtNewInr")->setFocus(Qt::TabFocusReason);
    QList<QWidget *> order;
    for (const char *name : {"edtNewInr", "dtpINR", "edtLoc", "edtLPhone", "edtLFax", "edtNewHCT",
                             "btnINRClose", "btnCancel"})
        order.append(w.get(name));
    expectTabOrder(w.form->windowHandle(), order);

    w.page()->showPage(TfraEnterInfo::Page::NewEntry);
    w.get("edtPtNote")->setFocus(Qt::TabFocusReason);
    order.clear();
    for (const char *name :
         {"edtPtNote", "memNCom", "btnNoINR", "btnMissedAppt", "btnClose", "btnCanEnt"})
        order.append(w.get(name));
    expectTabOrder(w.form->windowHandle(), order);
}

TEST(EnterInfo, ScreenshotsWhileEditing)
{
    cvn::FixedClock clock(kToday);
    EntryRig rig;
    ScriptedMessageBoxes boxes;
    Window w(rig);
    w.page()->showPage(TfraEnterInfo::Page::OutsideLab);
    w.type("edtNewInr", s("3.45"));
    w.type("edtLoc", s("Springfield Community Lab, North"));
    w.type("edtLPhone", s("(555)010-0100x12"));
    w.type("edtLFax", s("(555)010-0199"));
    w.type("edtNewHCT", s("38.5"));
    w.shoot("tsInfo-outsidelab-editing");
    w.click("btnINRClose");
    w.type("edtPtNote", s("Return in two weeks"));
    w.type("memNCom", s("Outside lab from the community clinic."));
    w.shoot("tsInfo-entry-editing");
    EXPECT_EQ(w.innerPageName(), s("tsNewFSEntry"));
}

} // namespace
