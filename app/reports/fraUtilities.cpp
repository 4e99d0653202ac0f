/*
 * Runs three clinic reports and a chart unlock from one page, its rows placed by pixel arithmetic
 * and its results in a scroll area to their right. A report handler reads the clinic, drops the
 * old text and snapshot, disables printing, calls the server through the session, and enables
 * printing again once there is an answer to show. Printing works from the stored snapshot, so
 * later changes to the day fields or the clinic leave the printed page as it ran. The load and
 * lost reports share one list panel, memo and snapshot, so running either replaces the other. The
 * report rows must be built first, because the unlock row and the result area take their positions
 * from them.
 */
#include "app/reports/fraUtilities.h"

#include "app/record/pagewidgets.h"
#include "app/reports/clinicloadchart.h"
#include "app/reports/unlockrecord.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "controls/tabtext.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kPercentHint = QStringLiteral(
    "This looks for the last patient visit within the specified number of DAYS and returns "
    "the percentage of patients who were within the goal range on their last visit, as well "
    "as the names of the patients who were NOT in the goal, or had no INR at their last "
    "visit.");
const QString kLoadHint = QStringLiteral("Displays date and number of patients scheduled over "
                                         "the next 45 days.  Missing days have no scheduled "
                                         "patients");
const QString kLostHint = QStringLiteral("Displays 'active' patients with no flow sheet activity "
                                         "over last n days (defaults to 30).");

// The rows of the page: captions in one column, the day fields, their "days", the buttons.
constexpr int kRowTop = 12;
// Row n starts at kRowTop + n * kRowStep, so the four rows start at 12, 42, 72 and 102; with
// controls 26 high, 4 pixels stay free between rows.
constexpr int kRowStep = 30;
constexpr int kLeft = 12;
// Where the result area begins, right of the rows.
constexpr int kResultsGap = 14;

// The panel is made hidden and without a geometry: resizeEvent places it and applyHint shows it.
// Word wrap matters to both, since resizeEvent asks heightForWidth for a height that grows as the
// page narrows.
QLabel *explanationPanel(const QString &text, const char *name, QWidget *parent)
{
    auto *panel = cvn::named(new QLabel(text, parent), name);
    panel->setWordWrap(true);
    panel->setFrameShape(QFrame::Box);
    panel->setMargin(6);
    // A child widget does not paint a background of its own by default; without this the results
    // underneath would show through the text. The text colour is fixed along with the background,
    // as a dark theme's light text would be hard to read on the pale green.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(palette);
    panel->hide();
    return panel;
}

QPlainTextEdit *resultMemo(const char *name, QWidget *parent)
{
    auto *memo = cvn::named(new QPlainTextEdit(parent), name);
    memo->setReadOnly(true);
    // Read-only, yet with a caret: a screen reader user reads the lines with the arrows.
    memo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // One server line stays one line on screen, so moving down with the arrow keys steps from
    // entry to entry; long lines scroll sideways instead.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

} // namespace

// The session is kept by reference and used by the button handlers, so it must outlive the page.
TfraUtilities::TfraUtilities(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_output(QStringLiteral("report"), QStringLiteral("Save Report as PDF"))
{
    setObjectName(QStringLiteral("tsSTAT"));
    // Made before anything else on the page, because buildReports, the patient list and
    // buildResults all fetch it with of(this) to set accessible texts.
    new TQN508AccessibilityManager(this);
    // Must come before the unlock row, which copies its caption width from lblPercentInGoal and
    // its button's place and width from btnXPC.
    buildReports();

    // Row 4, under the reports, its button in their column.
    lblUnlock = new QLabel(QStringLiteral("Unlock Record:"), this);
    lblUnlock->setObjectName(QStringLiteral("lblUnlock"));
    // The fourth row has index 3: 12 + 3 * 30 = 102. The extra 2 centres a caption 22 high on a
    // button 26 high, as in the report rows.
    lblUnlock->setGeometry(kLeft, kRowTop + 3 * kRowStep + 2, lblPercentInGoal->width(), 22);
    btnUnlock = new QPushButton(QStringLiteral("U&nlock"), this);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnUnlock->setGeometry(btnXPC->x(), kRowTop + 3 * kRowStep, btnXPC->width(), 26);

    pnlPtLookUp = new QFrame(this);
    pnlPtLookUp->setObjectName(QStringLiteral("pnlPtLookUp"));
    pnlPtLookUp->setFrameShape(QFrame::StyledPanel);
    auto *lblList = new QLabel(QStringLiteral("Anticoagulation Clinic Patient List:"), pnlPtLookUp);
    lblList->setObjectName(QStringLiteral("lblPtList"));
    auto *lblSsn = new QLabel(QStringLiteral("Last 4 SSN"), pnlPtLookUp);
    lblSsn->setObjectName(QStringLiteral("lblLast4"));
    qxbxPTlU = new TQXComboBox(pnlPtLookUp);
    qxbxPTlU->setObjectName(QStringLiteral("qxbxPTlU"));
    qxbxPTlU->setStyle(TQXComboBox::Simple);
    // Pieces 2 and 3 are displayed, but the item keeps its whole line; btnUnlockRecClick needs
    // piece 1 of it to name the patient to the server.
    qxbxPTlU->setPieces(QStringLiteral("2,3"));
    qxbxPTlU->setTabPositions(QStringLiteral("5,45"));
    qxbxPTlU->setSorted(true);
    qxbxPTlU->setCaption(cvn::lockedPatientListCaption());
    // Its list always shows (simple style): it is read as the list of the same name.
    if (auto *list = qxbxPTlU->findChild<QWidget *>(QStringLiteral("list")))
        TQN508AccessibilityManager::of(this)->setAccessibleText(list,
                                                                cvn::lockedPatientListCaption());
    btnUnlockRec = new QPushButton(QStringLiteral("&Unlock"), pnlPtLookUp);
    btnUnlockRec->setObjectName(QStringLiteral("btnUnlockRec"));
    btnCancelUnlock = new QPushButton(QStringLiteral("&Cancel"), pnlPtLookUp);
    btnCancelUnlock->setObjectName(QStringLiteral("btnCancelUnlock"));

    // The list is as wide as its second column needs: the last four SSN digits are what
    // tells two patients of one name apart.
    const QFontMetrics fm = qxbxPTlU->fontMetrics();
    // These stops repeat the "5,45" given to setTabPositions. Change both together, or the "Last 4
    // SSN" heading and the list width no longer match the column.
    const int ssnColumn = cvn::tabStopPixels({5, 45}, false, fm).value(1);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for the second column's start, four digits, a scroll bar and 24 pixels to spare.
    const int listWidth = ssnColumn + fm.horizontalAdvance(QStringLiteral("0000")) + scrollBar + 24;
    // Seven patients at a time, so that the panel fits under the four rows.
    qxbxPTlU->setGeometry(8, 28, listWidth, 128);
    lblList->setGeometry(8, 6, lblList->sizeHint().width(), 20);
    lblSsn->setGeometry(8 + ssnColumn, 6, lblSsn->sizeHint().width(), 20);
    const int right = 8 + listWidth;
    // Both buttons are placed back from the list's right edge: Cancel takes the last 80 pixels,
    // then come a gap of 8 and the 80 of Unlock, hence 168. The list ends at 28 + 128 = 156, the
    // buttons run from 162 to 188, and the panel's height of 196 leaves 8 below them.
    btnCancelUnlock->setGeometry(right - 80, 162, 80, 26);
    btnUnlockRec->setGeometry(right - 168, 162, 80, 26);
    pnlPtLookUp->setGeometry(kLeft, kRowTop + 4 * kRowStep + 4, right + 10, 196);
    pnlPtLookUp->hide();

    connect(btnUnlock, &QPushButton::clicked, this, &TfraUtilities::btnUnlockClick);
    connect(btnUnlockRec, &QPushButton::clicked, this, &TfraUtilities::btnUnlockRecClick);
    // Cancel just hides the panel and makes no server call; the old items stay in the list until
    // btnUnlockClick replaces them.
    connect(btnCancelUnlock, &QPushButton::clicked, pnlPtLookUp, &QWidget::hide);
    connect(qxbxPTlU, &TQXComboBox::enter, this, &TfraUtilities::qxbxPTlUEnter);

    // Comes last for the Tab order, which by default follows the order in which the widgets are
    // made.
    buildResults();
}

// Fetches the locked records anew at each click, before the panel is shown, so a patient released
// earlier is not offered from an old list. If the call gives no result, the panel and its items
// stay as they were. An empty result still opens the panel, with an empty list.
void TfraUtilities::btnUnlockClick()
{
    const std::optional<QStringList> locked = m_session.guardedCall(QStringLiteral("QXKT1 GETPT"));
    if (!locked)
        return;
    qxbxPTlU->items().assign(cvn::parseLockedPatients(*locked));
    pnlPtLookUp->show();
    // Over the report results while a patient is chosen.
    pnlPtLookUp->raise();
    qxbxPTlU->editBox()->setFocus(Qt::OtherFocusReason);
}

// Selects the first patient when none is selected, so the arrow keys have a place to start from;
// an earlier selection is kept. The count check keeps index 0 from being set on an empty list. The
// hint is spoken in either case.
void TfraUtilities::qxbxPTlUEnter()
{
    if (qxbxPTlU->itemIndex() < 0 && qxbxPTlU->items().count() > 0)
        qxbxPTlU->setItemIndex(0);
    m_session.speak(cvn::lockedPatientListSpokenHint());
}

void TfraUtilities::btnUnlockRecClick()
{
    // Without a chosen patient there is nothing to release; the panel stays open.
    const int index = qxbxPTlU->itemIndex();
    // No selection is passed on as an empty string, for which unlockParameterFor returns nothing,
    // so one test below covers both a missing selection and an item without a patient number.
    const std::optional<QString> parameter =
        cvn::unlockParameterFor(index >= 0 ? qxbxPTlU->items().strings(index) : QString());
    if (!parameter)
        return;
    // A failed or refused release keeps the list open, so the user sees the chart is still
    // listed.
    const std::optional<QStringList> answer =
        m_session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {*parameter});
    if (!answer)
        return;
    // The index is valid here: a negative one gave no parameter and returned above. The selected
    // item is passed along because the refusal message names the patient from it.
    if (const std::optional<cvn::AppMessage> refusal =
            cvn::unlockRefusal(qxbxPTlU->items().strings(index), *answer)) {
        m_session.showMessage(*refusal);
        return;
    }
    // Reached when the server answered without a refusal. The released patient is still among the
    // items, but the next btnUnlockClick fetches the list again before showing it.
    pnlPtLookUp->hide();
}

// Creates the widgets of the three report rows first, then measures their captions with the page's
// font, and lastly gives every widget its geometry. A longer caption therefore widens the whole
// caption column and moves the day fields and buttons right.
void TfraUtilities::buildReports()
{
    using cvn::named;
    lblPercentInGoal =
        named(new QLabel(QStringLiteral("Percent in Goal last"), this), "lblPercentInGoal");
    edtXDays = named(new QLineEdit(QStringLiteral("30"), this), "edtXDays");
    // Three characters limit the entry to 999 days.
    edtXDays->setMaxLength(3);
    lblDays = named(new QLabel(QStringLiteral("days"), this), "lblDays");
    btnXPC = named(new QPushButton(QStringLiteral("&%"), this), "btnXPC");
    lbl45DayLoad = named(new QLabel(QStringLiteral("45 day clinic load: "), this), "lbl45DayLoad");
    btnTWeek = named(new QPushButton(QStringLiteral("&Find"), this), "btnTWeek");
    lblLTFQuery = named(new QLabel(QStringLiteral("Pts lost to follow up"), this), "lblLTFQuery");
    edtLTF = named(new QLineEdit(QStringLiteral("30"), this), "edtLTF");
    edtLTF->setMaxLength(3);
    lblLTFDays = named(new QLabel(QStringLiteral("days"), this), "lblLTFDays");
    btnLost = named(new QPushButton(QStringLiteral("&Lost"), this), "btnLost");
    cvn::nameBy(lblPercentInGoal, edtXDays);
    cvn::nameBy(lblLTFQuery, edtLTF);
    // The buttons' captions ("%", "Find", "Lost") say what they do only beside their row.
    auto *access = TQN508AccessibilityManager::of(this);
    access->setAccessibleText(btnXPC, QStringLiteral("Show percent in goal"));
    access->setAccessibleText(btnTWeek, QStringLiteral("Find 45 day clinic load"));
    access->setAccessibleText(btnLost, QStringLiteral("Find patients lost to follow up"));

    // One caption column (wide enough for the unlock row's caption too), then the day
    // fields with their "days", then the buttons in a column of their own.
    const QFontMetrics fm = fontMetrics();
    int captionWidth = fm.horizontalAdvance(QStringLiteral("Unlock Record:"));
    for (const QLabel *l : {lblPercentInGoal, lbl45DayLoad, lblLTFQuery})
        captionWidth = std::max(captionWidth, fm.horizontalAdvance(l->text()));
    captionWidth += 6;
    // Each column starts where the one before it ends, plus a gap: a caption column 140 wide puts
    // the day fields at 12 + 140 + 4 = 156, and a field 40 wide puts "days" at 156 + 40 + 6 = 202.
    const int editLeft = kLeft + captionWidth + 4;
    // Measured with four digits for a field that takes three, so the number does not touch the
    // frame.
    const int editWidth = fm.horizontalAdvance(QStringLiteral("0000")) + 12;
    const int daysLeft = editLeft + editWidth + 6;
    const int daysWidth = fm.horizontalAdvance(QStringLiteral("days")) + 6;
    const int buttonLeft = daysLeft + daysWidth + 8;
    // At least 80 wide, and more when a large font needs it. The unlock button is the one measured
    // since it copies this width in the constructor.
    const int buttonWidth = std::max(80, fm.horizontalAdvance(QStringLiteral("U&nlock")) + 24);
    const auto row = [](int n) { return kRowTop + n * kRowStep; };
    lblPercentInGoal->setGeometry(kLeft, row(0) + 2, captionWidth, 22);
    edtXDays->setGeometry(editLeft, row(0), editWidth, 26);
    lblDays->setGeometry(daysLeft, row(0) + 2, daysWidth, 22);
    btnXPC->setGeometry(buttonLeft, row(0), buttonWidth, 26);
    lbl45DayLoad->setGeometry(kLeft, row(1) + 2, captionWidth, 22);
    btnTWeek->setGeometry(buttonLeft, row(1), buttonWidth, 26);
    lblLTFQuery->setGeometry(kLeft, row(2) + 2, captionWidth, 22);
    edtLTF->setGeometry(editLeft, row(2), editWidth, 26);
    lblLTFDays->setGeometry(daysLeft, row(2) + 2, daysWidth, 22);
    btnLost->setGeometry(buttonLeft, row(2), buttonWidth, 26);

    // The explanations, beside the rows they explain (placed with the result area); each is
    // raised when shown.
    pnlXPC = explanationPanel(kPercentHint, "pnlXPC", this);
    pnlCount = explanationPanel(kLoadHint, "pnlCount", this);
    pnlLTF = explanationPanel(kLostHint, "pnlLTF", this);

    // The three captions are watched for the mouse, btnXPC for the keyboard focus; eventFilter
    // turns both into hint events. The list needs its QObject type spelled out, as it mixes labels
    // with a button.
    for (QObject *o :
         std::initializer_list<QObject *> {lblPercentInGoal, lbl45DayLoad, lblLTFQuery, btnXPC})
        o->installEventFilter(this);
    connect(btnXPC, &QPushButton::clicked, this, &TfraUtilities::btnXPCClick);
    connect(btnTWeek, &QPushButton::clicked, this, &TfraUtilities::btnTWeekClick);
    connect(btnLost, &QPushButton::clicked, this, &TfraUtilities::btnLostClick);
}

// The result area, made after the unlock row so that Tab reaches it last.
void TfraUtilities::buildResults()
{
    using cvn::named;
    // The result area: the percent panel and, above it when both show, the list panel.
    sbxXPC = named(new QScrollArea(this), "sbxXPC");
    // The area follows the size of the viewport and gets scroll bars when the panels need more
    // room than that.
    sbxXPC->setWidgetResizable(true);
    sbxXPC->setFrameShape(QFrame::StyledPanel);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // it and the panels in it.
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("sbxXPCArea"));
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);

    pnlPC = named(new QFrame(area), "pnlPC");
    lblXPC = named(new TQN508StaticText(QStringLiteral("Percent in Goal:"), pnlPC), "lblXPC");
    lblXPC->setWordWrap(true);
    lblPtsNotAtGoal = named(
        new QLabel(QStringLiteral("Patients not at goal at last visit (or no last INR):"), pnlPC),
        "lblPtsNotAtGoal");
    lblPtsNotAtGoal->setWordWrap(true);
    memXPC = resultMemo("memXPC", pnlPC);
    cvn::nameBy(lblPtsNotAtGoal, memXPC);
    btnXPCPrint = named(new QPushButton(QStringLiteral("P&rint..."), pnlPC), "btnXPCPrint");
    cvn::setHint(btnXPCPrint, QStringLiteral("Print the percent in goal or save it as PDF"));
    auto *pcLayout = new QVBoxLayout(pnlPC);
    pcLayout->setContentsMargins(6, 6, 6, 6);
    pcLayout->addWidget(lblXPC);
    pcLayout->addWidget(lblPtsNotAtGoal);
    // The stretch of 1 gives the memo all spare height, while the captions and the button keep
    // their own.
    pcLayout->addWidget(memXPC, 1);
    pcLayout->addWidget(btnXPCPrint, 0, Qt::AlignRight);

    pnlTWeek = named(new QFrame(area), "pnlTWeek");
    // Needed because this panel lies over pnlPC: unpainted, it would let the percent report show
    // through.
    pnlTWeek->setAutoFillBackground(true);
    lblBOX =
        named(new TQN508StaticText(QStringLiteral("Date / Total Patients"), pnlTWeek), "lblBOX");
    lblBOX->setWordWrap(true);
    // Shared by the clinic load and the lost patients report; both handlers set the caption and
    // the accessible name along with the text.
    memTWeek = resultMemo("memTWeek", pnlTWeek);
    cvn::nameBy(lblBOX, memTWeek);
    btnTWeekPrint = named(new QPushButton(QStringLiteral("P&rint..."), pnlTWeek), "btnTWeekPrint");
    cvn::setHint(btnTWeekPrint,
                 QStringLiteral("Print the list (the 45-day load with its chart) "
                                "or save it as PDF"));
    auto *weekLayout = new QVBoxLayout(pnlTWeek);
    weekLayout->setContentsMargins(6, 6, 6, 6);
    weekLayout->addWidget(lblBOX);
    weekLayout->addWidget(memTWeek, 1);
    weekLayout->addWidget(btnTWeekPrint, 0, Qt::AlignRight);

    // Both panels go into the same grid cell, so they take the same rectangle and the one on top
    // hides the other. showResultPanels decides which are visible.
    stack->addWidget(pnlPC, 0, 0);
    stack->addWidget(pnlTWeek, 0, 0);
    pnlTWeek->raise();
    sbxXPC->setWidget(area);
    TQN508AccessibilityManager::of(this)->setAccessibleText(sbxXPC,
                                                            QStringLiteral("Clinic report"));
    // Stays hidden until the first report runs and showResultPanels opens it. Both print buttons
    // start disabled, as there is no snapshot to print yet.
    sbxXPC->hide();
    btnXPCPrint->setEnabled(false);
    btnTWeekPrint->setEnabled(false);

    // The memos are watched for FocusIn, on which eventFilter puts the caret back at the first
    // line.
    memXPC->installEventFilter(this);
    memTWeek->installEventFilter(this);
    connect(btnXPCPrint, &QPushButton::clicked, this, &TfraUtilities::printPercentReport);
    connect(btnTWeekPrint, &QPushButton::clicked, this, &TfraUtilities::printListReport);
}

void TfraUtilities::setPdfFilePicker(cvn::DocumentOutput::PdfFilePicker picker)
{
    m_output.setPdfFilePicker(std::move(picker));
}

void TfraUtilities::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Everything right of the rows is placed from the edge of btnXPC, so it follows the
    // font-dependent columns of buildReports. Qt holds back the resize event of a hidden widget
    // until it is shown, by which time the constructor has made the widgets used here.
    const int left = btnXPC->geometry().right() + kResultsGap;
    // On a page narrower than the rows the difference is negative; the width then becomes 0.
    const int areaWidth = std::max(0, width() - left - 8);
    sbxXPC->setGeometry(left, 8, areaWidth, std::max(0, height() - 16));
    // pnlCount may cover the other two (showing either hides it), but pnlXPC and pnlLTF can
    // stand together (the focus on btnXPC, the mouse on the lost caption): pnlLTF goes
    // under pnlXPC.
    pnlXPC->setGeometry(left, kRowTop, areaWidth, pnlXPC->heightForWidth(areaWidth));
    pnlCount->setGeometry(left, kRowTop + kRowStep, areaWidth, pnlCount->heightForWidth(areaWidth));
    // Normally at the third row, 72. If pnlXPC is 90 high, its bottom is 12 + 90 - 1 = 101, so
    // this panel moves down to 105.
    pnlLTF->setGeometry(left, std::max(kRowTop + 2 * kRowStep, pnlXPC->geometry().bottom() + 4),
                        areaWidth, pnlLTF->heightForWidth(areaWidth));
}

// Watches without consuming: the result comes from the base class, so the captions, the button and
// the memos still handle their own events.
bool TfraUtilities::eventFilter(QObject *watched, QEvent *event)
{
    using E = cvn::ReportHints::Event;
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool enter = type == QEvent::Enter;
        if (watched == lblPercentInGoal)
            applyHint(enter ? E::EnterPercentCaption : E::LeavePercentCaption);
        else if (watched == lbl45DayLoad)
            applyHint(enter ? E::EnterLoadCaption : E::LeaveLoadCaption);
        else if (watched == lblLTFQuery)
            applyHint(enter ? E::EnterLostCaption : E::LeaveLostCaption);
    } else if (watched == btnXPC && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        // Gives keyboard users the explanation that mouse users get by pointing at the caption.
        // The mouse over this button does nothing here, since the Enter branch tests for the
        // captions alone.
        applyHint(type == QEvent::FocusIn ? E::PercentButtonFocusIn : E::PercentButtonFocusOut);
    } else if (type == QEvent::FocusIn && (watched == memXPC || watched == memTWeek)) {
        // Entering a result list starts it at its first line.
        auto *memo = static_cast<QPlainTextEdit *>(watched);
        memo->moveCursor(QTextCursor::Start);
        memo->ensureCursorVisible();
    }
    return QWidget::eventFilter(watched, event);
}

// m_hints holds which explanations are due; this brings the three labels in line with it after
// every event. Call it for each change instead of showing a label directly, or the next event
// would undo that.
void TfraUtilities::applyHint(cvn::ReportHints::Event event)
{
    m_hints.apply(event);
    const std::pair<QLabel *, bool> panels[] = {{pnlXPC, m_hints.percentShown()},
                                                {pnlCount, m_hints.loadShown()},
                                                {pnlLTF, m_hints.lostShown()}};
    for (const auto &[panel, shown] : panels) {
        // A panel already on screen is not raised again, so the one shown last stays on top.
        // Raising is needed because the result area covers the same space.
        if (shown && !panel->isVisible()) {
            panel->show();
            panel->raise();
        } else if (!shown) {
            panel->hide();
        }
    }
}

// A handler calls this once at the start of its run and uses that value for the call, the title
// and the snapshot, so these agree on the clinic.
cvn::ReportClinic TfraUtilities::chosenClinic() const
{
    // The header's choice as it stands now: choosing a clinic reloads its parameters.
    return cvn::reportClinic(m_session.values().ClinicLocation, m_session.site().ClinicName);
}

// The percent report passes true and false, the clinic load false and true, and the lost patients
// report true for both, where the list panel lies over the percent panel.
void TfraUtilities::showResultPanels(bool percent, bool list)
{
    sbxXPC->show();
    pnlPC->setVisible(percent);
    pnlTWeek->setVisible(list);
    // Under the list panel the percent panel's button would share its Alt+R.
    btnXPCPrint->setVisible(!list);
}

void TfraUtilities::btnXPCClick()
{
    const cvn::ReportClinic clinic = chosenClinic();
    const QString days = edtXDays->text();
    memXPC->clear();
    showResultPanels(true, false);
    // The old snapshot goes before the call is made, so after a failed or empty answer the print
    // button stays off and cannot print an earlier run beside the new day count.
    m_percentReport.reset();
    btnXPCPrint->setEnabled(false);
    const std::optional<QStringList> lines = m_session.guardedCall(
        QStringLiteral("QXKT2 ALLGOAL"), cvn::percentInGoalParameters(days, clinic));
    if (!lines)
        return;
    // No answer: the captions keep what they showed (and there is nothing of this run to
    // print).
    const std::optional<cvn::PercentInGoalDisplay> display =
        cvn::percentInGoalDisplay(clinic.name, days, *lines);
    if (!display)
        return;
    lblXPC->setCaption(display->caption);
    memXPC->setPlainText(display->notAtGoal.join(u'\n'));
    // Holds copies of what is on screen, with the time taken from the session's clock after the
    // answer came. The days are the text read at the start, not the field as it stands at
    // printing.
    m_percentReport = cvn::ReportSnapshot {cvn::ReportSnapshot::Kind::PercentInGoal,
                                           clinic.name,
                                           m_session.clock().now(),
                                           days,
                                           display->caption,
                                           display->notAtGoal};
    btnXPCPrint->setEnabled(true);
    // Takes the focus to the result. If btnXPC had it, eventFilter sees the focus leave and
    // reports PercentButtonFocusOut to the hints.
    lblXPC->setFocus(Qt::OtherFocusReason);
}

void TfraUtilities::btnTWeekClick()
{
    const cvn::ReportClinic clinic = chosenClinic();
    showResultPanels(false, true);
    const QString title = cvn::clinicLoadTitle(clinic.name);
    // Set before the call, so that a failed call leaves an empty list under the right title and
    // not under that of the lost patients report.
    lblBOX->setCaption(title);
    memTWeek->setAccessibleName(title);
    memTWeek->clear();
    m_listReport.reset();
    btnTWeekPrint->setEnabled(false);
    const std::optional<QStringList> lines =
        m_session.guardedCall(QStringLiteral("QXKT2 PTAPPT"), cvn::clinicLoadParameters(clinic));
    if (!lines)
        return;
    memTWeek->setPlainText(lines->join(u'\n'));
    // Keeps the raw lines, which printReport reads again to draw the chart. The days are empty
    // because this report has no day field. An answer without lines is stored too and can be
    // printed.
    m_listReport = cvn::ReportSnapshot {cvn::ReportSnapshot::Kind::ClinicLoad,
                                        clinic.name,
                                        m_session.clock().now(),
                                        QString(),
                                        title,
                                        *lines};
    btnTWeekPrint->setEnabled(true);
    lblBOX->setFocus(Qt::OtherFocusReason);
}

void TfraUtilities::btnLostClick()
{
    const cvn::ReportClinic clinic = chosenClinic();
    const QString days = edtLTF->text();
    showResultPanels(true, true);
    lblXPC->setCaption(QString());
    // The percent panel is shown again under the list, with no caption, so its snapshot is dropped
    // and its button disabled as well.
    m_percentReport.reset();
    btnXPCPrint->setEnabled(false);
    const QString title = cvn::lostToFollowUpTitle(clinic.name);
    lblBOX->setCaption(title);
    memTWeek->setAccessibleName(title);
    memTWeek->clear();
    m_listReport.reset();
    btnTWeekPrint->setEnabled(false);
    const std::optional<QStringList> lines = m_session.guardedCall(
        QStringLiteral("QXKT2 NOACT"), cvn::lostToFollowUpParameters(days, clinic));
    // A failed call says nothing about the clinic: the memo stays empty rather than read
    // "No patient lost to follow-up noted".
    if (!lines)
        return;
    // The same lines go to the memo and the snapshot, so the printed page matches the screen.
    const QStringList shown = cvn::lostToFollowUpLines(*lines);
    memTWeek->setPlainText(shown.join(u'\n'));
    m_listReport = cvn::ReportSnapshot {cvn::ReportSnapshot::Kind::LostToFollowUp,
                                        clinic.name,
                                        m_session.clock().now(),
                                        days,
                                        title,
                                        shown};
    btnTWeekPrint->setEnabled(true);
    lblBOX->setFocus(Qt::OtherFocusReason);
}

void TfraUtilities::printPercentReport()
{
    // The button is enabled only while there is a snapshot; the test guards the dereference should
    // the two ever differ.
    if (m_percentReport)
        printReport(*m_percentReport);
}

void TfraUtilities::printListReport()
{
    if (m_listReport)
        printReport(*m_listReport);
}

// Builds the page from the snapshot alone, without a new server call. The clinic load also gets a
// chart, and the lines its reader could not take in are handed on to the page.
void TfraUtilities::printReport(const cvn::ReportSnapshot &report)
{
    QString html;
    if (report.kind == cvn::ReportSnapshot::Kind::ClinicLoad) {
        const cvn::ClinicLoadReading reading = cvn::readClinicLoad(report.lines);
        // The chart is reckoned from the day the report ran, so a page printed after midnight
        // still shows the same days. With no bars, an empty string stands in for the image.
        const QList<cvn::DayLoad> bars =
            cvn::clinicLoadChartDays(reading.days, report.ranAt.date());
        html = cvn::reportPageHtml(
            report, bars.isEmpty() ? QString() : cvn::clinicLoadChartDataUrl(bars), reading.unread);
    } else {
        html = cvn::reportPageHtml(report);
    }
    // A false result with an empty error text is passed over silently; a message appears only when
    // there is an error to tell.
    if (!m_output.execute(html, window()) && !m_output.error().isEmpty())
        m_session.showMessage(
            {m_output.error(), QStringLiteral("Clinic Report"), MB_OK | MB_ICONWARNING});
}
