/*
 * Builds and runs the page where a patient's standing information is edited: instructions and
 * risks, message permissions, dates, complexity, draw-day restrictions and bridging. The
 * constructor builds the widgets, sets the tab order and connects the handlers; showPreferences
 * then fills the page from the record. What the user changes stays in the widgets and three
 * changed flags until Apply turns the boxes into flags in the session's run values, on the Apply
 * button, on Save/Exit or when the page is hidden. fillHeading gathers widgets, flags and run
 * values for the heading, so it relies on Apply having run. Checks and messages wait until the
 * session is running.
 */
#include "app/record/fraPreferences.h"

#include "app/record/fBridgeCommentsDialog.h"
#include "app/record/heading.h"
#include "app/record/pagewidgets.h"
#include "app/record/recorddata.h"
#include "app/shell/runvalues.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using cvn::named;

namespace {

// "&OK" at its own width, or "&Revise" at least 50 pixels wide once days are restricted.
void showRevise(QPushButton *button, bool revise)
{
    button->setText(revise ? QStringLiteral("&Revise") : QStringLiteral("&OK"));
    // The text has to be set first, because sizeHint follows it. For Revise a hint of 44 gives a
    // minimum of 50 and a hint of 75 stays 75; 0 for OK lifts the minimum again.
    button->setMinimumWidth(revise ? std::max(50, button->sizeHint().width()) : 0);
}

// The object name matters beyond styling: markNewPatientFields finds two of these labels again by
// name, as no member keeps them.
QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

// An empty hint leaves the box without one; setHint is not called at all.
QCheckBox *box(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *b = named(new QCheckBox(text, parent), name);
    if (!hint.isEmpty())
        cvn::setHint(b, hint);
    return b;
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = named(new QPlainTextEdit(parent), name);
    // Tab moves on to the next field instead of putting a tab character in the text, so the page's
    // tab order also works from inside a memo.
    m->setTabChangesFocus(true);
    // Without wrapping, a line on the screen is a line of the text, which is how memoLines later
    // hands it on.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// The length limit cuts text set by the program as well as text that is typed. It has to leave
// room for the words the messages offer in place of a number or date: "indefinite" has 10
// characters and fits the 12 of the duration, "refused" has 7 and fits the 8 of a date.
QLineEdit *field(QWidget *parent, const char *name, int maxLength, const QString &hint)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    cvn::setHint(e, hint);
    return e;
}

} // namespace

TfraPreferences::TfraPreferences(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsUp"));
    // Created before the builders run, since they fetch it with of(this) to set spoken texts. The
    // page is its parent.
    new TQN508AccessibilityManager(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 2, 4, 4);
    gbxUpdate =
        named(new QGroupBox(QStringLiteral("Update Patient Information"), this), "gbxUpdate");
    page->addWidget(gbxUpdate);

    // Top: the two memos and the dates; middle: the message permissions and the standing
    // flags; bottom: draw days, bridging and the buttons.
    auto *group = new QVBoxLayout(gbxUpdate);
    group->setContentsMargins(6, 2, 6, 4);
    group->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *middle = new QHBoxLayout;
    top->setSpacing(10);
    middle->setSpacing(10);
    group->addLayout(top);
    group->addLayout(middle, 1);
    auto *restrictions = new QWidget(gbxUpdate);
    // The three builders fill the member pointers. The tab order and wire() below use those
    // pointers, so both must come after them.
    buildBackground(gbxUpdate, top, middle);
    buildStanding(gbxUpdate, top, middle);
    buildRestrictions(restrictions);
    group->addWidget(restrictions);

    // Tab order follows the page from top left to bottom right.
    const QList<QWidget *> order {memSpInE,
                                  ckbIncludeRisksInNote,
                                  memRisk,
                                  ckbMsg,
                                  ckbPmsg,
                                  memPeople,
                                  edtDur,
                                  edtSDate,
                                  edtODate,
                                  edtStop,
                                  ckbAMmeds,
                                  rbComp,
                                  rbStand,
                                  ckbSA,
                                  ckbDC,
                                  ckbRestrict,
                                  ckbRM,
                                  ckbRT,
                                  ckbRW,
                                  ckbRTh,
                                  ckbRF,
                                  btnROK,
                                  btnRCan,
                                  ckbBridging,
                                  ckbBridgeComments,
                                  btnCUpdate,
                                  btnSExit};
    // Each widget is linked to the one before it, so the loop starts at 1. A new field belongs in
    // the list at its place on the page; left out, it keeps the position its creation gave it.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    wire();
}

void TfraPreferences::buildBackground(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle)
{
    // The two memos side by side, their captions on one baseline.
    auto *memos = new QGridLayout;
    memos->setHorizontalSpacing(8);
    memos->setVerticalSpacing(2);
    auto *lblSpInE = caption(group, "lblSpInE", QStringLiteral("Special  Instructions:"));
    memSpInE = memo(group, "memSpInE");
    cvn::nameBy(lblSpInE, memSpInE);
    auto *lblRisk = caption(group, "lblRisk", QStringLiteral("Secondary Indication(s) / Risks:"));
    lblRisk->setWordWrap(true);
    memRisk = memo(group, "memRisk");
    cvn::nameBy(lblRisk, memRisk);
    ckbIncludeRisksInNote = box(group, "ckbIncludeRisksInNote", QStringLiteral("Include in Note?"));
    // The visible caption does not say what is included, so a screen reader gets the full
    // question.
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        ckbIncludeRisksInNote, QStringLiteral("Include secondary indications and risks in note?"));
    memos->addWidget(lblSpInE, 0, 0, Qt::AlignBottom);
    memos->addWidget(lblRisk, 0, 1, Qt::AlignBottom);
    // The instructions span two rows, which makes them as tall as the risks memo and its check box
    // together. Row 1 takes the spare height, so the check box row stays at its own height.
    memos->addWidget(memSpInE, 1, 0, 2, 1);
    memos->addWidget(memRisk, 1, 1);
    memos->addWidget(ckbIncludeRisksInNote, 2, 1);
    memos->setRowStretch(1, 1);
    top->addLayout(memos, 1);

    auto *messages = new QVBoxLayout;
    messages->setSpacing(2);
    ckbMsg = box(group, "ckbMsg",
                 QStringLiteral("Pt has given permission to leave anticoag msg on msg machine"));
    ckbPmsg = box(group, "ckbPmsg",
                  QStringLiteral("Pt has given permission to leave msg with person(s) listed "
                                 "below:"));
    memPeople = memo(group, "memPeople");
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        memPeople, QStringLiteral("Person(s) allowed to take a message"));
    // Editable only while ckbPmsg is checked.
    memPeople->setEnabled(false);
    memPeople->setReadOnly(true);
    messages->addWidget(ckbMsg);
    messages->addWidget(ckbPmsg);
    messages->addWidget(memPeople, 1);
    middle->addLayout(messages, 1);
}

void TfraPreferences::buildStanding(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle)
{
    auto *dates = new QFormLayout;
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setVerticalSpacing(3);
    edtDur = field(group, "edtDur", 12,
                   QStringLiteral("Enter the expected duration of treatment in days"));
    edtSDate = field(group, "edtSDate", 8,
                     QStringLiteral("Enter the date of enrollment in the Anticoagulation Clinic"));
    edtODate = field(group, "edtODate", 8, QStringLiteral("Enter the Orientation date"));
    edtStop = field(group, "edtStop", 8,
                    QStringLiteral("Enter the date of discharge from the Anticoagulation Clinic"));
    // One width for all four fields: ten digits and slashes in the current font plus 12 pixels for
    // frame and margins, so it follows the font size.
    const int dateWidth =
        edtSDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
    for (QLineEdit *e : {edtDur, edtSDate, edtODate, edtStop})
        e->setFixedWidth(dateWidth);
    auto *lblDuration = caption(group, "lblDuration", QStringLiteral("Duration:"));
    auto *lblStartDate = caption(group, "lblStartDate", QStringLiteral("Start Date:"));
    auto *lblOrientationDate =
        caption(group, "lblOrientationDate", QStringLiteral("Orientation Date:"));
    lblStop = caption(group, "lblStop", QStringLiteral("Stop Date:"));
    cvn::nameBy(lblDuration, edtDur);
    cvn::nameBy(lblStartDate, edtSDate);
    cvn::nameBy(lblOrientationDate, edtODate);
    cvn::nameBy(lblStop, edtStop);
    // The stop date is entered only for a discharge (ckbDC).
    lblStop->setEnabled(false);
    edtStop->setEnabled(false);
    dates->addRow(lblDuration, edtDur);
    dates->addRow(lblStartDate, edtSDate);
    dates->addRow(lblOrientationDate, edtODate);
    dates->addRow(lblStop, edtStop);
    top->addLayout(dates);
    // This box is never laid out or shown. It carries the record's noStopDate from showPreferences
    // to fillHeading, and a discharge unchecks it because a stop date then exists.
    ckbNoStop = box(group, "ckbNoStop", QStringLiteral("Undetermined"));
    ckbNoStop->hide();

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    ckbAMmeds = box(group, "ckbAMmeds", QStringLiteral("Takes meds in A.M."));
    column->addWidget(ckbAMmeds);

    // Radio buttons exclude each other among the children of one parent, so Complex and Standard
    // get a frame of their own.
    pnlLevelOfComplexity = named(new QFrame(group), "pnlLevelOfComplexity");
    auto *level = new QVBoxLayout(pnlLevelOfComplexity);
    level->setContentsMargins(0, 2, 0, 0);
    level->setSpacing(0);
    auto *lblLevel = caption(pnlLevelOfComplexity, "lblLevelOfComplexity",
                             QStringLiteral("Level of complexity:"));
    rbComp = named(new QRadioButton(QStringLiteral("Complex"), pnlLevelOfComplexity), "rbComp");
    rbStand = named(new QRadioButton(QStringLiteral("Standard"), pnlLevelOfComplexity), "rbStand");
    cvn::setHint(rbComp, QStringLiteral("Complex Patient"));
    cvn::setHint(rbStand, QStringLiteral("Standard Complexity"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        rbComp, QStringLiteral("Level of complexity: Complex"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        rbStand, QStringLiteral("Level of complexity: Standard"));
    level->addWidget(lblLevel);
    level->addWidget(rbComp);
    level->addWidget(rbStand);
    column->addWidget(pnlLevelOfComplexity);

    ckbSA = box(group, "ckbSA", QStringLiteral("Signed Agreement"));
    ckbDC = box(group, "ckbDC", QStringLiteral("d/c from clinic"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        ckbDC, QStringLiteral("Discharged from clinic"));
    column->addWidget(ckbSA);
    column->addWidget(ckbDC);
    column->addStretch();
    middle->addLayout(column);
}

void TfraPreferences::buildRestrictions(QWidget *group)
{
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    auto *restrictRow = new QHBoxLayout;
    ckbRestrict = box(group, "ckbRestrict", QStringLiteral("Restrict draw days"));
    pnlRestrict = named(new QFrame(group), "pnlRestrict");
    pnlRestrict->setFrameShape(QFrame::StyledPanel);
    auto *days = new QHBoxLayout(pnlRestrict);
    days->setContentsMargins(6, 1, 6, 1);
    auto *lblNoDraws = caption(pnlRestrict, "lblNoDraws", QStringLiteral("No draws on:"));
    days->addWidget(lblNoDraws);
    // Each row holds the address of a member pointer, so the loop can both create the box and
    // store it. The third row, for example, sets ckbRW with the caption "W", the hint "Wednesday"
    // and the spoken text "No draws on Wednesday". The rows run Monday to Friday, as in the other
    // lists of these boxes.
    const struct
    {
        QCheckBox **box;
        const char *name;
        const char16_t *caption;
        const char16_t *day;
    } dayBoxes[] = {{&ckbRM, "ckbRM", u"M", u"Monday"},
                    {&ckbRT, "ckbRT", u"T", u"Tuesday"},
                    {&ckbRW, "ckbRW", u"W", u"Wednesday"},
                    {&ckbRTh, "ckbRTh", u"Th", u"Thursday"},
                    {&ckbRF, "ckbRF", u"F", u"Friday"}};
    for (const auto &d : dayBoxes) {
        *d.box = box(pnlRestrict, d.name, QString::fromUtf16(d.caption), QString::fromUtf16(d.day));
        TQN508AccessibilityManager::of(this)->setAccessibleText(
            *d.box, QStringLiteral("No draws on ") + QString::fromUtf16(d.day));
        days->addWidget(*d.box);
    }
    btnROK = named(new QPushButton(QStringLiteral("&OK"), pnlRestrict), "btnROK");
    cvn::setHint(btnROK, QStringLiteral("Accept draw restrictions"));
    btnRCan = named(new QPushButton(QStringLiteral("X"), pnlRestrict), "btnRCan");
    cvn::setHint(btnRCan, QStringLiteral("Cancel draw restrictions"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        btnRCan, QStringLiteral("Cancel draw restrictions"));
    btnRCan->setFixedWidth(30);
    days->addWidget(btnROK);
    days->addWidget(btnRCan);
    // Hidden until restrictions are wanted: ckbRestrictClick shows it for a click, showPreferences
    // for a record that already has restricted days.
    pnlRestrict->hide();
    restrictRow->addWidget(ckbRestrict);
    restrictRow->addWidget(pnlRestrict);
    restrictRow->addStretch();
    rows->addLayout(restrictRow);

    auto *bridgingRow = new QHBoxLayout;
    ckbBridging = box(group, "ckbBridging", QStringLiteral("Eligible for LMWH Bridging"),
                      QStringLiteral("Patient is eligible for perioperative Low Molecular Weight "
                                     "Heparin Bridging"));
    ckbBridgeComments =
        box(group, "ckbBridgeComments", QStringLiteral("View/Edit Bridging Comments"),
            QStringLiteral("Click to View/Edit Bridging Comments"));
    // Shown by showPreferences when the record has bridging comments.
    ckbBridgeComments->hide();
    bridgingRow->addWidget(ckbBridging);
    bridgingRow->addWidget(ckbBridgeComments);
    bridgingRow->addStretch();

    btnCUpdate = named(new QPushButton(QStringLiteral("&Apply"), group), "btnCUpdate");
    cvn::setHint(btnCUpdate, QStringLiteral("Apply changes and continue"));
    btnSExit = named(new QPushButton(QStringLiteral("&Save/Exit"), group), "btnSExit");
    cvn::setHint(
        btnSExit,
        QStringLiteral("Save changes and close the program.  No flowsheet entry is made."));
    bridgingRow->addWidget(btnCUpdate);
    bridgingRow->addWidget(btnSExit);
    rows->addLayout(bridgingRow);
}

// The choice of signal matters. clicked comes from the user and not from setChecked, so filling
// the page does not run those handlers, and code that changes such a box must call its handler
// itself. The day boxes use toggled, so changes made by code count too. textChanged also fires
// when the program fills a memo, which is why showPreferences resets the changed flags at its end.
void TfraPreferences::wire()
{
    connect(memSpInE, &QPlainTextEdit::textChanged, this, [this]() { m_specialChanged = true; });
    connect(memRisk, &QPlainTextEdit::textChanged, this, [this]() { m_risksChanged = true; });
    connect(memPeople, &QPlainTextEdit::textChanged, this, [this]() { m_peopleChanged = true; });
    connect(btnCUpdate, &QPushButton::clicked, this, &TfraPreferences::Apply);
    connect(ckbPmsg, &QCheckBox::clicked, this, &TfraPreferences::ckbPmsgClick);
    connect(ckbDC, &QCheckBox::clicked, this, &TfraPreferences::ckbDCClick);
    connect(ckbRestrict, &QCheckBox::clicked, this, &TfraPreferences::ckbRestrictClick);
    for (QCheckBox *day : {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF})
        connect(day, &QCheckBox::toggled, this, &TfraPreferences::dayBoxChanged);
    connect(btnROK, &QPushButton::clicked, this, &TfraPreferences::btnROKClick);
    connect(btnRCan, &QPushButton::clicked, this, &TfraPreferences::btnRCanClick);
    connect(ckbBridging, &QCheckBox::clicked, this, &TfraPreferences::ckbBridgingClick);
    connect(ckbBridgeComments, &QCheckBox::clicked, this, &TfraPreferences::ckbBridgeCommentsClick);
    connect(btnSExit, &QPushButton::clicked, this, &TfraPreferences::btnSExitClick);
    // Only these three fields are watched for being left empty; leftRequiredField decides which of
    // them the patient at hand needs.
    for (QLineEdit *required : {edtSDate, edtODate, edtDur})
        required->installEventFilter(this);
}

// Until a dialog is set, both bridging boxes do nothing when clicked and fillHeading leaves
// bridgingLines as the caller had it.
void TfraPreferences::setBridgeDialog(TBridgeCommentDlg *dialog)
{
    m_bridgeDialog = dialog;
}

// True while the session is not running, as during the load. It holds back the required-field
// messages and the Apply that hiding the page would cause.
bool TfraPreferences::quiet() const
{
    return !m_session.running();
}

// Tells whether the values just loaded call for an Apply: a message permission, morning medication
// or at least one person. The first line is tested as well as the list, because an empty memo may
// come back as one empty line.
bool TfraPreferences::loadWantsApply() const
{
    const QStringList people = cvn::memoLines(memPeople->toPlainText());
    return ckbMsg->isChecked() || ckbAMmeds->isChecked()
        || (!people.isEmpty() && !people.first().isEmpty());
}

bool TfraPreferences::discharged() const
{
    return ckbDC->isChecked();
}

// Copies the boxes into ApplyInputs, lets applyPreferences decide, and writes the resulting flags
// to the run values. It runs on the button, on Save/Exit and each time the page is hidden while
// the session runs, so it must bear being repeated with nothing changed.
void TfraPreferences::Apply()
{
    cvn::RunValues &values = m_session.values();
    cvn::ApplyInputs in;
    in.morningMeds = ckbAMmeds->isChecked();
    in.machineMessages = ckbMsg->isChecked();
    in.complex = rbComp->isChecked();
    in.standard = rbStand->isChecked();
    in.discharged = ckbDC->isChecked();
    in.agreement = ckbSA->isChecked();
    in.peopleAllowed = ckbPmsg->isChecked();
    in.people = cvn::memoLines(memPeople->toPlainText());
    // The level in force goes in with the two buttons, since neither is checked for a discharged
    // patient.
    in.complexityLevel = values.ComplexityLevel;
    const cvn::ApplyResult r = cvn::applyPreferences(in);
    values.MorningMedsFlag = r.morningMedsFlag;
    values.MessagePermissionFlag = r.messagePermissionFlag;
    values.AgreementFlag = r.agreementFlag;
    values.ComplexityLevel = r.complexityLevel;
    // setChecked sends no clicked signal, so the handler is called by hand to lock and empty the
    // list of people. Emptying it can raise m_peopleChanged through textChanged, which is why that
    // flag is cleared after this step and not before.
    if (r.uncheckPeople) {
        ckbPmsg->setChecked(false);
        ckbPmsgClick();
    }
    if (r.clearPeopleChanged)
        m_peopleChanged = false;
    // Sent before the message, so directly connected slots have already taken in the result while
    // the message box is open.
    Q_EMIT applied(r);
    if (r.message)
        m_session.showMessage(*r.message);
}

void TfraPreferences::ckbPmsgClick()
{
    const bool allowed = ckbPmsg->isChecked();
    QPalette palette = memPeople->palette();
    // A locked list takes the button colour as its background, so it looks read-only; white
    // returns with the permission.
    palette.setColor(QPalette::Base, allowed ? QColor(Qt::white) : palette.color(QPalette::Button));
    memPeople->setPalette(palette);
    memPeople->setEnabled(allowed);
    memPeople->setReadOnly(!allowed);
    // Withdrawing the permission also drops the names. The clearing counts as a change through
    // textChanged, so fillHeading reports the emptied list as changed.
    if (!allowed)
        memPeople->clear();
}

void TfraPreferences::ckbDCClick()
{
    showDischarge(ckbDC->isChecked());
    Q_EMIT dischargeChanged(ckbDC->isChecked());
}

// Discharges the patient from code as a click on the box would. If the box is already checked
// nothing happens, since showDischarge would overwrite a stop date the user has entered with
// today's.
void TfraPreferences::markDischarged()
{
    if (ckbDC->isChecked())
        return;
    ckbDC->setChecked(true);
    ckbDCClick();
}

// Switches the fields between a discharged and an active patient: the stop date opens when the
// duration closes, and the reverse. It changes widgets alone; the complexity level in the run
// values follows with the next Apply.
void TfraPreferences::showDischarge(bool discharged)
{
    QPalette stop = edtStop->palette();
    if (discharged) {
        ckbNoStop->setChecked(false);
        edtDur->setEnabled(false);
        lblStop->setEnabled(true);
        edtStop->setEnabled(true);
        stop.setColor(QPalette::Base, Qt::white);
        // Today is a proposal; the field is open, so the user can enter another date.
        edtStop->setText(cvn::shortDateText(cvn::today()));
        showComplexity(2);
    } else {
        edtDur->setEnabled(true);
        edtStop->clear();
        edtStop->setEnabled(false);
        stop.setColor(QPalette::Base, palette().color(QPalette::Window));
        lblStop->setEnabled(false);
        // Taking a discharge back selects Standard, whichever level was shown before it.
        showComplexity(0);
    }
    edtStop->setPalette(stop);
}

bool TfraPreferences::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening a context menu or switching to another window also takes the focus, but the user
        // has not left the field, so no message is due.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            leftRequiredField(watched);
    }
    return QWidget::eventFilter(watched, event);
}

// Asks for a value when a required field is left empty. The start date is needed for every
// patient, the orientation date and the duration for a new one: leaving an empty duration on an
// existing patient's page passes silently. Only emptiness is tested here, so words such as
// "pending" are accepted.
void TfraPreferences::leftRequiredField(QObject *field)
{
    if (quiet() || m_inFieldCheck)
        return;
    const bool isNew = m_session.values().IsNewPatient;
    std::optional<cvn::AppMessage> message;
    // Set together with the message, so it is never null once the check for a message is passed.
    // It is also the timer's context object: if the field is destroyed first, the call is dropped.
    QLineEdit *edit = nullptr;
    if (field == edtSDate && edtSDate->text().isEmpty()) {
        edit = edtSDate;
        message =
            cvn::AppMessage {QStringLiteral("You must supply a Start Date.\r\nPlease enter "
                                            "valid date (or \u201Cpending,\u201D "
                                            "\u201Crefused,\u201D or \u201Cunknown\u201D)..."),
                             QStringLiteral("Start Date Required"), MB_OK | MB_ICONWARNING};
    } else if (field == edtODate && isNew && edtODate->text().isEmpty()) {
        edit = edtODate;
        message =
            cvn::AppMessage {QStringLiteral("Orientation Date is required for New "
                                            "Patients.\r\nPlease choose a valid date..."),
                             QStringLiteral("Orientation Date Required"), MB_OK | MB_ICONWARNING};
    } else if (field == edtDur && isNew && edtDur->text().isEmpty()) {
        edit = edtDur;
        message = cvn::AppMessage {QStringLiteral("Duration is required for New Patients.\r\n"
                                                  "Please enter valid number of days (or "
                                                  "indefinite)..."),
                                   QStringLiteral("Duration Required"), MB_OK | MB_ICONWARNING};
    }
    if (!message)
        return;
    // The message box moves the focus, which can send another FocusOut through the filter. The
    // flag keeps that from opening a second message on top of the first.
    m_inFieldCheck = true;
    m_session.showMessage(*message);
    m_inFieldCheck = false;
    // Back to the field once the focus has settled where the user sent it.
    QTimer::singleShot(0, edit, [edit]() { edit->setFocus(Qt::OtherFocusReason); });
}

// Shows or hides the day panel and nothing more. The chosen days are cleared by btnRCanClick.
void TfraPreferences::ckbRestrictClick()
{
    pnlRestrict->setVisible(ckbRestrict->isChecked());
}

// Rebuilds the whole selection from the five boxes, Monday first, on each toggle. NoDrawBoxDays is
// what the boxes show; NoDrawDays, the restriction itself, takes it over in btnROKClick.
void TfraPreferences::dayBoxChanged()
{
    const bool days[5] = {ckbRM->isChecked(), ckbRT->isChecked(), ckbRW->isChecked(),
                          ckbRTh->isChecked(), ckbRF->isChecked()};
    m_session.values().NoDrawBoxDays = cvn::noDrawDigitsOf(days);
}

void TfraPreferences::btnROKClick()
{
    showRevise(btnROK, true);
    cvn::RunValues &values = m_session.values();
    values.NoDrawDays = values.NoDrawBoxDays;
    m_session.showMessage({QStringLiteral("Changes will be made upon completion of the visit."),
                           QStringLiteral("Changes Applied on Completion"),
                           MB_OK | MB_ICONINFORMATION});
    Q_EMIT noDrawDaysChanged(cvn::noDrawCaptionOfRestriction(values.NoDrawDays));
}

void TfraPreferences::btnRCanClick()
{
    // Unchecking by code does not run ckbRestrictClick, so the panel is hidden explicitly below.
    // The day boxes do send toggled, so clearing them brings NoDrawBoxDays up to date through
    // dayBoxChanged, while NoDrawDays has to be cleared here.
    ckbRestrict->setChecked(false);
    for (QCheckBox *day : {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF})
        day->setChecked(false);
    m_session.values().NoDrawDays.clear();
    showRevise(btnROK, false);
    pnlRestrict->hide();
    Q_EMIT noDrawDaysChanged(QString());
}

// Checking the box opens the comments dialog. Unchecking it, or cancelling the dialog, empties the
// dialog's lines, so fillHeading has no bridging text to pass on.
void TfraPreferences::ckbBridgingClick()
{
    if (!m_bridgeDialog)
        return;
    if (!ckbBridging->isChecked()) {
        m_bridgeDialog->setLines({});
        return;
    }
    if (m_bridgeDialog->exec() != QDialog::Accepted)
        m_bridgeDialog->setLines({});
}

void TfraPreferences::ckbBridgeCommentsClick()
{
    if (!m_bridgeDialog || !ckbBridgeComments->isChecked())
        return;
    cvn::RunValues &values = m_session.values();
    // Stored comments replace what the dialog holds; with none stored, it opens with the lines it
    // already has. Accepting stores its lines in the run values, and cancelling puts the stored
    // ones back, so an abandoned edit does not reach fillHeading.
    if (!values.BridgingComments.isEmpty())
        m_bridgeDialog->setLines(values.BridgingComments);
    if (m_bridgeDialog->exec() == QDialog::Accepted)
        values.BridgingComments = m_bridgeDialog->lines();
    else
        m_bridgeDialog->setLines(values.BridgingComments);
    // It acts like a button.
    ckbBridgeComments->setChecked(false);
}

void TfraPreferences::btnSExitClick()
{
    const int answer = m_session.showMessage(
        {QStringLiteral("This will update heading information in the file and exit the "
                        "program. No flow sheet entry will be made. OK?"),
         QStringLiteral("Update Preferences & Exit"), MB_YESNO | MB_ICONQUESTION});
    if (answer != IDYES)
        return;
    // Applied before the signal, so that the run values fillHeading reads match the boxes when the
    // heading is saved.
    Apply();
    Q_EMIT saveExitRequested();
}

void TfraPreferences::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the page applies it; a window minimised or closed does not.
    if (!event->spontaneous() && !quiet())
        Apply();
}

bool TfraPreferences::includeRisksInNote() const
{
    return ckbIncludeRisksInNote->isChecked();
}

// Texts and most boxes are read straight from the page, but complexity, message permission and
// morning medication come from the run values, where Apply puts them. Without an Apply first, a
// fresh click on one of those would be missing from the heading.
void TfraPreferences::fillHeading(cvn::HeadingInputs &in) const
{
    const cvn::RunValues &values = m_session.values();
    in.startDate = edtSDate->text();
    // A stored "Indefinite" shows as the hidden "Undetermined" box with no date: it is sent
    // back as it came, not lost to an empty stop date.
    in.stopDate = edtStop->text().isEmpty() && ckbNoStop->isChecked() ? QStringLiteral("Indefinite")
                                                                      : edtStop->text();
    in.duration = edtDur->text();
    in.orientationDate = edtODate->text();
    in.agreementFlag = ckbSA->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    in.complexityLevel = values.ComplexityLevel;
    in.discharged = ckbDC->isChecked();
    in.messagePermissionFlag = values.MessagePermissionFlag;
    in.morningMedsFlag = values.MorningMedsFlag;
    in.specialInstructions = cvn::memoLines(memSpInE->toPlainText());
    // The changed flags travel with the texts, so the receiver can tell an edited memo from one
    // that still shows the record.
    in.specialInstructionsChanged = m_specialChanged;
    in.risks = cvn::memoLines(memRisk->toPlainText());
    in.risksChanged = m_risksChanged;
    in.people = cvn::memoLines(memPeople->toPlainText());
    in.peopleChanged = m_peopleChanged;
    in.bridgingEligible = ckbBridging->isChecked();
    if (m_bridgeDialog)
        in.bridgingLines = m_bridgeDialog->lines();
}

// Shows level 1 as Complex and 0 as Standard; 2, a discharged patient, leaves both unchecked and
// disabled.
void TfraPreferences::showComplexity(int level)
{
    // Neither button is checked for a discharged patient.
    rbComp->setAutoExclusive(false);
    // While buttons exclude each other, Qt refuses to uncheck the one that is checked, so level 2
    // could not clear them. Exclusion is switched back on afterwards, so a click on one again
    // releases the other.
    rbStand->setAutoExclusive(false);
    rbComp->setChecked(level == 1);
    rbStand->setChecked(level == 0);
    rbComp->setAutoExclusive(true);
    rbStand->setAutoExclusive(true);
    rbComp->setEnabled(level != 2);
    rbStand->setEnabled(level != 2);
}

void TfraPreferences::showPreferences(const cvn::PreferencesDisplay &p)
{
    memSpInE->setPlainText(p.specialInstructions.join(u'\n'));
    memRisk->setPlainText(p.risks.join(u'\n'));
    memPeople->setPlainText(p.people.join(u'\n'));
    // A list whose first line is empty counts as no people. The box and the memo are set directly
    // here, because ckbPmsgClick would not be run by setChecked.
    const bool people = !p.people.isEmpty() && !p.people.first().isEmpty();
    ckbPmsg->setChecked(people);
    memPeople->setEnabled(people);
    memPeople->setReadOnly(!people);

    edtDur->setText(p.duration);
    edtSDate->setText(p.startDate);
    edtODate->setText(p.orientationDate);
    edtStop->setText(p.stopDate);
    ckbNoStop->setChecked(p.noStopDate);
    ckbMsg->setChecked(p.machineMessagesAllowed);
    ckbAMmeds->setChecked(p.morningMeds);
    ckbSA->setChecked(p.signedAgreement);

    const bool discharged = p.complexityLevel == 2;
    ckbDC->setChecked(discharged);
    lblStop->setEnabled(discharged);
    edtStop->setEnabled(discharged);
    edtDur->setEnabled(!discharged);
    // A level outside 0 to 2 leaves the buttons as they are.
    if (p.complexityLevel >= 0 && p.complexityLevel <= 2)
        showComplexity(p.complexityLevel);

    const QList<QCheckBox *> dayBoxes {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF};
    const cvn::NoDrawPresentation noDraw = cvn::presentNoDrawDays(p.noDrawDays);
    // Each box that changes calls dayBoxChanged, which writes a partly filled selection to
    // NoDrawBoxDays. The record's own value is therefore stored after this loop; moved before it,
    // that value would be overwritten.
    for (qsizetype i = 0; i < dayBoxes.size(); ++i)
        dayBoxes.at(i)->setChecked(noDraw.days[i]);
    const bool restricted = !p.noDrawDays.isEmpty();
    ckbRestrict->setChecked(restricted);
    pnlRestrict->setVisible(restricted);
    // Days already restricted in the record are revised, not entered for the first time.
    if (restricted)
        showRevise(btnROK, true);
    m_session.values().NoDrawBoxDays = p.noDrawDays;

    ckbBridging->setChecked(p.bridgingEligible);
    ckbBridgeComments->setVisible(p.hasBridgingComments);
    if (discharged)
        showDischarge(true);
    // Filling the memos is no change of the user's: only what is typed is filed.
    m_specialChanged = m_risksChanged = m_peopleChanged = false;
}

// Marks what a new patient's page must have filled in. It belongs after showPreferences, which
// would clear the changed flag set at the end here and select the complexity anew.
void TfraPreferences::markNewPatientFields()
{
    // These captions are local to buildStanding, so they are looked up by object name; renaming
    // them there means renaming them here.
    cvn::markRequired(edtODate, findChild<QLabel *>(QStringLiteral("lblOrientationDate")));
    cvn::markRequired(edtDur, findChild<QLabel *>(QStringLiteral("lblDuration")));
    for (QRadioButton *level : {rbStand, rbComp}) {
        cvn::markRequired(level);
        // The test keeps a second call from adding another star: "Complex" becomes "* Complex" and
        // stays so.
        if (!level->text().contains(u'*'))
            level->setText(QStringLiteral("* ") + level->text());
    }
    showComplexity(0);
    // Save/Exit files a heading without a visit: a new patient is entered with a visit.
    btnSExit->setEnabled(false);
    // The page of a new patient is all new, its phone line too.
    m_specialChanged = true;
}
