/*
 * Builds the page with the INR chart, the last HCT or Hgb, the new patient's instructions and the
 * reminder panel, and handles their buttons. The reminder lives in the panel's own controls:
 * fillHeading() reads them as they stand, which is why Cancel has to restore them and Clear has to
 * empty them. The button's caption doubles as the sign that a reminder is set. The run values and
 * the last HCT are held by the session, and the page follows the session's HCT signal.
 */
#include "app/record/fraDemographics.h"

#include "app/record/chartpanel.h"
#include "app/record/heading.h"
#include "app/record/pagewidgets.h"
#include "app/record/reminder.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "controls/inrchart.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using cvn::named;

namespace {

// The new patient's instructions, line by line (the trailing blanks are the clinic's).
constexpr const char16_t *kNewPatientInstructions[] = {
    u"",
    u"Items in Yellow & tagged with an asterisk (*) on each tab should be addressed.",
    u"",
    u"Go to the Pt Preferences tab to enter background information and Special ",
    u"Instructions/Risks.",
    u"",
    u"To enter flow sheet data for this visit, complete the fields in the Enter ",
    u"Information tab, including the warfarin pill strength/daily dosing.  Then proceed ",
    u"to Exit tab to finish the visit.",
    u"",
    u"Exit by choosing either 'Temp Save'  or 'Complete Visit'.  Temp Save will allow for ",
    u"the information to be completed/changed at a later time; Complete Visits are ",
    u"finished flowsheet entries.",
    u"",
    u"From the EXIT tab you can print letters, order labs, and complete DSN data.  ",
    u"Note that lab orders must then be signed in Calyx.",
};

// An empty text is usual here: the caption is filled in later, when the record's values arrive.
TQN508StaticText *value(QWidget *parent, const char *name, const QString &text = QString())
{
    return named(new TQN508StaticText(text, parent), name);
}

} // namespace

TfraDemographics::TfraDemographics(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsDem"));
    // This call goes first: it installs the page's layout, into which buildNewPatientPanel()
    // inserts its panel, and creates btnRemind, which buildReminder() connects.
    buildChartAndFigures();
    buildNewPatientPanel();
    buildReminder();
    // The last HCT is the session's: the record's, or an outside lab's that replaced it.
    connect(&m_session, &cvn::VisitSession::visitHctChanged, this, [this]() {
        // Value and date are both read again from the session, so the pair on the page stays
        // together.
        lblHCT->setCaption(m_session.visitHctValue());
        lblHCTdate->setCaption(m_session.visitHctDate());
    });
}

void TfraDemographics::buildChartAndFigures()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(4);

    // The INR chart goes here; it fills the page above the figures.
    pnlChart = named(new QFrame(this), "pnlChart");
    pnlChart->setFrameShape(QFrame::StyledPanel);
    pnlChart->setAccessibleName(QStringLiteral("INR chart"));
    auto *chart = new QVBoxLayout(pnlChart);
    chart->setContentsMargins(0, 0, 0, 0);
    // The chart with its two figures (percent in goal, show rate).
    m_chart = new cvn::InrChartPanel(m_session, pnlChart);
    chart->addWidget(m_chart);
    page->addWidget(pnlChart, 1);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(6);
    page->addLayout(figures);

    gbxLastHCT = named(new QGroupBox(QStringLiteral("Last HCT"), this), "gbxLastHCT");
    auto *hct = new QVBoxLayout(gbxLastHCT);
    hct->setContentsMargins(6, 2, 6, 4);
    lblHCT = value(gbxLastHCT, "lblHCT");
    lblHCTdate = value(gbxLastHCT, "lblHCTdate");
    // The values read with the group's title, which says HCT or Hgb: "Last HCT 41",
    // "Last HCT date 12/10/26".
    auto *access = new TQN508AccessibilityManager(this);
    // The functions read title and caption when they are called, not now. The title can change to
    // "Last Hgb" later, so showLastHct() refreshes the manager after setting it.
    access->setValueName(
        lblHCT, [this]() { return cvn::spokenValue(gbxLastHCT->title(), lblHCT->caption()); },
        {lblHCT});
    access->setValueName(lblHCTdate,
                         [this]() {
                             return cvn::spokenValue(gbxLastHCT->title() + QStringLiteral(" date"),
                                                     lblHCTdate->caption());
                         },
                         {lblHCTdate});
    hct->addWidget(lblHCT);
    hct->addWidget(lblHCTdate);
    figures->addWidget(gbxLastHCT);

    figures->addStretch();

    btnRemind = named(new QPushButton(cvn::reminderButtonCaption(false), this), "btnRemind");
    // Leaves room for the longer caption from the start, so that the button need not grow when a
    // reminder is set.
    btnRemind->setMinimumWidth(
        btnRemind->fontMetrics().horizontalAdvance(QStringLiteral("View Reminder")) + 16);
    figures->addWidget(btnRemind, 0, Qt::AlignBottom);
}

void TfraDemographics::buildReminder()
{
    // The yellow reminder panel stands over the chart while it is open.
    pnlRemind = named(new QFrame(this), "pnlRemind");
    pnlRemind->setFrameShape(QFrame::Panel);
    pnlRemind->setFrameShadow(QFrame::Raised);
    // A child frame does not paint its own background by default; without this the yellow would
    // not show and the chart would shine through.
    pnlRemind->setAutoFillBackground(true);
    QPalette yellow = pnlRemind->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 160));
    pnlRemind->setPalette(yellow);
    auto *grid = new QGridLayout(pnlRemind);
    grid->setContentsMargins(8, 8, 8, 8);
    auto *lblRemDate = named(new QLabel(QStringLiteral("Reminder Date:"), pnlRemind), "lblRemDate");
    dtpRemind = named(new QDateEdit(cvn::today(), pnlRemind), "dtpRemind");
    // The calendar opens as a window of its own, which focusMoved() has to leave out of account.
    dtpRemind->setCalendarPopup(true);
    cvn::nameBy(lblRemDate, dtpRemind);
    cvn::setHint(dtpRemind, QStringLiteral("Choose the date for the reminder."));
    auto *lblRemindText =
        named(new QLabel(QStringLiteral("Reminder Text:"), pnlRemind), "lblRemindText");
    memRemind = named(new QPlainTextEdit(pnlRemind), "memRemind");
    cvn::nameBy(lblRemindText, memRemind);
    btnRemClear =
        named(new QPushButton(QStringLiteral("C&lear Reminder"), pnlRemind), "btnRemClear");
    btnRemOK = named(new QPushButton(QStringLiteral("&OK"), pnlRemind), "btnRemOK");
    btnRemCan = named(new QPushButton(QStringLiteral("&Cancel"), pnlRemind), "btnRemCan");
    grid->addWidget(lblRemDate, 0, 0);
    grid->addWidget(dtpRemind, 0, 1);
    grid->addWidget(lblRemindText, 1, 0, 1, 2);
    grid->addWidget(memRemind, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRemClear);
    buttons->addStretch();
    buttons->addWidget(btnRemOK);
    buttons->addWidget(btnRemCan);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The panel is in no layout, so it keeps this place and size however the page is resized.
    pnlRemind->setGeometry(300, 8, 296, 210);
    pnlRemind->hide();
    // Tab runs through the panel in its reading order.
    QWidget::setTabOrder(dtpRemind, memRemind);
    QWidget::setTabOrder(memRemind, btnRemClear);
    QWidget::setTabOrder(btnRemClear, btnRemOK);
    QWidget::setTabOrder(btnRemOK, btnRemCan);
    // Without this Tab would type into the memo and the order set above would stop there.
    memRemind->setTabChangesFocus(true);

    connect(btnRemind, &QPushButton::clicked, this, &TfraDemographics::btnRemindClick);
    connect(btnRemOK, &QPushButton::clicked, this, &TfraDemographics::btnRemOKClick);
    connect(btnRemClear, &QPushButton::clicked, this, &TfraDemographics::btnRemClearClick);
    connect(btnRemCan, &QPushButton::clicked, this, &TfraDemographics::btnRemCanClick);
    // The application's signal reports focus arriving at any control, so the panel's children need
    // no event filters; focusMoved() sorts out the moves that matter.
    connect(qApp, &QApplication::focusChanged, this, &TfraDemographics::focusMoved);
}

void TfraDemographics::btnRemindClick()
{
    pnlRemind->show();
    pnlRemind->raise();
    // The caption tells whether a reminder is set. Without one the date starts at today; a set
    // reminder keeps its own date.
    if (btnRemind->text() == cvn::reminderButtonCaption(false))
        dtpRemind->setDate(cvn::today());
    // Taken after the date was put to today, so that Cancel goes back to what the user saw on
    // opening and not to an older date.
    m_openedText = memRemind->toPlainText();
    m_openedDate = dtpRemind->date();
    dtpRemind->setFocus(Qt::OtherFocusReason);
}

// Checks the entry, marks the reminder as set in the run values and closes the panel. The text
// goes to the server here only if the user then chooses to exit; otherwise it stays in the
// controls for fillHeading().
void TfraDemographics::btnRemOKClick()
{
    if (!m_session.running())
        return;
    // Taken once, so that the lines checked here are the same ones sent with "QXKT2 REMIND" below.
    const QStringList lines = cvn::memoLines(memRemind->toPlainText());
    if (const std::optional<cvn::ReminderRefusal> refusal =
            cvn::checkReminder(lines, dtpRemind->date(), cvn::today())) {
        // A refusal leaves the panel open and the run values untouched, and the focus goes to the
        // field that has to be corrected.
        m_session.showMessage(refusal->message);
        QWidget *fix = refusal->field == cvn::ReminderRefusal::Field::Text
            ? static_cast<QWidget *>(memRemind)
            : static_cast<QWidget *>(dtpRemind);
        fix->setFocus(Qt::OtherFocusReason);
        return;
    }
    cvn::RunValues &values = m_session.values();
    cvn::setReminder(values);
    // Closed before the messages appear, so the button has the focus when they return it.
    closeReminderPanel();
    btnRemind->setText(cvn::reminderButtonCaption(true));
    m_session.showMessage(cvn::reminderSetMessage());
    // A patient being added is not in the clinic's file yet: the reminder goes with the
    // heading when the visit is completed or saved.
    if (values.IsNewPatient)
        return;
    // Any answer but Yes ends here, with the reminder set but not yet sent.
    if (m_session.showMessage(cvn::exitNowQuestion()) != IDYES)
        return;
    // Closing files no heading, so the reminder goes on its own here, and only once it is
    // stored does the program end; a failure (shown) leaves it for the heading.
    if (!m_session.guardedCall(QStringLiteral("QXKT2 REMIND"),
                               cvn::remindParameters(values.PatientId, dtpRemind->date(), lines)))
        return;
    Q_EMIT exitRequested();
}

// Clears the mark in the run values as well as the controls; either one left behind would disagree
// with the button's caption. No server call is made here.
void TfraDemographics::btnRemClearClick()
{
    if (!m_session.running())
        return;
    cvn::clearReminder(m_session.values());
    memRemind->clear();
    dtpRemind->setDate(cvn::today());
    closeReminderPanel();
    btnRemind->setText(cvn::reminderButtonCaption(false));
    m_session.showMessage(cvn::reminderClearedMessage());
}

// Leaves the run values and the button's caption alone, since opening the panel changed neither of
// them.
void TfraDemographics::btnRemCanClick()
{
    // What was typed since the panel opened is dropped: a set reminder would otherwise be
    // filed with the heading in its cancelled form.
    memRemind->setPlainText(m_openedText);
    dtpRemind->setDate(m_openedDate);
    closeReminderPanel();
}

void TfraDemographics::closeReminderPanel()
{
    // Asked before hide(), because hiding a panel moves the focus out of it and the answer would
    // then be no. If the focus was elsewhere, it is not pulled to the button.
    const bool hadFocus = pnlRemind->isAncestorOf(QApplication::focusWidget());
    pnlRemind->hide();
    if (hadFocus)
        btnRemind->setFocus(Qt::OtherFocusReason);
}

// Speaks the hint once per entry into the reminder panel. Going from btnRemind to dtpRemind
// speaks; going on from dtpRemind to memRemind does not, because the last control was already
// inside.
void TfraDemographics::focusMoved(QWidget * /*old*/, QWidget *now)
{
    // Only moves inside this window count: a message box or the date picker's calendar
    // taking the focus and giving it back is no entering.
    if (!now || now->window() != window())
        return;
    const bool wasInside = m_lastFocus && pnlRemind->isAncestorOf(m_lastFocus);
    // Stored after wasInside was worked out from the old value. Moves to other windows returned
    // earlier, so coming back from the calendar still finds a control of the panel here and stays
    // silent.
    m_lastFocus = now;
    if (!wasInside && pnlRemind->isAncestorOf(now))
        m_session.speak(cvn::reminderSpokenHint());
}

void TfraDemographics::buildNewPatientPanel()
{
    pnlNewPt = named(new QFrame(this), "pnlNewPt");
    pnlNewPt->setFrameShape(QFrame::StyledPanel);
    auto *panel = new QGridLayout(pnlNewPt);
    panel->setContentsMargins(6, 4, 6, 6);
    auto *title = named(new QLabel(QStringLiteral("New Patient Entry Instructions"), pnlNewPt),
                        "lblNewPtTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    btnCloseInstr = named(new QPushButton(QStringLiteral("X"), pnlNewPt), "btnCloseInstr");
    btnCloseInstr->setFixedWidth(30);
    cvn::setHint(btnCloseInstr, QStringLiteral("Close New Patient Entry Instructions"));
    btnCloseInstr->setAccessibleName(QStringLiteral("Close New Patient Entry Instructions"));
    memNewPtInst = named(new QPlainTextEdit(pnlNewPt), "memNewPtInst");
    QStringList lines;
    // The empty strings in the table become blank lines, so joining keeps the paragraphs apart.
    for (const char16_t *line : kNewPatientInstructions)
        lines << QString::fromUtf16(line);
    memNewPtInst->setPlainText(lines.join(u'\n'));
    memNewPtInst->setReadOnly(true);
    // Tab skips the memo, yet a click still allows its text to be selected and copied.
    memNewPtInst->setFocusPolicy(Qt::ClickFocus);
    // The lines are already broken by hand in the table; wrapping would break them a second time.
    memNewPtInst->setLineWrapMode(QPlainTextEdit::NoWrap);
    memNewPtInst->setAccessibleName(title->text());
    panel->addWidget(title, 0, 0);
    panel->addWidget(btnCloseInstr, 0, 1);
    panel->addWidget(memNewPtInst, 1, 0, 1, 2);
    // The cast holds because buildChartAndFigures() gave the page a QVBoxLayout. At index 0 the
    // panel stands above the chart, with the same stretch, and takes over its room while the chart
    // is hidden.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, pnlNewPt, 1);
    pnlNewPt->hide();
    connect(btnCloseInstr, &QPushButton::clicked, this, &TfraDemographics::btnCloseInstrClick);
}

void TfraDemographics::ToggleDemVisible(bool shown)
{
    // Hidden widgets give up their place in the layout, so the instructions and these three can
    // take turns without being moved.
    for (QWidget *w : std::initializer_list<QWidget *> {btnRemind, pnlChart, gbxLastHCT})
        w->setVisible(shown);
}

void TfraDemographics::presentNewPatient()
{
    ToggleDemVisible(false);
    pnlNewPt->show();
}

void TfraDemographics::btnCloseInstrClick()
{
    pnlNewPt->hide();
    ToggleDemVisible(true);
    // The button just clicked is hidden with its panel, so the focus is given a definite new
    // place.
    m_chart->chart()->setFocus(Qt::OtherFocusReason);
}

void TfraDemographics::showLastHct(const QString &value, const QString &date, bool hemoglobin)
{
    gbxLastHCT->setTitle(hemoglobin ? QStringLiteral("Last Hgb") : QStringLiteral("Last HCT"));
    // The spoken names are built from the title set above, so they have to be renewed after it.
    TQN508AccessibilityManager::of(this)->refresh();
    m_session.setVisitHct(value, date);
    // Set directly as well, so the labels are right whether or not setVisitHct() reports a change.
    lblHCT->setCaption(value);
    lblHCTdate->setCaption(date);
}

void TfraDemographics::showReminder(const QDate &date, const QStringList &lines)
{
    dtpRemind->setDate(date);
    memRemind->setPlainText(lines.join(u'\n'));
    // This caption also keeps btnRemindClick() from resetting the stored date to today when the
    // panel is opened.
    btnRemind->setText(cvn::reminderButtonCaption(true));
}

void TfraDemographics::mousePressEvent(QMouseEvent *event)
{
    // A press that a child control accepts does not come here; only those left to the page send
    // pressed().
    QWidget::mousePressEvent(event);
    Q_EMIT pressed();
}

void TfraDemographics::fillHeading(cvn::HeadingInputs &in) const
{
    // Read whether or not the panel is open or a reminder is set; the lines and the date alone do
    // not say that one is.
    in.reminderLines = cvn::memoLines(memRemind->toPlainText());
    in.reminderDate = dtpRemind->date();
}
