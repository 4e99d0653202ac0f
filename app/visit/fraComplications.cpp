/*
 * Builds the page where bleeds and thrombotic events are ticked, dated and commented, and either
 * files them alone or leaves them for the visit. Each tick passes through boxToggled, which puts
 * the resulting code into the session's run values; the comment tick, the buttons and entry() read
 * it back from there, so the frame keeps no copy. Date, ticks and comment are read from the
 * widgets when an entry is built. Filing alone has a fixed order: a code must be set, the user
 * agrees, the entry is filed, the chart is unlocked, the program's end is requested.
 */
#include "app/visit/fraComplications.h"

#include "app/shell/visitsession.h"
#include "app/visit/visitwidgets.h"
#include "common/clock.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using cvn::named;
using cvn::setHint;
using cvn::visitButton;
using cvn::visitDatePicker;

// The signals are connected last, when all the widgets exist, because the handlers reach across
// the page: boxToggled reads memMCother and may tick ckbCC, whose handler shows gbxComments.
// Nothing is ticked while the page is built, so ComplicationCode keeps the value the session
// already had.
TfraComplications::TfraComplications(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsComplications"));
    // Created before the boxes because the of(this) calls below look it up.
    new TQN508AccessibilityManager(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);

    auto *major = named(new QGroupBox(QStringLiteral("Major Bleed"), this), "gbxMajorBleed");
    auto *majorRows = new QVBoxLayout(major);
    majorRows->setContentsMargins(6, 0, 6, 2);
    majorRows->setSpacing(0);
    // The major bleeds run from 0 to OtherMajor and are appended in that order, so a box's place
    // in m_majorBleeds equals its enum value. box() depends on this: with another order a tick
    // would count for a different bleed.
    for (int i = 0; i <= static_cast<int>(cvn::ComplicationBox::OtherMajor); ++i) {
        const cvn::ComplicationBoxInfo &b =
            cvn::complicationBoxInfo(static_cast<cvn::ComplicationBox>(i));
        auto *check = named(new QCheckBox(b.caption, major), b.name);
        setHint(check, b.hint);
        TQN508AccessibilityManager::of(this)->setAccessibleText(
            check, QStringLiteral("Major bleed: ") + b.caption);
        majorRows->addWidget(check);
        m_majorBleeds << check;
    }
    grid->addWidget(major, 0, 0, 2, 1, Qt::AlignTop);

    // The hint of the minor bleed is also the text of the memo beside its box, so the two cannot
    // differ.
    const QString minorText = cvn::complicationBoxInfo(cvn::ComplicationBox::Minor).hint;
    auto *minor = named(new QGroupBox(QStringLiteral("Minor Bleed"), this), "gbxMinorBleed");
    auto *minorRow = new QHBoxLayout(minor);
    minorRow->setContentsMargins(6, 0, 6, 2);
    ckbMinorC = named(new QCheckBox(minor), "ckbMinorC");
    setHint(ckbMinorC, minorText);
    TQN508AccessibilityManager::of(this)->setAccessibleText(ckbMinorC,
                                                            QStringLiteral("Minor bleed"));
    memMinorC = named(new QPlainTextEdit(minorText, minor), "memMinorC");
    memMinorC->setReadOnly(true);
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        memMinorC, QStringLiteral("Minor bleed description"));
    // The memo is only a description, so neither Tab nor a click stops in it.
    memMinorC->setFocusPolicy(Qt::NoFocus);
    minorRow->addWidget(ckbMinorC, 0, Qt::AlignTop);
    minorRow->addWidget(memMinorC, 1);
    grid->addWidget(minor, 0, 1);

    auto *thrombosis = named(new QGroupBox(QStringLiteral("Thrombosis"), this), "gbxThrombosis");
    auto *thrombosisRows = new QVBoxLayout(thrombosis);
    thrombosisRows->setContentsMargins(6, 0, 6, 2);
    thrombosisRows->setSpacing(0);
    auto *lblTT =
        named(new QLabel(QStringLiteral("Any recurrence of thromobotic event (DVT, PE, TIA, "
                                        "CVA, arterial thrombus)"),
                         thrombosis),
              "lblTT");
    lblTT->setWordWrap(true);
    ckbTT = named(new QCheckBox(cvn::complicationBoxInfo(cvn::ComplicationBox::Thrombotic).caption,
                                thrombosis),
                  "ckbTT");
    thrombosisRows->addWidget(lblTT);
    thrombosisRows->addWidget(ckbTT);
    grid->addWidget(thrombosis, 1, 1);

    auto *dateRow = new QVBoxLayout;
    auto *dateLine = new QHBoxLayout;
    auto *lblComp = named(new QLabel(QStringLiteral("Date of complication:"), this), "lblComp");
    dtpComp = visitDatePicker(this, "dtpComp",
                              QStringLiteral("Enter the date when the complication occurred"));
    cvn::nameBy(lblComp, dtpComp);
    ckbCC = named(new QCheckBox(QStringLiteral("Complication Comment:"), this), "ckbCC");
    dateLine->addWidget(lblComp);
    dateLine->addWidget(dtpComp);
    dateLine->addStretch();
    dateRow->addLayout(dateLine);
    dateRow->addWidget(ckbCC);
    dateRow->addStretch();
    grid->addLayout(dateRow, 2, 0);

    gbxComments = named(new QGroupBox(QStringLiteral("Comments:"), this), "gbxComments");
    auto *comments = new QVBoxLayout(gbxComments);
    comments->setContentsMargins(6, 0, 6, 4);
    memMCother = named(new QPlainTextEdit(gbxComments), "memMCother");
    // Without this, Tab would be typed into the comment and the keyboard could not leave the memo
    // with it.
    memMCother->setTabChangesFocus(true);
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        memMCother, QStringLiteral("Complication comments"));
    comments->addWidget(memMCother);
    grid->addWidget(gbxComments, 2, 1);
    // Hidden to agree with ckbCC, which starts unticked; from here on ckbCCClick shows and hides
    // the group.
    gbxComments->hide();

    auto *buttons = new QHBoxLayout;
    btnFileC = visitButton(this, "btnFileC", QStringLiteral("File complication and &EXIT"),
                           QStringLiteral("Click to file complication and exit program"));
    btnCCom =
        visitButton(this, "btnCCom", QStringLiteral("&File on completion"),
                    QStringLiteral("Click to file complication upon completion of the session"));
    btnXComp = visitButton(this, "btnXComp", QStringLiteral("&Cancel"),
                           QStringLiteral("Click to cancel complication entry"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        btnXComp, QStringLiteral("Cancel complication entry"));
    buttons->addWidget(btnFileC);
    buttons->addWidget(btnCCom);
    buttons->addStretch();
    buttons->addWidget(btnXComp);
    grid->addLayout(buttons, 3, 0, 1, 2);

    lblARTReminder = named(new QLabel(QStringLiteral("Reminder: Enter any and all observed adverse "
                                                     "events into the Adverse Reaction Tracking "
                                                     "(ART) package using Calyx."),
                                      this),
                           "lblARTReminder");
    lblARTReminder->setWordWrap(true);
    grid->addWidget(lblARTReminder, 4, 0, 1, 2);
    grid->setRowStretch(2, 1);

    for (int i = 0; i < cvn::kComplicationBoxCount; ++i) {
        const auto which = static_cast<cvn::ComplicationBox>(i);
        // The value of which is captured by copy, since the loop is over when the signal arrives.
        // Setting a box to the state it already has sends no signal, so boxToggled sees real
        // changes only.
        connect(box(which), &QCheckBox::toggled, this,
                [this, which](bool checked) { boxToggled(which, checked); });
    }
    connect(ckbCC, &QCheckBox::toggled, this, &TfraComplications::ckbCCClick);
    connect(btnFileC, &QPushButton::clicked, this, &TfraComplications::btnFileCClick);
    connect(btnCCom, &QPushButton::clicked, this, &TfraComplications::btnCComClick);
    connect(btnXComp, &QPushButton::clicked, this, &TfraComplications::btnXCompClick);
}

// Minor and Thrombotic have widgets of their own; any other value is used as an index into
// m_majorBleeds, so the default branch is valid only for values up to OtherMajor.
QCheckBox *TfraComplications::box(cvn::ComplicationBox which) const
{
    switch (which) {
    case cvn::ComplicationBox::Minor:
        return ckbMinorC;
    case cvn::ComplicationBox::Thrombotic:
        return ckbTT;
    default:
        return m_majorBleeds.at(static_cast<int>(which));
    }
}

// Read from the session at each call, so a change made by boxToggled or btnXCompClick counts at
// once. The filing buttons treat 0 as nothing to file.
int TfraComplications::code() const
{
    return m_session.values().ComplicationCode;
}

// Only filing alone is closed off, and nothing in this frame enables the button again; btnCCom
// still works, so the complication can go with the visit.
void TfraComplications::markNewPatientFields()
{
    btnFileC->setEnabled(false);
}

// The comment text is handed over even when ckbCC is off, because hiding the memo does not empty
// it; commentChecked travels with it to tell the two cases apart.
cvn::ComplicationSelection TfraComplications::selection() const
{
    cvn::ComplicationSelection s;
    for (int i = 0; i < cvn::kComplicationBoxCount; ++i)
        s.checked[static_cast<size_t>(i)] = box(static_cast<cvn::ComplicationBox>(i))->isChecked();
    s.commentChecked = ckbCC->isChecked();
    s.comment = memMCother->toPlainText();
    return s;
}

// Nothing is cached: a caller gets the page as it stands now and must ask again after a later
// change. The text comes from the same function as in btnFileCClick, so both filings word it
// alike.
cvn::ComplicationEntry TfraComplications::entry() const
{
    return {code(), dtpComp->date(), cvn::complicationsText(selection())};
}

// Like the boxes' click handlers of old, this runs also when the program checks or
// unchecks a box (cancelling, or a box that asks for the comment).
void TfraComplications::boxToggled(cvn::ComplicationBox which, bool checked)
{
    // The rule needs the code as it was before this toggle, together with the box's new state, and
    // answers with the new code and what should happen to ckbCC.
    const cvn::ComplicationToggle change =
        cvn::complicationBoxToggled(code(), which, checked, memMCother->toPlainText().isEmpty());
    // The code first: checking ckbCC below asks whether there is something to comment on.
    m_session.values().ComplicationCode = change.code;
    // With any other answer the comment tick stays as it is. setChecked runs ckbCCClick before it
    // returns, so a refusal message can appear from inside this call.
    if (change.comment == cvn::CommentBoxChange::Check)
        ckbCC->setChecked(true);
    else if (change.comment == cvn::CommentBoxChange::Uncheck)
        ckbCC->setChecked(false);
}

void TfraComplications::ckbCCClick(bool checked)
{
    if (!checked) {
        gbxComments->hide(); // the memo keeps its text
        return;
    }
    if (const std::optional<cvn::AppMessage> refusal = cvn::commentBoxRefusal(code())) {
        m_session.showMessage(*refusal);
        // Unticking sends the signal again, so this method runs once more, nested, and hides the
        // group. The return below then keeps the outer call from showing it.
        ckbCC->setChecked(false);
        return;
    }
    gbxComments->show();
    // This also happens when boxToggled ticked the box, so the focus moves from the bleed just
    // ticked into the memo.
    memMCother->setFocus(Qt::OtherFocusReason);
}

void TfraComplications::btnFileCClick()
{
    if (code() == 0) {
        m_session.showMessage(cvn::nothingToFileAloneMessage());
        return;
    }
    // Any answer but OK leaves page, code and chart lock untouched.
    if (m_session.showMessage(cvn::fileComplicationsOnlyQuestion()) != IDOK)
        return;
    const cvn::RunValues &v = m_session.values();
    // The order is fixed by complicationFilingParameters. The two dates stand next to each other:
    // first today, the day of filing, then the day the complication occurred; exchanging them
    // would file the wrong day.
    const QStringList parameters = cvn::complicationFilingParameters(
        {v.PatientId, v.ProviderId, v.ProviderInitials, code(), cvn::complicationsText(selection()),
         cvn::today(), dtpComp->date()});
    // A refused filing leaves the page as it was, to be corrected or cancelled.
    if (!m_session.guardedCall(QStringLiteral("QXKT3 COMPENT"), parameters))
        return;
    // Released here, the chart is not released again when the window closes; a failed
    // release is tried again there while the connection allows.
    if (m_session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {v.PatientId})) {
        m_session.setChartLocked(false);
        m_session.finish();
    }
    Q_EMIT endProgramRequested();
}

// Nothing is filed here. The code stays in the run values and the widgets keep their contents, to
// be fetched through entry(); the signal only moves the visit on.
void TfraComplications::btnCComClick()
{
    if (code() > 0)
        Q_EMIT entryCompleteRequested();
    else
        m_session.showMessage(cvn::nothingToFileOnCompletionMessage());
}

void TfraComplications::btnXCompClick()
{
    // The code first: the boxes' handlers then leave it at 0 as they are unchecked.
    m_session.values().ComplicationCode = 0;
    for (int i = 0; i < cvn::kComplicationBoxCount; ++i)
        box(static_cast<cvn::ComplicationBox>(i))->setChecked(false);
    // Unticking ckbCC only hides the memo, so its text must be cleared here or it would come back
    // with the next comment. The date in dtpComp is left as it was.
    memMCother->clear();
    ckbCC->setChecked(false);
    // The same signal as for an entry kept for completion, but now with the code at 0.
    Q_EMIT entryCompleteRequested();
}
