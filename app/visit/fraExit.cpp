/*
 * Builds the page on which a visit is finished and keeps its controls in step with the site, the
 * patient and the kind of entry. The constructor lays out the return date, labs, encounter data,
 * letters and note editor. Later calls such as applySite, showSchedule, applyDischarge and
 * setHistoricalEntry decide what is ticked and what can be used. Nothing is filed here: the two
 * save buttons send signals, and fillVisit copies the choices into the form the completion reads.
 * Letters and the note editor take the place of the page's controls through one shared toggle,
 * toggleExitControls, so its calls have to come in pairs.
 */
#include "app/visit/fraExit.h"

#include "app/letters/letterpanels.h"
#include "app/notes/fraConsult.h"
#include "app/notes/fraNoteEditor.h"
#include "app/record/pagewidgets.h"
#include "app/record/siteparams.h"
#include "app/shell/runvalues.h"
#include "app/shell/visitsession.h"
#include "app/visit/filevisit.h"
#include "app/visit/fraReturnForInr.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "encounter/dsndata.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

using cvn::named;
using cvn::setHint;

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption,
                    const QString &hint = {})
{
    auto *b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty())
        setHint(b, hint);
    return b;
}

QCheckBox *box(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = named(new QCheckBox(caption, parent), name);
    if (!hint.isEmpty())
        setHint(b, hint);
    return b;
}

void disable(std::initializer_list<QWidget *> controls)
{
    for (QWidget *w : controls)
        w->setEnabled(false);
}

} // namespace

TfraExit::TfraExit(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsExit"));
    // The manager belongs to this widget and has to exist before the build steps, because
    // buildSchedule and buildLabsAndEncounter look it up through of(this) to register spoken
    // names.
    new TQN508AccessibilityManager(this);
    buildSchedule();
    buildLabsAndEncounter();
    buildLetters();
    // Comes after buildLetters, since the editor is given pnlLettNote, adds its buttons to that
    // panel's layout and hooks into m_letters.
    buildNoteEditor();

    // Each call links one pair, so the chain has to be made in this order: return date, lab boxes,
    // ckbNone, the visit types, then the letter and save buttons. It runs once the build steps
    // have created all of these widgets.
    setTabOrder(m_returnForInr->lastInTabOrder(), ckbINROrder);
    setTabOrder(ckbINROrder, ckbCBC);
    setTabOrder(ckbCBC, ckbNone);
    QWidget *previous = ckbNone;
    for (QRadioButton *r : m_visitTypes) {
        setTabOrder(previous, r);
        previous = r;
    }
    setTabOrder(previous, btnCV);
    setTabOrder(btnCV, btnMA);
    setTabOrder(btnMA, btnComp);
    setTabOrder(btnComp, btnTempSave);
}

void TfraExit::buildSchedule()
{
    m_returnForInr = new TfraReturnForInr(m_session, this);
    m_returnForInr->setGeometry(3, 3, 220, 112);
    // pnlNoDraw is created only below, so the callback reads the member when it is called, not
    // now. isHidden tells whether the panel itself was hidden; isVisible would also be false while
    // this page is merely not the one on show.
    m_returnForInr->setNoDrawShown([this]() { return !pnlNoDraw->isHidden(); });

    pnlNoDraw = named(new QFrame(this), "pnlNoDraw");
    pnlNoDraw->setFrameShape(QFrame::StyledPanel);
    pnlNoDraw->setGeometry(3, 118, 220, 24);
    auto *noDraw = new QHBoxLayout(pnlNoDraw);
    noDraw->setContentsMargins(4, 0, 4, 0);
    auto *lblNoDrawCap =
        named(new QLabel(QStringLiteral("Do NOT draw on:"), pnlNoDraw), "lblNoDrawCap");
    lblNoDraw = named(new TQN508StaticText(pnlNoDraw), "lblNoDraw");
    TQN508AccessibilityManager::of(this)->setValueName(
        lblNoDraw,
        [this, lblNoDrawCap]() {
            return cvn::spokenValue(lblNoDrawCap->text(), lblNoDraw->caption());
        },
        {lblNoDraw});
    noDraw->addWidget(lblNoDrawCap);
    noDraw->addWidget(lblNoDraw, 1);
    pnlNoDraw->hide();
}

void TfraExit::buildLabsAndEncounter()
{
    gbxLabs = named(new QGroupBox(QStringLiteral("Labs"), this), "gbxLabs");
    gbxLabs->setGeometry(229, 122, 232, 68);
    auto *labs = new QVBoxLayout(gbxLabs);
    labs->setContentsMargins(6, 0, 6, 2);
    labs->setSpacing(0);
    ckbINROrder = box(gbxLabs, "ckbINROrder", QStringLiteral("Order Local &INR draw"));
    ckbINROrder->setChecked(true);
    ckbCBC = box(gbxLabs, "ckbCBC", QStringLiteral("Order Local C&BC"));
    labs->addWidget(ckbINROrder);
    labs->addWidget(ckbCBC);

    gbxDSN = named(new QGroupBox(QStringLiteral("DSN Data"), this), "gbxDSN");
    gbxDSN->setGeometry(229, 3, 375, 116);
    auto *grid = new QGridLayout(gbxDSN);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setVerticalSpacing(0);
    ckbNone = box(gbxDSN, "ckbNone", QStringLiteral("Do not file data for this visit"));
    // The first row: the box, and the code the encounter is filed with, captioned as the
    // site's indications say.
    auto *first = new QHBoxLayout;
    first->addWidget(ckbNone);
    first->addStretch();
    lblICDPrim = named(new QLabel(QStringLiteral("Primary ICD-10:"), gbxDSN), "lblICDPrim");
    lblICDPrimCode = named(new TQN508StaticText(gbxDSN), "lblICDPrimCode");
    // Read with its caption, which the site's indications set (applySite).
    TQN508AccessibilityManager::of(this)->setValueName(
        lblICDPrimCode,
        [this]() { return cvn::spokenValue(lblICDPrim->text(), lblICDPrimCode->caption()); },
        {lblICDPrimCode});
    first->addWidget(lblICDPrim);
    first->addSpacing(4);
    first->addWidget(lblICDPrimCode);
    grid->addLayout(first, 0, 0, 1, 4);
    const struct
    {
        const char *name;
        const char16_t *caption;
        const char16_t *kind; // the caption's row, and what a screen reader says before it
    } types[] = {
        {"rbPhoneS", u"&simple", u"Phone:"},
        {"rbPhoneC", u"co&mplex", nullptr},
        {"rbOVisit", u"i&nitial office", u"Office:"},
        {"rbSoffice", u"subse&quent office", nullptr},
        {"rbOclass", u"&orientation class", u"Other:"},
        {"rbLetter", u"&letter sent", nullptr},
    };
    // One row per kind of visit: its caption, then its two types.
    int row = 0;
    int column = 1;
    QString kind;
    // Only the first type of a kind carries a caption, which starts a new row and resets the
    // column. So rbPhoneS lands in row 1, column 1, rbPhoneC in row 1, column 2, and rbOVisit in
    // row 2, column 1. The kind is kept between passes so that the second type's accessible name
    // includes it too. The order of this table is also the order of m_visitTypes, which
    // buildNoteEditor reads by position.
    for (const auto &t : types) {
        if (t.kind) {
            kind = QString::fromUtf16(t.kind);
            ++row;
            column = 1;
            grid->addWidget(new QLabel(kind, gbxDSN), row, 0);
        }
        auto *r = named(new QRadioButton(QString::fromUtf16(t.caption), gbxDSN), t.name);
        r->setAccessibleName(cvn::spokenCaption(kind) + u' ' + cvn::spokenCaption(r->text()));
        grid->addWidget(r, row, column++);
        m_visitTypes << r;
    }
    grid->setColumnStretch(3, 1);
    // The row after the last one takes the spare height, which keeps the rows together at the top;
    // with three kinds that is row 4.
    grid->setRowStretch(row + 1, 1);
}

void TfraExit::buildLetters()
{
    pnlLettNote = named(new QFrame(this), "pnlLettNote");
    pnlLettNote->setFrameShape(QFrame::StyledPanel);
    pnlLettNote->setGeometry(3, 206, 598, 40); // the letters and the note buttons
    auto *letters = new QHBoxLayout(pnlLettNote);
    letters->setContentsMargins(6, 2, 6, 2);
    auto *lblLetters = named(new QLabel(QStringLiteral("Letters:"), pnlLettNote), "lblLetters");
    btnCV = button(pnlLettNote, "btnCV", QStringLiteral("Completed &Visit"),
                   QStringLiteral("Click to generate a Completed Visit Letter."));
    btnMA = button(pnlLettNote, "btnMA", QStringLiteral("Missed &Appointment "),
                   QStringLiteral("Click to generate a Missed Appointment Letter."));
    btnCV->setAccessibleName(QStringLiteral("Completed Visit Letter"));
    btnMA->setAccessibleName(QStringLiteral("Missed Appointment Letter"));
    letters->addWidget(lblLetters);
    letters->addWidget(btnCV);
    letters->addWidget(btnMA);
    letters->addStretch();
    // Kept so that buildNoteEditor can add its buttons to the same row; coming after the stretch,
    // they sit at the right end.
    m_lettersAndNotes = letters;

    btnComp = button(this, "btnComp", QStringLiteral("&Complete visit"),
                     QStringLiteral("Click to complete the current visit"));
    btnTempSave = button(this, "btnTempSave", QStringLiteral("&Temp Save"),
                         QStringLiteral("Temporarily saves patient information.  Can be updated, "
                                        "amended, or permanently saved (completed) next time it "
                                        "is accessed"));
    // Both buttons get the width of the wider one, but at least 120. Hints of 95 and 88 give 120
    // for both, while 134 and 88 give 134.
    const int width = std::max(btnComp->sizeHint().width(), btnTempSave->sizeHint().width());
    btnComp->setGeometry(467, 126, std::max(width, 120), 30);
    btnTempSave->setGeometry(467, 162, std::max(width, 120), 30);

    pnlConsult = new TfraConsult(m_session, this);
    pnlConsult->setGeometry(3, 250, 458, 110);

    connect(btnComp, &QPushButton::clicked, this, &TfraExit::completeRequested);
    connect(btnTempSave, &QPushButton::clicked, this, &TfraExit::tempSaveRequested);

    m_letters = new cvn::LetterPanels(m_session, this);
    // Read when the letter panels ask, so a letter gets the date and time as they stand then. An
    // invalid time is passed as nullopt, which keeps "no time chosen" apart from a real time.
    m_letters->setSchedule([this]() {
        const QTime time = m_returnForInr->apptTime();
        return cvn::LetterSchedule {m_returnForInr->nextDrawDate(),
                                    time.isValid() ? std::optional<QTime>(time) : std::nullopt};
    });
    connect(btnCV, &QPushButton::clicked, this, [this]() { openLetter(true); });
    connect(btnMA, &QPushButton::clicked, this, [this]() { openLetter(false); });
    connect(m_letters, &cvn::LetterPanels::closed, this, [this](cvn::LetterPanels::Letter letter) {
        // The controls come back first, because the button that gets the focus sits on
        // pnlLettNote, which is hidden while a letter is open.
        toggleExitControls();
        (letter == cvn::LetterPanels::Letter::CompletedVisit ? btnCV : btnMA)
            ->setFocus(Qt::OtherFocusReason);
    });
    // Until the record is loaded there is nothing to write about.
    disable({btnCV, btnMA});
}

void TfraExit::openLetter(bool completedVisit)
{
    // Today is refused as well as earlier dates: on the 10th, the 11th is the first date accepted.
    // A null QDate sorts before real dates, so it is refused too. The focus then goes to the date
    // to be corrected.
    if (m_returnForInr->nextDrawDate() <= cvn::today()) {
        m_session.showMessage({QStringLiteral("You must select a future Return Date to send a "
                                              "Letter."),
                               QStringLiteral("Invalid Return Date for Letter"),
                               MB_OK | MB_ICONWARNING});
        m_returnForInr->focusNextDrawDate();
        return;
    }
    // The controls give way once, whichever letter was open before.
    const bool open = m_letters->isOpen();
    m_letters->open(completedVisit ? cvn::LetterPanels::Letter::CompletedVisit
                                   : cvn::LetterPanels::Letter::MissedAppointment);
    if (!open)
        toggleExitControls();
}

void TfraExit::showLetterAddress(const cvn::ContactDisplay &contact)
{
    m_letters->showAddress(contact);
}

void TfraExit::setLetterDosing(std::function<cvn::LetterDosing()> dosing)
{
    m_letters->setDosing(std::move(dosing));
}

QStringList TfraExit::letterInstructions() const
{
    return m_letters->letterInstructions();
}

bool TfraExit::letterInstructionsInNote() const
{
    return m_letters->instructionsIncludedInNote();
}

void TfraExit::buildNoteEditor()
{
    m_noteEditor = new TfraNoteEditor(m_session, pnlLettNote, this);
    // Linked here and not in buildLetters, because the editor the callback asks does not exist
    // until now.
    m_letters->setNoteMemoEmpty([this]() { return m_noteEditor->memoEmpty(); });
    m_lettersAndNotes->addWidget(m_noteEditor->intakeButton());
    m_lettersAndNotes->addWidget(m_noteEditor->interimButton());
    m_lettersAndNotes->addWidget(m_noteEditor->dischargeButton());
    // Works out the visit type code from the buttons, ckbNone and the site's codes at the moment
    // the editor asks, so a later change of choice is taken into account.
    m_noteEditor->setVisitTypeCode([this]() {
        cvn::VisitTypeChoice choice;
        // Matched to m_visitTypes by position, so these six pointers must follow the order of the
        // types table in buildLabsAndEncounter, and that table must not grow without this array.
        // The site codes below are listed in the same order.
        bool *const checked[] = {&choice.rbPhoneS,  &choice.rbPhoneC, &choice.rbOVisit,
                                 &choice.rbSoffice, &choice.rbOclass, &choice.rbLetter};
        for (qsizetype i = 0; i < m_visitTypes.size(); ++i)
            *checked[i] = m_visitTypes.at(i)->isChecked();
        choice.ckbNone = ckbNone->isChecked();
        const cvn::SiteParameters &site = m_session.site();
        return cvn::VisitTypeCode(choice,
                                  {site.VisitCodePhoneSimple, site.VisitCodePhoneComplex,
                                   site.VisitCodeInitialOffice, site.VisitCodeSubsequentOffice,
                                   site.VisitCodeOrientationClass, site.VisitCodeLetter,
                                   site.FaceToFaceLocation, site.PhoneLocation});
    });
    connect(m_noteEditor, &TfraNoteEditor::exitControlsToggled, this,
            &TfraExit::toggleExitControls);
    connect(m_noteEditor, &TfraNoteEditor::completeFocusRequested, this,
            [this]() { btnComp->setFocus(Qt::OtherFocusReason); });
}

// Serves both the letters and the note editor. The list of hidden widgets is also the state: empty
// means the next call hides, filled means the next call restores.
void TfraExit::toggleExitControls()
{
    // Each control comes back as it was: one hidden for another reason (the draw group of a
    // discharged patient) stays hidden when the editor closes, and never shows when it opens.
    if (!m_hiddenForNote.isEmpty()) {
        for (QWidget *w : std::as_const(m_hiddenForNote))
            w->show();
        m_hiddenForNote.clear();
        return;
    }
    for (QWidget *w : {static_cast<QWidget *>(pnlLettNote), static_cast<QWidget *>(m_returnForInr),
                       static_cast<QWidget *>(gbxLabs), static_cast<QWidget *>(gbxDSN),
                       static_cast<QWidget *>(btnTempSave), static_cast<QWidget *>(btnComp)}) {
        // Tests the widget's own hidden flag, not whether it can be seen, so the result does not
        // depend on this page being on show. Only what is hidden here is remembered and shown
        // again.
        if (!w->isHidden()) {
            w->hide();
            m_hiddenForNote.append(w);
        }
    }
}

void TfraExit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Leaving them out means the editor is told only when the program itself shows the
    // page, and only while the session is running.
    if (!event->spontaneous() && m_session.running())
        m_noteEditor->exitTabShown();
}

void TfraExit::applySite(const cvn::SiteParameters &site, bool encounterDataEnabled)
{
    // Disabling the group disables everything in it, so ckbNone is set here to match: without
    // encounter data, the visit counts as "do not file".
    gbxDSN->setEnabled(encounterDataEnabled);
    ckbNone->setChecked(!encounterDataEnabled);
    // With no order item there is nothing to order, so the box is cleared and locked. Otherwise it
    // is only enabled, and its tick stays as it was.
    if (site.INROrderItem.isEmpty()) {
        ckbINROrder->setChecked(false);
        ckbINROrder->setEnabled(false);
    } else {
        ckbINROrder->setEnabled(true);
    }
    ckbCBC->setEnabled(!site.CBCOrderItem.isEmpty());
    m_returnForInr->applySite(site.ApptTimeEnabled);
    lblICDPrim->setText(
        cvn::presentSiteParameters(site, m_session.values().IsNewPatient).icdPrimaryCaption);
    // The code's spoken name contains the caption that was just changed.
    TQN508AccessibilityManager::of(this)->refresh();
}

void TfraExit::showIndicationCode(const QString &code)
{
    lblICDPrimCode->setCaption(code);
}

void TfraExit::showSchedule(const cvn::RunValues &values)
{
    m_returnForInr->showSchedule(values);
    // A patient with no draw scheduled has no appointment to have missed, for the whole run.
    btnCV->setEnabled(true);
    btnMA->setEnabled(values.NextDrawDateTime.isValid());
    // At this level both orders are cleared and locked. applySite sets the enabled state of the
    // same boxes, so whichever of the two runs last decides.
    if (values.ComplexityLevel == 2) {
        for (QCheckBox *b : {ckbINROrder, ckbCBC}) {
            b->setChecked(false);
            b->setEnabled(false);
        }
    }
}

void TfraExit::applyDischarge(bool discharged)
{
    m_returnForInr->setDischarged(discharged);
    const cvn::SiteParameters &site = m_session.site();
    if (discharged) {
        for (QCheckBox *b : {ckbINROrder, ckbCBC}) {
            b->setChecked(false);
            b->setEnabled(false);
        }
        return;
    }
    // Lifting a discharge sets the starting choices again and does not bring back earlier ones:
    // INR is ticked if the site has an order item for it, and CBC is unticked even if the user had
    // ticked it before the discharge.
    const bool inr = !site.INROrderItem.isEmpty();
    ckbINROrder->setEnabled(inr);
    ckbINROrder->setChecked(inr);
    ckbCBC->setEnabled(!site.CBCOrderItem.isEmpty());
    ckbCBC->setChecked(false);
}

void TfraExit::fillHeading(cvn::HeadingInputs &in)
{
    m_returnForInr->fillHeading(in);
}

bool TfraExit::CheckDrawDate()
{
    return m_returnForInr->CheckDrawDate();
}

void TfraExit::showNoDrawDays(const QString &days)
{
    lblNoDraw->setCaption(days);
    // The panel's hidden state is also what the return date control gets from the callback set in
    // buildSchedule, so an empty text both hides the panel and reports that no such days are
    // shown.
    pnlNoDraw->setVisible(!days.isEmpty());
}

void TfraExit::markNewPatientFields()
{
    m_returnForInr->markNewPatientFields();
}

void TfraExit::uncheckInrOrder()
{
    // Only the tick goes; the box stays as enabled as it was, so the user can tick it again where
    // ordering is allowed.
    ckbINROrder->setChecked(false);
}

void TfraExit::setHistoricalEntry(bool historical)
{
    // m_beforeHistorical holds a value exactly while the entry is historical, so a repeated call
    // changes nothing. Without this test, a second "true" would save the already disabled controls
    // as the state to go back to, and a second "false" would read an empty optional.
    if (historical == m_beforeHistorical.has_value())
        return;
    if (historical) {
        // The tick and the button state are read before anything below changes them.
        BeforeHistorical before {ckbNone->isChecked(), btnTempSave->isEnabled(), {}};
        for (QWidget *w : gbxDSN->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isEnabledTo gives the control's own state apart from the group's. If applySite had
            // disabled the group, isEnabled would be false for every control, and restoring that
            // would leave them disabled even after the group was enabled again.
            before.encounterControls.append({w, w->isEnabledTo(gbxDSN)});
            w->setEnabled(false);
        }
        ckbNone->setChecked(true);
        btnTempSave->setEnabled(false);
        m_beforeHistorical = std::move(before);
        return;
    }
    // Puts back exactly what was saved, including a ckbNone that was already ticked. The saved
    // state is dropped last, since the lines before still read it.
    ckbNone->setChecked(m_beforeHistorical->none);
    btnTempSave->setEnabled(m_beforeHistorical->tempSave);
    for (const auto &[w, enabled] : std::as_const(m_beforeHistorical->encounterControls))
        w->setEnabled(enabled);
    m_beforeHistorical.reset();
}

void TfraExit::fillVisit(cvn::FileVisitForm &form) const
{
    form.nextApp = m_returnForInr->nextDrawDate();
    form.apptTime = m_returnForInr->apptTime();
    form.plusDay = m_returnForInr->nextDayCallback();
    form.inrOrder = ckbINROrder->isChecked();
    form.cbcOrder = ckbCBC->isChecked();
    cvn::VisitTypeChoice &t = form.visitType;
    // Looks a button up by its object name, so these names must stay the same as those in the
    // types table; a name that is not found counts as not checked.
    const auto checked = [this](const char *name) {
        for (const QRadioButton *r : m_visitTypes)
            if (r->objectName() == QLatin1String(name))
                return r->isChecked();
        return false;
    };
    t.rbPhoneS = checked("rbPhoneS");
    t.rbPhoneC = checked("rbPhoneC");
    t.rbOVisit = checked("rbOVisit");
    t.rbSoffice = checked("rbSoffice");
    t.rbOclass = checked("rbOclass");
    t.rbLetter = checked("rbLetter");
    t.ckbNone = ckbNone->isChecked();
    form.letterInstructions = m_letters->letterInstructions();
}

void TfraExit::setNextAppDate(const QDate &date)
{
    m_returnForInr->setNextDrawDate(date);
}

void TfraExit::visitFiled()
{
    // Once the visit is filed, neither save button can send its request again.
    btnComp->setEnabled(false);
    btnTempSave->setEnabled(false);
}
