// Edit mode of the flowsheet page in the main window against the scripted server: switching
// it with btnEdit, opening an entry with the mouse and the keyboard, committing a correction,
// a removal of complications and a deletion ("QXKT1 LOG" on the broker, outside the call
// log), the No answers, Cancel, a failed call, and the grid and comments afterwards. With
// CORVANE_SCREENSHOT_DIR set, the page is saved in edit mode.
#include "app/flowsheet/fraFlowsheet.h"
#include "common/clock.h"
#include "corvane_rig.h"
#include "layout_checks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

using namespace corvane_test;

// Entry 12: two comments ending with its next-draw line, two complications. Entry 40: no
// comments. Entry 41: its last comment a bare date.
QStringList editVisits()
{
    return {s("2,2|10/1/26^12^2.4^QNMC^5^35^^Phone^^NURSE,ANN"),
            s("dose unchanged"),
            s("Next draw: 10/29/26"),
            s("minor bleeding"),
            s("bruising"),
            s("0,0|11/1/26^40^>8^^5^30^^Letter^^NURSE,BOB"),
            s("2,0|12/1/26^41^2.1^^5^32.5^^In person^^DR,CAL"),
            s("held one dose"),
            s("12/29/26")};
}

const char *const kStamp = "Edited by: DU - 12/22/26 10:05:30 AM";

struct EditRig
{
    cvn::FixedClock clock {QDateTime(QDate(2026, 12, 22), QTime(10, 5, 30))};
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;
    TfraFlowsheet *page = nullptr;
    QTableView *grid = nullptr;

    explicit EditRig(const QStringList &flowsheet = editVisits())
    {
        rig.server.answer(s("QXKT1 FLOWTT"), flowsheet);
        rig.server.answer(s("QXKT1 LOG"), {s("1")});
        form = rig.start();
        page = child<TfraFlowsheet>(form.get(), "tsFlow");
        grid = child<QTableView>(page, "stgAC");
        cvn::test::show(*form);
        child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page);
        QTest::qWait(20);
    }

    template<class T>
    T *get(const char *name) const
    {
        return child<T>(page, name);
    }
    QString cell(int row, int column) const
    {
        return grid->model()->index(row, column).data().toString();
    }
    void click(QWidget *w) const { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void clickCell(int row, int column) const
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    void startEditMode()
    {
        boxes.expect(s("Select row to edit any or all contents (including COMMENTS)."));
        click(get<QPushButton>("btnEdit"));
    }
    // Edit mode on and the row opened with a click.
    void open(int row, int column = 1)
    {
        startEditMode();
        clickCell(row, column);
        ASSERT_TRUE(get<QGroupBox>("gbxEdit")->isVisible());
    }
    QStringList memo(const char *name) const
    {
        return get<QPlainTextEdit>(name)->toPlainText().split(u'\n');
    }
    // The last "QXKT1 LOG" request: its list entries and its second parameter.
    QList<QPair<QString, QString>> logEntries() const
    {
        const auto requests = rig.server.requestsOf(s("QXKT1 LOG"));
        if (requests.isEmpty() || requests.last().params.size() != 2) {
            ADD_FAILURE() << "no QXKT1 LOG with two parameters";
            return {};
        }
        // An empty list value travels as SOH.
        QList<QPair<QString, QString>> entries = requests.last().params.at(0).entries;
        for (auto &entry : entries) {
            if (entry.second == QString(QChar(u'\x01')))
                entry.second.clear();
        }
        return entries;
    }
    QString logSecond() const
    {
        const auto requests = rig.server.requestsOf(s("QXKT1 LOG"));
        return requests.isEmpty() ? s("<none>") : requests.last().params.value(1).value;
    }
    QStringList logComments() const
    {
        QStringList out;
        for (const auto &[key, value] : logEntries()) {
            if (key.toInt() >= 8)
                out.append(value);
        }
        return out;
    }
    QString logKey(const char *key) const
    {
        for (const auto &[k, value] : logEntries()) {
            if (k == s(key))
                return value;
        }
        return s("<missing>");
    }
};

TEST(FlowsheetEditMode, TheButtonSwitchesEditModeOnAndOff)
{
    EditRig w;
    auto *button = w.get<QPushButton>("btnEdit");
    auto *caption = w.get<QLabel>("lblACAct");
    ASSERT_TRUE(button->isEnabled());
    const QPalette normalCaption = caption->palette();
    const QColor normalGrid = w.grid->palette().color(QPalette::Base);
    const int narrowLeft = button->x();
    EXPECT_EQ(button->width(), 75);

    w.startEditMode();
    EXPECT_EQ(w.boxes.shown().last().caption, s("Select Row"));
    EXPECT_EQ(w.boxes.shown().last().flags & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(button->text(), s("Edit &Complete"));
    EXPECT_EQ(button->toolTip(), s("Edit Complete"));
    EXPECT_EQ(button->width(), 95);
    QTest::qWait(10);
    EXPECT_EQ(button->x(), narrowLeft - 10);
    EXPECT_EQ(caption->text(), s("EDIT MODE"));
    EXPECT_TRUE(caption->autoFillBackground());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(caption->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(w.grid->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());

    // "Edit Complete" leaves edit mode without an edit.
    w.click(button);
    EXPECT_EQ(button->text(), s("&Edit"));
    EXPECT_EQ(button->width(), 75);
    QTest::qWait(10);
    EXPECT_EQ(button->x(), narrowLeft);
    EXPECT_EQ(caption->text(), s("Anticoagulation Activity (in order of INR entry)"));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              normalCaption.color(QPalette::WindowText));
    EXPECT_FALSE(caption->autoFillBackground());
    EXPECT_EQ(w.grid->palette().color(QPalette::Base), normalGrid);
    // Outside edit mode a row shows its comments only.
    w.clickCell(0, 1);
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(w.memo("memComm"), (QStringList {s("dose unchanged"), s("Next draw: 10/29/26")}));
    EXPECT_TRUE(w.rig.server.requestsOf(s("QXKT1 LOG")).isEmpty());
}

TEST(FlowsheetEditMode, OpeningAnEntryShowsEveryField)
{
    EditRig w;
    w.open(0);
    auto *group = w.get<QGroupBox>("gbxEdit");
    EXPECT_EQ(group->title(), s("EDIT MODE - 10/1/26"));
    EXPECT_FALSE(w.grid->isEnabled());
    EXPECT_FALSE(w.get<QPushButton>("btnEdit")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w.get<QDateEdit>("dtpEdit"));
    EXPECT_EQ(w.get<QDateEdit>("dtpEdit")->date(), QDate(2026, 10, 1));
    EXPECT_EQ(w.get<QLineEdit>("edtEditINR")->text(), s("2.4"));
    EXPECT_EQ(w.get<QLineEdit>("edtPN")->text(), s("Phone"));
    EXPECT_EQ(w.get<QLineEdit>("edtTWD")->text(), s("35"));
    EXPECT_TRUE(w.get<QLineEdit>("edtTWD")->isReadOnly());
    // The next-draw line is set aside.
    EXPECT_EQ(w.memo("memEDIT"), QStringList {s("dose unchanged")});
    EXPECT_EQ(w.get<QLabel>("lblEditDuz")->text(), s("Entered by: NURSE,ANN"));
    EXPECT_TRUE(w.get<QCheckBox>("ckbEditCompR")->isVisible());

    // Each control with its label (its accessible name) and its hint.
    const struct
    {
        const char *control;
        const char *label;
        const char *name;
        const char *hint;
    } controls[] = {
        {"dtpEdit", "Date:", "Date", "Enter activity date"},
        {"edtEditINR", "INR:", "INR", "Enter INR value"},
        {"edtPN", "Pt Notified:", "Pt Notified", "Indicate notification mode."},
        {"edtTWD", "TWD:", "TWD",
         "Total Weekly Dosage. Cannot edit this field as it relates to the daily dosing."},
        {"memEDIT", "Comments:", "Comments", "Enter comments."},
        {"ckbEditDel", "&Delete Entire Entry", "Delete Entire Entry",
         "Check to delete entire flowsheet entry upon commitment."},
        {"ckbEditCompR", "&Remove Complication(s)", "Remove Complication(s)",
         "Check to remove complications from flowsheet entry."},
        {"btnEditOK", "&OK", "OK", "Click to accept changes to flowsheet entry."},
        {"btnEditCan", "&Cancel", "Cancel", "Click to cancel changes to flowsheet entry."},
    };
    QStringList names = {s("gbxEdit"), s("lblEditDuz")};
    for (const auto &c : controls) {
        SCOPED_TRACE(c.control);
        auto *control = w.get<QWidget>(c.control);
        names.append(s(c.control));
        EXPECT_EQ(control->accessibleName(), s(c.name));
        EXPECT_EQ(control->accessibleDescription(), s(c.hint));
        EXPECT_EQ(control->toolTip(), s(c.hint));
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            EXPECT_EQ(button->text(), s(c.label));
            continue;
        }
        QLabel *label = nullptr;
        for (QLabel *l : group->findChildren<QLabel *>()) {
            if (l->buddy() == control)
                label = l;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), s(c.label));
    }
    cvn::test::checkWindowLayout(*w.form, s("flowsheet-edit"), names);

    // An entry without complications does not offer to remove them.
    w.click(w.get<QPushButton>("btnEditCan"));
    w.open(1);
    EXPECT_FALSE(w.get<QCheckBox>("ckbEditCompR")->isVisible());
    EXPECT_EQ(w.memo("memEDIT"), QStringList {QString()});
    EXPECT_EQ(w.get<QLabel>("lblEditDuz")->text(), s("Entered by: NURSE,BOB"));
}

TEST(FlowsheetEditMode, ACorrectionIsSentOutsideTheCallLogAndShownInTheGrid)
{
    EditRig w;
    w.open(2);
    EXPECT_EQ(w.memo("memEDIT"), QStringList {s("held one dose")});
    // Typed through the window: the date a day on, the INR (no "^" gets in), a comment line.
    auto *date = w.get<QDateEdit>("dtpEdit");
    date->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(date, Qt::Key_Up);
    ASSERT_EQ(date->date(), QDate(2026, 12, 2));
    auto *inr = w.get<QLineEdit>("edtEditINR");
    inr->selectAll();
    QTest::keyClicks(inr, s("2.^6"));
    EXPECT_EQ(inr->text(), s("2.6"));
    auto *memo = w.get<QPlainTextEdit>("memEDIT");
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, s("called pt"));

    // No: nothing is sent and the edit stays open as typed.
    w.boxes.expect(s("This will change the file NOW.  OK?"), IDNO);
    w.click(w.get<QPushButton>("btnEditOK"));
    EXPECT_EQ(w.boxes.shown().last().caption, s("Apply Changes"));
    EXPECT_TRUE(w.rig.server.requestsOf(s("QXKT1 LOG")).isEmpty());
    EXPECT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(inr->text(), s("2.6"));

    w.boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
    QTest::keyClick(w.get<QPushButton>("btnEditOK"), Qt::Key_Space);
    ASSERT_EQ(w.rig.server.requestsOf(s("QXKT1 LOG")).size(), 1);
    const QStringList comments = {s("held one dose"), s("called pt"), s(kStamp),
                                  s("Next draw: 12/29/26")};
    const QList<QPair<QString, QString>> expected = {
        {s("0"), s("123")},    {s("1"), s("41")},        {s("2"), s("12/2/26")},
        {s("3"), s("2.6")},    {s("4"), s("In person")}, {s("5"), s("32.5")},
        {s("6"), s("63")},     {s("7"), s("4")},         {s("8"), comments[0]},
        {s("9"), comments[1]}, {s("10"), comments[2]},   {s("11"), comments[3]},
    };
    EXPECT_EQ(w.logEntries(), expected);
    EXPECT_EQ(w.logSecond(), QString());
    // On the broker directly: the call log has none of it.
    for (int i = 0; i < RPCLogCount(); ++i) {
        QStringList entry;
        RPCLogEntry(i, entry);
        EXPECT_FALSE(entry.join(u'\n').contains(s("QXKT1 LOG")));
    }

    // The grid row and the comments follow; edit mode is over.
    EXPECT_EQ(w.cell(2, 0), s("12/2/26"));
    EXPECT_EQ(w.cell(2, 1), s("2.6"));
    EXPECT_EQ(w.cell(2, 2), s("In person"));
    EXPECT_EQ(w.cell(2, 3), s("32.5"));
    EXPECT_EQ(w.memo("memComm"), comments);
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(w.get<QGroupBox>("gbxEdit")->title(), s("EDIT MODE"));
    EXPECT_TRUE(w.grid->isEnabled());
    EXPECT_EQ(w.get<QPushButton>("btnEdit")->text(), s("&Edit"));
    EXPECT_EQ(w.get<QLabel>("lblACAct")->text(),
              s("Anticoagulation Activity (in order of INR entry)"));

    // Edited again: the next-draw line the first edit put last is set aside again, so the
    // comments end with one next-draw line.
    w.open(2);
    EXPECT_EQ(w.memo("memEDIT"), comments.mid(0, 3));
    EXPECT_EQ(w.get<QDateEdit>("dtpEdit")->date(), QDate(2026, 12, 2));
    w.boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
    w.click(w.get<QPushButton>("btnEditOK"));
    EXPECT_EQ(w.logComments(), comments.mid(0, 3) + (QStringList {s(kStamp), comments[3]}));
    w.clickCell(2, 1);
    EXPECT_EQ(w.memo("memComm").filter(s("Next draw")).size(), 1);
}

TEST(FlowsheetEditMode, RemovingComplications)
{
    EditRig w;
    EXPECT_EQ(w.cell(0, 4), s(" *"));
    w.open(0);
    auto *remove = w.get<QCheckBox>("ckbEditCompR");
    remove->setFocus();
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(remove->isChecked());
    EXPECT_TRUE(w.boxes.shown().size() == 1); // no deletion question for this box
    w.boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
    w.click(w.get<QPushButton>("btnEditOK"));
    EXPECT_EQ(w.logSecond(), s("0"));
    EXPECT_EQ(w.logComments(),
              (QStringList {s("dose unchanged"), s("Complication entry deleted by: DU on 12/22/26"),
                            s(kStamp), s("Next draw: 10/29/26")}));
    // The complications are gone from the page too.
    EXPECT_TRUE(w.cell(0, 4).isEmpty());
    w.open(0);
    EXPECT_FALSE(w.get<QCheckBox>("ckbEditCompR")->isVisible());
    w.click(w.get<QPushButton>("btnEditCan"));
}

// Cancel leaves the entry as it was; the next entry opened starts with the boxes unchecked
// (a box left checked would remove that entry's complications unasked).
TEST(FlowsheetEditMode, CancelAndOpeningWithTheKeyboard)
{
    EditRig w;
    w.open(0);
    QTest::keyClicks(w.get<QLineEdit>("edtEditINR"), s("9"));
    w.get<QPlainTextEdit>("memEDIT")->setPlainText(s("scribble"));
    w.click(w.get<QCheckBox>("ckbEditCompR"));
    w.click(w.get<QPushButton>("btnEditCan"));
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_TRUE(w.grid->isEnabled());
    EXPECT_EQ(w.get<QPushButton>("btnEdit")->text(), s("&Edit"));
    EXPECT_TRUE(w.get<QLineEdit>("edtEditINR")->text().isEmpty());
    EXPECT_EQ(w.cell(0, 1), s("2.4"));

    // Edit mode again; the keys move to the row, Enter opens the current one.
    w.startEditMode();
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_Return);
    ASSERT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(w.get<QGroupBox>("gbxEdit")->title(), s("EDIT MODE - 10/1/26"));
    EXPECT_EQ(w.memo("memEDIT"), QStringList {s("dose unchanged")});
    EXPECT_EQ(w.get<QLineEdit>("edtEditINR")->text(), s("2.4"));
    EXPECT_FALSE(w.get<QCheckBox>("ckbEditCompR")->isChecked());
    w.click(w.get<QPushButton>("btnEditCan"));

    w.startEditMode();
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_Down);
    ASSERT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(w.get<QGroupBox>("gbxEdit")->title(), s("EDIT MODE - 11/1/26"));
    w.click(w.get<QPushButton>("btnEditCan"));
    EXPECT_TRUE(w.rig.server.requestsOf(s("QXKT1 LOG")).isEmpty());
}

// Tabbing into the grid is no choice of a row; an entry whose date cannot be read is not
// opened (the picker would send another day back as its date).
TEST(FlowsheetEditMode, WhatDoesNotOpenAnEntry)
{
    EditRig w({s("1,0|soon^7^2.0^^5^35^^Phone^^NURSE,ANN"), s("x"),
               s("1,0|11/1/26^8^2.2^^5^35^^Phone^^NURSE,ANN"), s("y")});
    w.startEditMode();
    ASSERT_FALSE(w.grid->currentIndex().isValid());
    w.grid->setFocus(Qt::TabFocusReason);
    QTest::qWait(10);
    // The view made its first cell current and shows its comments, nothing more.
    EXPECT_TRUE(w.grid->currentIndex().isValid());
    EXPECT_EQ(w.memo("memComm"), QStringList {s("x")});
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());

    w.boxes.expect(s("The date of this entry (\"soon\") cannot be read"));
    w.clickCell(0, 1);
    EXPECT_EQ(w.boxes.shown().last().caption, s("Edit Mode"));
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_TRUE(w.grid->isEnabled());
    // Still in edit mode: the next row opens.
    w.clickCell(1, 1);
    EXPECT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(w.get<QGroupBox>("gbxEdit")->title(), s("EDIT MODE - 11/1/26"));
}

TEST(FlowsheetEditMode, DeletingAnEntry)
{
    EditRig w;
    w.open(0);
    auto *del = w.get<QCheckBox>("ckbEditDel");
    auto *inr = w.get<QLineEdit>("edtEditINR");
    auto *date = w.get<QDateEdit>("dtpEdit");
    date->setDate(QDate(2026, 10, 5));
    inr->setText(s("2.5"));

    // No to the deletion: the box is unchecked and nothing else changes.
    w.boxes.expect(s("This will delete the flow sheet entry associated with this specific date."),
                   IDNO);
    w.click(del);
    EXPECT_EQ(w.boxes.shown().last().caption, s("Delete Flowsheet Entry"));
    EXPECT_FALSE(del->isChecked());
    EXPECT_EQ(inr->text(), s("2.5"));

    // Yes, then No to changing the file: nothing is sent, and the edit is open again as it
    // was, so that OK cannot file the emptied fields as a correction.
    w.boxes.expect(s("This will delete the flow sheet entry"), IDYES);
    w.boxes.expect(s("This will change the file NOW.  OK?"), IDNO);
    w.click(del);
    EXPECT_TRUE(w.rig.server.requestsOf(s("QXKT1 LOG")).isEmpty());
    EXPECT_FALSE(del->isChecked());
    EXPECT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
    EXPECT_EQ(inr->text(), s("2.5"));
    EXPECT_EQ(date->date(), QDate(2026, 10, 5));
    EXPECT_EQ(w.get<QLineEdit>("edtPN")->text(), s("Phone"));
    EXPECT_EQ(w.get<QLineEdit>("edtTWD")->text(), s("35"));
    EXPECT_EQ(w.memo("memEDIT"), QStringList {s("dose unchanged")});

    // Yes and Yes: the entry goes with its own date, empty values and the deletion stamp.
    w.boxes.expect(s("This will delete the flow sheet entry"), IDYES);
    w.boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
    w.click(del);
    ASSERT_EQ(w.rig.server.requestsOf(s("QXKT1 LOG")).size(), 1);
    EXPECT_EQ(w.logKey("1"), s("12"));
    EXPECT_EQ(w.logKey("2"), s("10/1/26"));
    EXPECT_EQ(w.logKey("3"), QString());
    EXPECT_EQ(w.logKey("4"), QString());
    EXPECT_EQ(w.logKey("5"), QString());
    EXPECT_EQ(w.logKey("7"), s("1"));
    EXPECT_EQ(w.logComments(), QStringList {s("Entry deleted by: DU on 12/22/26")});
    EXPECT_EQ(w.logSecond(), QString());
    EXPECT_FALSE(del->isChecked());
    EXPECT_FALSE(w.get<QGroupBox>("gbxEdit")->isVisible());
    // The row stays, with its date and empty values.
    EXPECT_EQ(w.cell(0, 0), s("10/1/26"));
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE(w.cell(0, c).isEmpty()) << c;
    EXPECT_EQ(w.cell(1, 0), s("11/1/26"));
}

// A failed "QXKT1 LOG" is shown in the standard error display (the call layer, which would
// say "Server Error", is not on the way), and the page keeps the edit open and the grid
// unchanged.
TEST(FlowsheetEditMode, AFailedCallChangesNothing)
{
    for (const CallFailure &f : kCallFailures) {
        if (f.ends)
            continue;
        SCOPED_TRACE(f.name);
        EditRig w;
        CorvaneRig::showWithShortLimit(*w.form);
        w.rig.server.answer(s("QXKT1 LOG"), f.reply({s("1")}));
        w.open(0);
        w.get<QLineEdit>("edtEditINR")->setText(s("3.1"));
        w.boxes.expect(s("This will change the file NOW.  OK?"), IDYES);
        w.boxes.expect(qstrcmp(f.caption, "Error") == 0 ? s(f.text) : QString());
        w.click(w.get<QPushButton>("btnEditOK"));
        EXPECT_EQ(w.boxes.shown().last().caption, s("Error"));
        EXPECT_TRUE(w.get<QGroupBox>("gbxEdit")->isVisible());
        EXPECT_EQ(w.get<QLineEdit>("edtEditINR")->text(), s("3.1"));
        EXPECT_EQ(w.cell(0, 1), s("2.4"));
        EXPECT_TRUE(w.form->isVisible());
    }
}

} // namespace
