/*
 * Shows and edits a week's dose as tablets and milligrams per day. Both rows and the totals are
 * written from one schedule, m_schedule. A key release, a paste or leaving a day edit leads to
 * recomputeDay, which stores the value, has the other unit worked out and rewrites that unit's
 * edit and the totals. Each change of an edit's text, typed or written by the program, also passes
 * through dayTextChanged, which normalises it and raises the warnings. Strength in force, warning
 * flags and progress are shared through the session's run values.
 */
#include "app/visit/fraDosing.h"

#include "app/shell/visitsession.h"
#include "app/visit/visitwidgets.h"
#include "common/screenreader.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTimer>

#include <functional>

using cvn::named;
using cvn::visitButton;
using cvn::visitField;

namespace {

// These endings go into the object names, the next array into hints and spoken names, the third
// over the columns. For day 4 that gives edtCTThu, Thursday and Thur. All three use the schedule's
// day index, with Sunday as 0.
constexpr const char16_t *kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const char16_t *kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t *kDayCaptions[] = {u"Sun",  u"Mon", u"Tue", u"Wed",
                                            u"Thur", u"Fri", u"Sat"};
// The strengths offered in the list; others can be typed. They are shown through doseText, as in
// showStrength, which finds an item by comparing texts.
constexpr float kStrengths[] = {1, 2, 2.5f, 3, 4, 5, 6, 7.5f, 10};

// The caption is also the frame's state: changePending compares the button's text with it. Setting
// and comparing use this one string, so they cannot drift apart.
const QString &changeCaption()
{
    static const QString caption = QStringLiteral("Change &daily dosing");
    return caption;
}

// Leaving a field within the window, not the window losing its activation or a popup.
bool leavesField(const QFocusEvent *event)
{
    // In these cases the focus normally returns to the same field, so settling the day or arming
    // its warning again would come too early.
    const Qt::FocusReason reason = event->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

// A day edit: only digits, the workstation's decimal separator (once) and the editing and
// moving keys reach it; the frame hears each key release, a change that came without a key
// (a paste) and the user leaving it.
class DoseEdit : public QLineEdit
{
public:
    // With a point as separator the validator takes an empty text, 7, .5 and 2.5, but not 1.2.5.
    // The separator is escaped because a point would otherwise match any character.
    explicit DoseEdit(QWidget *parent)
        : QLineEdit(parent)
        , m_separator(cvn::workstationLocale().decimalPoint())
    {
        // A paste is held to the same form as the keys.
        setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]*(") + QRegularExpression::escape(m_separator)
                               + QStringLiteral("[0-9]*)?$")),
            this));
        // textEdited comes from the user's changes, not from setText, and m_inKey is true while a
        // key press is handled. What remains is a change made without a key; a typed digit waits
        // for its key release instead.
        connect(this, &QLineEdit::textEdited, this, [this]() {
            if (!m_inKey && changedWithoutKey)
                changedWithoutKey();
        });
    }

    std::function<void()> keyReleased;
    std::function<void()> changedWithoutKey;
    std::function<void()> left;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepting a refused key ends its journey here, so it is not offered to the parent
        // widget.
        if (!keyAccepted(*event)) {
            event->accept();
            return;
        }
        // textEdited is sent from inside the base call, so the flag must be up for its whole
        // length; the rollback lowers it on every way out.
        const QScopedValueRollback<bool> inKey(m_inKey, true);
        QLineEdit::keyPressEvent(event);
    }
    // The base class goes first, then the frame hears of it. A release can belong to a key pressed
    // elsewhere, such as the Tab that led here; recomputeDay then finds the value unchanged and
    // does nothing.
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QLineEdit::keyReleaseEvent(event);
        if (keyReleased)
            keyReleased();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (!leavesField(event))
            return;
        // A long value (0.8333333 tablets) shows from its start once the user moves on.
        setCursorPosition(0);
        if (left)
            left();
    }

private:
    bool keyAccepted(const QKeyEvent &event) const
    {
        switch (event.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            break;
        }
        // Refused as key strokes only. A paste from the context menu does not pass through here
        // and reaches the frame by changedWithoutKey.
        if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut)
            || event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo))
            return false;
        const QString typed = event.text();
        if (typed.isEmpty())
            return true; // a modifier or a function key: no character
        // One separator at most: after 2 it is taken, in 2.5 it is refused.
        if (typed == m_separator)
            return !text().contains(m_separator);
        // Compared with 0 to 9 directly, because QChar::isDigit would also accept the digits of
        // other scripts.
        return typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9';
    }

    QString m_separator;
    bool m_inKey = false;
};

} // namespace

// Day edits start disabled and the strength box enabled, the same state setEditing(false)
// restores. No dose is loaded here; showDosing brings it.
TfraDosing::TfraDosing(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("fraDosing"));
    auto *page = new QGridLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setVerticalSpacing(2);
    auto *strength = new QHBoxLayout;
    lblPillStrength =
        named(new QLabel(QStringLiteral("Pill Strength (mg):"), this), "lblPillStrength");
    cboPS = named(new QComboBox(this), "cboPS");
    cboPS->setEditable(true);
    cboPS->setInsertPolicy(QComboBox::NoInsert);
    for (float mg : kStrengths)
        cboPS->addItem(cvn::doseText(mg));
    cboPS->lineEdit()->setMaxLength(4);
    // Adding the first item to an empty combo box selects it. Without this line the page would
    // open with a strength nobody chose.
    cboPS->setCurrentIndex(-1);
    // The line edit inside an editable combo box passes its focus to the box, so watching the box
    // is enough to notice the user leaving.
    cboPS->installEventFilter(this);
    cvn::nameBy(lblPillStrength, cboPS);
    // The buddy names the box; its edit part and list are named with it.
    (new TQN508AccessibilityManager(this))
        ->setAccessibleText(cboPS, cvn::spokenCaption(lblPillStrength->text()));
    strength->addWidget(lblPillStrength);
    strength->addWidget(cboPS);
    strength->addStretch();
    page->addLayout(strength, 0, 0);

    gbxDailyDosing =
        named(new QGroupBox(QStringLiteral("Current Daily Dosing"), this), "gbxDailyDosing");
    page->addWidget(gbxDailyDosing, 1, 0);
    page->setColumnStretch(0, 1);
    auto *grid = new QGridLayout(gbxDailyDosing);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    auto *lblTablets = named(new QLabel(QStringLiteral("tablets:"), gbxDailyDosing), "lblTablets");
    auto *lblMgs = named(new QLabel(QStringLiteral("mgs:"), gbxDailyDosing), "lblMgs");
    grid->addWidget(lblTablets, 1, 0);
    grid->addWidget(lblMgs, 2, 0);
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("00.00")) + 14;
    for (int day = 0; day < cvn::kDosingDays; ++day) {
        auto *caption = new QLabel(QString::fromUtf16(kDayCaptions[day]), gbxDailyDosing);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, day + 1);
        const QString dayName = QString::fromUtf16(kDayNames[day]);
        // One entry for each row. Sunday gives edtCTSun in grid row 1 and edtCMSun in row 2, both
        // in column 1, since column 0 holds the row labels.
        const struct
        {
            Kind kind;
            const char16_t *prefix;
            const char16_t *hint;
            const char16_t *spoken;
        } views[] = {
            {Kind::Tablets, u"edtCT", u"Enter number of tablets to be taken ", u" tablets"},
            {Kind::Milligrams, u"edtCM", u"Enter number of milligrams to be taken ",
             u" milligrams"},
        };
        for (const auto &view : views) {
            auto *e = new DoseEdit(gbxDailyDosing);
            e->setObjectName(QString::fromUtf16(view.prefix) + QString::fromUtf16(kDays[day]));
            cvn::setHint(e, QString::fromUtf16(view.hint) + dayName);
            e->setAccessibleName(dayName + QString::fromUtf16(view.spoken));
            e->setFixedWidth(editWidth);
            // Edited only after "Change daily dosing".
            e->setEnabled(false);
            const Kind kind = view.kind;
            e->keyReleased = [this, kind, day]() { recomputeDay(kind, day); };
            e->changedWithoutKey = [this, kind, day]() { recomputeDay(kind, day); };
            // Leaving settles the day too, in case a message box took the key's release.
            e->left = [this, kind, day]() {
                recomputeDay(kind, day);
                leftDayEdit(kind);
            };
            // textChanged, not textEdited, so that values the program writes are normalised too,
            // and milligrams worked out from tablets are checked for an excessive dose.
            connect(e, &QLineEdit::textChanged, this,
                    [this, kind, day]() { dayTextChanged(kind, day); });
            grid->addWidget(e, kind == Kind::Tablets ? 1 : 2, day + 1);
            (kind == Kind::Tablets ? m_tabletEdits : m_mgEdits) << e;
        }
    }
    auto *totals = new QLabel(QStringLiteral("Totals"), gbxDailyDosing);
    totals->setAlignment(Qt::AlignCenter);
    grid->addWidget(totals, 0, 8);
    edtTotT = visitField(gbxDailyDosing, "edtTotT",
                         QStringLiteral("Total number of tablets to be taken weekly"));
    edtTotM = visitField(gbxDailyDosing, "edtTotM",
                         QStringLiteral("Total number of milligrams to be taken Weekly"));
    edtTotT->setAccessibleName(QStringLiteral("Weekly total tablets"));
    edtTotM->setAccessibleName(QStringLiteral("Weekly total milligrams"));
    for (QLineEdit *e : {edtTotT, edtTotM}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setEnabled(false);
        e->setFixedWidth(editWidth + 14);
    }
    grid->addWidget(edtTotT, 1, 8);
    grid->addWidget(edtTotM, 2, 8);
    // Listeners hear of the weekly milligrams only when the text really changes, whichever path
    // led to showTotals.
    connect(edtTotM, &QLineEdit::textChanged, this, &TfraDosing::weeklyTotalChanged);
    ckbTWD =
        named(new QCheckBox(QStringLiteral("Record total weekly dose"), gbxDailyDosing), "ckbTWD");
    ckbTWD->setChecked(true);
    lblAM = named(new QLabel(QStringLiteral("Takes AM meds"), gbxDailyDosing), "lblAM");
    lblAM->hide();
    grid->addWidget(ckbTWD, 3, 1, 1, 4);
    grid->addWidget(lblAM, 3, 5, 1, 4, Qt::AlignRight);

    btnDD = visitButton(this, "btnDD", changeCaption());
    btnCanDose = visitButton(this, "btnCanDose", QStringLiteral("&Cancel"));
    btnCanDose->setAccessibleName(QStringLiteral("Cancel dosing changes"));
    btnCanDose->hide();
    strength->addWidget(btnDD);
    strength->addWidget(btnCanDose);
    connect(btnDD, &QPushButton::clicked, this, &TfraDosing::btnDDClick);
    connect(btnCanDose, &QPushButton::clicked, this, &TfraDosing::btnCanDoseClick);

    // Keyboard order: the strength, each day's tablets then its milligrams, the totals
    // (reached with a screen reader only), the weekly-dose box and the buttons.
    QWidget *previous = cboPS;
    for (int day = 0; day < cvn::kDosingDays; ++day) {
        setTabOrder(previous, m_tabletEdits.at(day));
        setTabOrder(m_tabletEdits.at(day), m_mgEdits.at(day));
        previous = m_mgEdits.at(day);
    }
    setTabOrder(previous, edtTotT);
    setTabOrder(edtTotT, edtTotM);
    setTabOrder(edtTotM, ckbTWD);
    setTabOrder(ckbTWD, btnDD);
    setTabOrder(btnDD, btnCanDose);
}

QLineEdit *TfraDosing::edit(Kind kind, int day) const
{
    return (kind == Kind::Tablets ? m_tabletEdits : m_mgEdits).at(day);
}

// Takes the schedule as given, without working out either unit again. The strength is copied to
// the run values as well, because cboPSExit and showPillStrengthInForce start from there; the two
// copies must stay equal.
void TfraDosing::showDosing(const cvn::DosingDisplay &dosing)
{
    m_schedule = dosing.schedule;
    m_session.values().PillStrength = m_schedule.strength;
    showStrength(m_schedule.strength);
    showSchedule();
    gbxDailyDosing->setTitle(dosing.caption);
    ckbTWD->setChecked(dosing.recordWeeklyTotal);
}

void TfraDosing::markNewPatientFields()
{
    cvn::markRequired(cboPS, lblPillStrength);
    ckbTWD->setChecked(false);
}

QString TfraDosing::weeklyMilligramsText() const
{
    return edtTotM->text();
}

// For a strength set elsewhere in the session. The milligrams are the dose and stay; the tablets
// follow. 5 mg a day, 1 tablet at strength 5, becomes 0.5 tablet at strength 10.
void TfraDosing::showPillStrengthInForce()
{
    m_schedule.strength = m_session.values().PillStrength;
    showStrength(m_schedule.strength);
    cvn::TabletsFromMg(m_schedule);
    showSchedule();
}

// Sets the focus policy only. Tab stops at a total when it is enabled as well, which setEditing
// decides.
void TfraDosing::setTotalsTabStops(bool stops)
{
    for (QLineEdit *e : {edtTotT, edtTotM})
        e->setFocusPolicy(stops ? Qt::TabFocus : Qt::NoFocus);
}

// The note takes the texts as they stand in the widgets, while filedDosing takes the numbers from
// m_schedule. The two agree once recomputeDay has followed the last edit.
cvn::NoteDosing TfraDosing::noteDosing() const
{
    cvn::NoteDosing d;
    d.included = ckbTWD->isChecked();
    d.pillStrength = cboPS->currentText();
    for (int day = 0; day < cvn::kDosingDays; ++day) {
        d.tablets.at(static_cast<std::size_t>(day)) = m_tabletEdits.at(day)->text();
        d.mg.at(static_cast<std::size_t>(day)) = m_mgEdits.at(day)->text();
    }
    d.totalTablets = edtTotT->text();
    d.totalMg = edtTotM->text();
    return d;
}

cvn::FiledDosing TfraDosing::filedDosing() const
{
    return cvn::filedDosing(m_schedule, ckbTWD->isChecked());
}

// True from the click on "Change daily dosing" until OK or Cancel. The button's text is the only
// record of this, so giving btnDD another caption would make the next click end an edit instead of
// starting one.
bool TfraDosing::changePending() const
{
    return btnDD->text() != changeCaption();
}

// A listed strength such as 5 is selected as item 5. One not listed, such as 3.5, gives -1, which
// empties the box, so its text has to be set after the index.
void TfraDosing::showStrength(float strength)
{
    const QString text = cvn::doseText(strength);
    const int item = cboPS->findText(text);
    cboPS->setCurrentIndex(item);
    if (item < 0)
        cboPS->setEditText(text);
}

void TfraDosing::showDay(Kind kind, int day)
{
    const float value = kind == Kind::Tablets ? m_schedule.tablets[day] : m_schedule.mg[day];
    QLineEdit *e = edit(kind, day);
    const QString text = cvn::doseText(value);
    // Writing an equal text would still move the caret and drop a selection, so it is skipped.
    if (e->text() != text)
        e->setText(text);
}

void TfraDosing::showSchedule()
{
    for (int day = 0; day < cvn::kDosingDays; ++day) {
        showDay(Kind::Tablets, day);
        showDay(Kind::Milligrams, day);
    }
    showTotals();
}

void TfraDosing::showTotals()
{
    edtTotT->setText(cvn::totalText(cvn::SumTablets(m_schedule)));
    edtTotM->setText(cvn::totalText(cvn::SumMg(m_schedule)));
}

void TfraDosing::dayTextChanged(Kind kind, int day)
{
    // The setText below sends textChanged again. The flag ends that nested call at once, and the
    // outer one goes on with the normalised text.
    if (m_normalising)
        return;
    QLineEdit *e = edit(kind, day);
    const cvn::NormalisedText normalised = cvn::normaliseDoseText(e->text());
    if (normalised.text != e->text()) {
        const QScopedValueRollback<bool> quiet(m_normalising, true);
        e->setText(normalised.text);
    }
    if (normalised.caret == cvn::NormalisedText::Caret::SelectAll) {
        e->selectAll();
        return;
    }
    // Typing goes on at the end; a value written into another day shows from its start.
    e->setCursorPosition(e->hasFocus() ? static_cast<int>(e->text().size()) : 0);

    cvn::RunValues &values = m_session.values();
    // Before the run reaches ProgressComplete, filling the edits raises no warning and leaves both
    // warning flags as they were.
    if (values.FCreateProgress != cvn::ProgressComplete)
        return;
    if (kind == Kind::Tablets) {
        // Only the edit being typed in warns: a fraction of a tablet that results from typed
        // milligrams does not. The flag allows one warning until a tablet edit is left.
        if (!e->hasFocus() || values.FTabCutWarn || !cvn::fractionWarns(cvn::fractionOf(e->text())))
            return;
        // Set before the box opens, so that a text change arriving while it is up cannot raise a
        // second one.
        values.FTabCutWarn = true;
        m_session.showMessage(cvn::partialTabletMessage());
        // A real box takes the release of the key that raised it: the day follows now.
        recomputeDay(kind, day);
        // The warning leaves what was typed alone and typing goes on after it: selecting the
        // fraction here let the next digit replace it (1.25 became 1.5).
        e->setCursorPosition(static_cast<int>(e->text().size()));
        return;
    }
    // The focus is not asked for here, unlike for tablets: a tablet count can push the milligrams
    // too high while the user is in the other row. The flag is shared by all the days, so one
    // warning stands for them until leftDayEdit clears it.
    if (values.FDosageWarn || !cvn::dosageExcessive(cvn::doseValue(e->text())))
        return;
    values.FDosageWarn = true;
    m_session.showMessage(cvn::excessiveDosageMessage());
    recomputeDay(kind, day);
    // A value written from the tablets is selected to draw the eye; one being typed keeps
    // its caret, for the same reason as above.
    if (e->hasFocus())
        e->setCursorPosition(static_cast<int>(e->text().size()));
    else
        e->selectAll();
}

// Brings m_schedule into line with one edit. At strength 5, typing 2 tablets stores 2 and shows 10
// mg. Both the key release and leaving the field call this; the second call finds 2 already stored
// and returns, so the other unit is not worked out twice.
void TfraDosing::recomputeDay(Kind kind, int day)
{
    const float typed = cvn::doseValue(edit(kind, day)->text());
    if (kind == Kind::Tablets) {
        if (typed == m_schedule.tablets[day])
            return;
        cvn::setDayTablets(m_schedule, day, typed);
        // Only the other unit's edit is rewritten. Writing back into the one being typed in could
        // take the separator from an unfinished "1." under the user's hands.
        showDay(Kind::Milligrams, day);
    } else {
        if (typed == m_schedule.mg[day])
            return;
        cvn::setDayMg(m_schedule, day, typed);
        showDay(Kind::Tablets, day);
    }
    showTotals();
}

// Arms the warning of this row again, so the next visit to one of its edits can warn anew. The
// other row's flag is untouched.
void TfraDosing::leftDayEdit(Kind kind)
{
    cvn::RunValues &values = m_session.values();
    if (kind == Kind::Tablets)
        values.FTabCutWarn = false;
    else
        values.FDosageWarn = false;
}

bool TfraDosing::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for a focus event. running() keeps a
    // focus lost at the end of the run from raising the message about a missing strength. The
    // event itself still goes on to the box.
    if (watched == cboPS && event->type() == QEvent::FocusOut
        && leavesField(static_cast<QFocusEvent *>(event)) && m_session.running())
        cboPSExit();
    return QWidget::eventFilter(watched, event);
}

void TfraDosing::cboPSExit()
{
    cvn::RunValues &values = m_session.values();
    const QString typed = cboPS->currentText();
    // Only a new patient is held to an entry. For others an empty text goes on to
    // acceptedPillStrength like any other.
    if (values.IsNewPatient && typed.isEmpty()) {
        m_session.showMessage(cvn::pillStrengthRequiredMessage());
        // Back once the focus has arrived where it was going.
        QTimer::singleShot(0, cboPS, [this]() { cboPS->setFocus(Qt::OtherFocusReason); });
        return;
    }
    // Must come before the new strength is stored: with 5 in force and 10 typed, 5 is kept here
    // and 10 becomes the strength in force.
    values.RecordedPillStrength = values.PillStrength;
    // A refused text gives no value, so strength and schedule stay as they were; an accepted one
    // keeps the milligrams and changes the tablets.
    if (const std::optional<float> strength = cvn::acceptedPillStrength(typed)) {
        values.PillStrength = *strength;
        m_schedule.strength = *strength;
        cvn::TabletsFromMg(m_schedule);
        showSchedule();
    }
    // The box shows the strength in force, also when the typed one was refused (the note and
    // the letter quote it).
    showStrength(values.PillStrength);
}

void TfraDosing::setEditing(bool editing)
{
    for (QLineEdit *e : std::as_const(m_tabletEdits))
        e->setEnabled(editing);
    for (QLineEdit *e : std::as_const(m_mgEdits))
        e->setEnabled(editing);
    // The read-only totals are enabled only for a screen reader, so that it can reach them.
    const bool totals = editing && ScreenReaderActive();
    edtTotT->setEnabled(totals);
    edtTotM->setEnabled(totals);
    // The strength is locked while days are edited, since changing it would rework the tablets
    // being typed.
    cboPS->setEnabled(!editing);
    btnCanDose->setVisible(editing);
    btnDD->setText(editing ? QStringLiteral("&OK") : changeCaption());
    // Sent last, so that a listener asking changePending() already gets the new state.
    Q_EMIT editingChanged(editing);
}

void TfraDosing::btnDDClick()
{
    // OK has nothing left to calculate, because the schedule followed each edit as it was made; it
    // only closes the editing.
    if (changePending()) {
        setEditing(false);
        return;
    }
    // The edits must be enabled before the focus is set below, since a disabled widget cannot take
    // it.
    setEditing(true);
    gbxDailyDosing->setTitle(QStringLiteral("New Daily Dosing"));
    // As Tab would: its text selected, so that typing replaces it.
    m_tabletEdits.at(0)->setFocus(Qt::TabFocusReason);
}

void TfraDosing::btnCanDoseClick()
{
    cvn::RunValues &values = m_session.values();
    // Asked before anything is overwritten, since it works from the run values, the strength in
    // the schedule and the site's default. It returns the schedule to go back to and the matching
    // title.
    const cvn::CancelledDosing cancelled =
        cvn::cancelledDosing(values, m_schedule.strength, m_session.site().DefaultPillStrength);
    m_schedule = cancelled.schedule;
    values.PillStrength = m_schedule.strength;
    showStrength(m_schedule.strength);
    showSchedule();
    setEditing(false);
    gbxDailyDosing->setTitle(cancelled.caption);
    // setEditing has just hidden the Cancel button that was clicked, so the focus is given a
    // definite place.
    btnDD->setFocus(Qt::OtherFocusReason);
}

void TfraDosing::showMorningMeds(bool shown)
{
    lblAM->setVisible(shown);
}
