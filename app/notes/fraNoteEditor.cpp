/*
 * Writes, submits and later signs the visit's intake, interim or discharge note. openNote composes
 * the memo from the visit's inputs, while startDischarge shows option boxes first and
 * composeDischargeNote turns them into the memo. submit passes the memo and the typed code to
 * submitNote; once the note is filed the editor hides, but the code waits in edtSigDC for
 * signPendingNote. The captions of btnDC and btnDCsign are state, since their handlers branch on
 * the text, and m_discharge with m_dischargeComposed tells the stage of a discharge note.
 */
#include "app/notes/fraNoteEditor.h"

#include "app/record/pagewidgets.h"
#include "app/record/siteparams.h"
#include "app/shell/memolines.h"
#include "app/shell/visitsession.h"
#include "broker/scramble.h"
#include "common/clock.h"
#include "common/screenreader.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using cvn::named;
using cvn::setHint;

namespace {

// btnDCClick and btnDCsignClick compare the buttons' texts with these constants. Set the captions
// through them: a differently spelled literal would send the click down another branch.
const QString kSubmit = QStringLiteral("&Submit Note");
const QString kSign = QStringLiteral("&Sign Note");
const QString kViewEdit = QStringLiteral("&View/Edit");
const QString kCancel = QStringLiteral("&Cancel");

void setCaption(QPushButton *button, const QString &caption, const QString &spoken)
{
    button->setText(caption);
    button->setAccessibleDescription(spoken);
}

// An unchosen option's input is disabled and greyed (cl3DLight); a chosen one is white.
void setInputEnabled(QWidget *input, bool enabled)
{
    input->setEnabled(enabled);
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base,
                     enabled ? QColor(Qt::white) : palette.color(QPalette::Midlight));
    input->setPalette(palette);
}

} // namespace

TfraNoteEditor::TfraNoteEditor(cvn::VisitSession &session, QWidget *buttonPanel, QWidget *parent)
    : QGroupBox(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("gbxDC"));
    setAutoFillBackground(true);
    // Titled when a note opens; before that it is still the progress note's place.
    auto *access = new TQN508AccessibilityManager(this);
    access->setValueName(
        this, [this]() { return title().isEmpty() ? QStringLiteral("Progress Note") : title(); });

    // The three note buttons are children of buttonPanel, not of this frame, so hiding the editor
    // does not hide them and the panel deletes them.
    btnIntakeNote =
        named(new QPushButton(QStringLiteral("Inta&ke Note"), buttonPanel), "btnIntakeNote");
    setHint(btnIntakeNote, QStringLiteral("Click to generate an Intake Note for the patient."));
    btnInterimNote =
        named(new QPushButton(QStringLiteral("Inte&rim Note"), buttonPanel), "btnInterimNote");
    setHint(btnInterimNote, QStringLiteral("Click to generate an Interim Note."));
    connect(btnIntakeNote, &QPushButton::clicked, this,
            [this]() { openNote(Kind::Start, btnIntakeNote); });
    connect(btnInterimNote, &QPushButton::clicked, this,
            [this]() { openNote(Kind::Clinic, btnInterimNote); });
    btnDCstart = named(new QPushButton(QStringLiteral("D&/C Note"), buttonPanel), "btnDCstart");
    setHint(btnDCstart, QStringLiteral("Click to create a Discharge Note."));
    connect(btnDCstart, &QPushButton::clicked, this, &TfraNoteEditor::startDischarge);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(2);
    lblNBox = named(new QLabel(this), "lblNBox");
    auto *top = new QHBoxLayout;
    top->addWidget(lblNBox, 1);
    btnDCGClose = named(new QPushButton(QStringLiteral("X"), this), "btnDCGClose");
    btnDCGClose->setAccessibleName(QStringLiteral("Close Discharge Note"));
    btnDCGClose->setFixedWidth(30);
    btnDCGClose->hide();
    top->addWidget(btnDCGClose);
    layout->addLayout(top);
    buildDischargeTop();
    layout->addWidget(pnlDCTop);

    pnlDCedt = named(new QFrame(this), "pnlDCedt");
    auto *edit = new QGridLayout(pnlDCedt);
    edit->setContentsMargins(0, 0, 0, 0);
    memDCnote = named(new QPlainTextEdit(pnlDCedt), "memDCnote");
    memDCnote->setTabChangesFocus(true);
    memDCnote->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The note is signed as it reads: a fixed-pitch font keeps the dosing table's columns.
    memDCnote->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), font().pointSize()));
    lblPNEdit = named(new QLabel(QStringLiteral("Edit Progress Note here"), pnlDCedt), "lblPNEdit");
    lblPNEdit->setWordWrap(true);
    lblPNEdit->setFixedWidth(70);
    cvn::nameBy(lblPNEdit, memDCnote);
    edit->addWidget(lblPNEdit, 0, 0, Qt::AlignTop);
    edit->addWidget(memDCnote, 0, 1);
    layout->addWidget(pnlDCedt, 1);

    auto *sign = new QHBoxLayout;
    lblDCSign = named(new QLabel(QStringLiteral("Sign:"), this), "lblDCSign");
    edtSigDC = named(new QLineEdit(this), "edtSigDC");
    edtSigDC->setEchoMode(QLineEdit::Password);
    edtSigDC->setAccessibleName(QStringLiteral("Electronic signature code"));
    lblDCSign->setBuddy(edtSigDC);
    btnDCsign = named(new QPushButton(kSign, this), "btnDCsign");
    btnDC = named(new QPushButton(kViewEdit, this), "btnDC");
    sign->addWidget(lblDCSign);
    sign->addWidget(edtSigDC);
    sign->addStretch();
    sign->addWidget(btnDCsign);
    sign->addWidget(btnDC);
    layout->addLayout(sign);

    connect(btnDC, &QPushButton::clicked, this, &TfraNoteEditor::btnDCClick);
    connect(btnDCsign, &QPushButton::clicked, this, &TfraNoteEditor::btnDCsignClick);
    connect(edtSigDC, &QLineEdit::returnPressed, this, &TfraNoteEditor::edtSigDCReturn);
    connect(memDCnote, &QPlainTextEdit::textChanged, this, &TfraNoteEditor::memoChanged);
    connect(btnDCGClose, &QPushButton::clicked, this, &TfraNoteEditor::closeDischarge);
    // Gives the discharge memo's lines, composing them first if the user never pressed View/Edit.
    // A memo already composed is not composed again, which would overwrite the user's changes.
    // Nothing is returned when a required field is missing, and the user has then seen the
    // message.
    m_hooks.composeDischarge = [this]() -> std::optional<QStringList> {
        if (!m_dischargeComposed && !composeDischargeNote())
            return std::nullopt;
        return cvn::memoLines(memDCnote->toPlainText());
    };
    hide();
}

TfraNoteEditor::~TfraNoteEditor()
{
    // The edit still exists at this point: child widgets are deleted by the base class destructor,
    // which runs after this body.
    wipeSignatureCode();
}

cvn::NoteInputs TfraNoteEditor::inputs() const
{
    const cvn::RunValues &values = m_session.values();
    const cvn::SiteParameters &site = m_session.site();
    cvn::NoteInputs in;
    in.clinicName = site.ClinicName;
    in.clinicChanged = values.ClinicChanged;
    in.autoPrimaryIndicText = site.AutoPrimaryIndicText;
    in.autoSecondaryIndicText = site.AutoSecondaryIndicText;
    in.icd10Active = site.FICD10Active;
    in.inrText = m_session.visitInrValue();
    in.hctText = m_session.visitHctValue();
    in.hctDate = m_session.visitHctDate();
    in.hgbInsteadOfHct = values.HgbInsteadOfHct;
    // Runs last, so the callback can add to or replace what the session supplied. The indication
    // is not set above: without a callback it stays empty and indicationChosen refuses the note.
    if (m_fillInputs)
        m_fillInputs(in);
    return in;
}

bool TfraNoteEditor::memoEmpty() const
{
    return memDCnote->toPlainText().isEmpty();
}

// Compares with the text last composed, so a change that the user has undone by hand counts as not
// edited.
bool TfraNoteEditor::memoEdited() const
{
    return memDCnote->toPlainText() != m_generatedText;
}

void TfraNoteEditor::compose(Kind kind)
{
    const cvn::NoteInputs in = inputs();
    const cvn::SiteParameters &site = m_session.site();
    // The title also records the kind of note: exitTabShown and submit later compare it with the
    // site's titles to tell which note they have.
    m_session.values().NoteTitle =
        kind == Kind::Start ? site.IntakeNoteTitle : site.InterimNoteTitle;
    lblNBox->setText(kind == Kind::Start ? QStringLiteral("Anticoagulation Start Note:")
                                         : QStringLiteral("Anticoagulation Clinic Note:"));
    memDCnote->setPlainText(
        (kind == Kind::Start ? cvn::startNoteLines(in) : cvn::clinicNoteLines(in)).join(u'\n'));
    // Read back from the memo, not kept from the joined lines, because the widget may normalise
    // characters; comparing with the raw string could then report an edit nobody made.
    m_generatedText = memDCnote->toPlainText();
}

bool TfraNoteEditor::indicationChosen()
{
    const cvn::NoteInputs in = inputs();
    if (!in.indicationCode.trimmed().isEmpty() && !in.indicationText.isEmpty())
        return true;
    m_session.showMessage({u"Please choose a valid " + cvn::codeSystemName(in.icd10Active)
                               + u" indication before proceeding",
                           QStringLiteral("Incomplete Encounter Information"),
                           MB_OK | MB_ICONWARNING});
    // Sent after the box has been closed, so that the focus request is not undone by the box.
    Q_EMIT indicationFocusRequested();
    return false;
}

void TfraNoteEditor::openNote(Kind kind, QPushButton *button)
{
    if (!m_session.running())
        return;
    if (!indicationChosen())
        return;
    // "0" is "Do not file data for this visit": a note needs no encounter data then.
    const QString visitType = m_visitTypeCode ? m_visitTypeCode() : QStringLiteral("0");
    // An empty code means that no visit type has been chosen yet. Without a callback "0" is
    // assumed, which passes this test.
    if (visitType.isEmpty()) {
        m_session.showMessage({QStringLiteral("Please complete DSN Data before entering note."),
                               QStringLiteral("Incomplete Encounter Information"),
                               MB_OK | MB_ICONWARNING});
        return;
    }
    const bool wasOpen = isVisible();
    m_returnFocus = button;
    // Done before m_discharge is dropped. It unchecks the options, and through optionToggled that
    // empties their inputs, so a later discharge note starts blank.
    if (m_discharge)
        clearDischarge();
    m_discharge = false;
    pnlDCTop->hide();
    btnDCGClose->hide();
    memDCnote->clear();
    compose(kind);
    setTitle(kind == Kind::Start ? QStringLiteral("Anticoagulation Clinic Start Note")
                                 : QStringLiteral("Interim Progress Note"));
    TQN508AccessibilityManager::of(this)->refresh();
    // Fills the page but for a margin of 3 pixels: a page of 800 by 600 gives an editor of 794 by
    // 594 at (3, 3).
    if (QWidget *page = parentWidget())
        setGeometry(page->rect().adjusted(3, 3, -3, -3));
    show();
    raise();
    pnlDCedt->show();
    btnDC->show();
    btnDCsign->show();
    // Needed after a discharge note: startDischarge and the unchecking of its options leave this
    // button disabled, and a note without options has nothing that would enable it again.
    btnDCsign->setEnabled(true);
    edtSigDC->show();
    lblDCSign->show();
    // The button starts as Submit here because the code box is already visible; the separate Sign
    // step belongs to the discharge note.
    setCaption(btnDCsign, kSubmit,
               QStringLiteral("Click to submit the changes to the Progress Note."));
    setCaption(btnDC, kCancel, QStringLiteral("Click to discard changes to Progress Note."));
    // An intake note for a patient who is not new goes straight to the code box; the other cases
    // start in the memo.
    if (kind == Kind::Start && !m_session.values().IsNewPatient) {
        edtSigDC->setFocus(Qt::OtherFocusReason);
    } else {
        memDCnote->setFocus(Qt::OtherFocusReason);
        if (ScreenReaderActive())
            memDCnote->moveCursor(QTextCursor::Start);
    }
    // The page's controls hide while the editor is open (once, also when a second note
    // button is pressed through the keyboard while it is open).
    if (!wasOpen)
        Q_EMIT exitControlsToggled();
}

void TfraNoteEditor::closeEditor()
{
    // Hidden before the signal, so a receiver that asks isVisible already gets the new state.
    hide();
    Q_EMIT exitControlsToggled();
}

// One button with two roles. As View/Edit it composes the discharge memo and does nothing for the
// other notes; as Cancel it throws the note away, wipes the code and gives the focus back to the
// button that opened the editor.
void TfraNoteEditor::btnDCClick()
{
    if (btnDC->text() != kCancel) {
        if (m_discharge)
            composeDischargeNote();
        return;
    }
    if (m_discharge)
        clearDischarge();
    m_discharge = false;
    memDCnote->clear();
    pnlDCedt->hide();
    setCaption(btnDC, kViewEdit, QStringLiteral("Click to view and edit Progress Note."));
    setCaption(btnDCsign, kSign,
               QStringLiteral("Click to apply your electronic signature to the Progress Note."));
    wipeSignatureCode();
    closeEditor();
    if (m_returnFocus)
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}

void TfraNoteEditor::btnDCsignClick()
{
    if (btnDCsign->text() == kSubmit) {
        submit();
        return;
    }
    // The first click of a discharge note just reveals the code box and turns the button into
    // Submit; the note goes out with the second click or with Enter in the code box.
    if (btnDCsign->text() == kSign) {
        lblDCSign->show();
        edtSigDC->show();
        setCaption(btnDCsign, kSubmit,
                   QStringLiteral("Click to submit the changes to the Progress Note."));
    }
    Q_EMIT completeFocusRequested();
}

void TfraNoteEditor::edtSigDCReturn()
{
    // Enter submits whatever the button says. The caption is set first, so that after a rejected
    // code the button reads Submit and a click tries again.
    setCaption(btnDCsign, kSubmit,
               QStringLiteral("Click to submit the changes to the Progress Note."));
    setCaption(btnDC, kViewEdit, QStringLiteral("Click to view and edit Progress Note."));
    submit();
}

void TfraNoteEditor::submit()
{
    if (!m_session.running())
        return;
    QString code = edtSigDC->text();
    const cvn::SubmitResult result =
        cvn::submitNote(m_session, code, cvn::memoLines(memDCnote->toPlainText()), m_hooks);
    code.fill(u' ');
    code.clear();
    // RetypeCode empties the code box and keeps the editor open. Stopped changes nothing more, so
    // the memo and the code are there for another try. Filed alone goes on to close the editor.
    switch (result) {
    case cvn::SubmitResult::RetypeCode:
        wipeSignatureCode();
        edtSigDC->setFocus(Qt::OtherFocusReason);
        return;
    case cvn::SubmitResult::Stopped:
        return;
    case cvn::SubmitResult::Filed:
        break;
    }
    // The code stays in the hidden edit until the note is signed at completion.
    edtSigDC->hide();
    lblDCSign->hide();
    const cvn::RunValues &values = m_session.values();
    // The test for an empty title matters: a site without a discharge title would otherwise match
    // an empty NoteTitle and report a discharge that did not happen.
    if (!m_session.site().DischargeNoteTitle.isEmpty()
        && values.NoteTitle == m_session.site().DischargeNoteTitle)
        Q_EMIT dischargeNoteFiled();
    // At most one note per visit.
    btnIntakeNote->setEnabled(false);
    btnInterimNote->setEnabled(false);
    btnDCstart->setEnabled(false);
    m_discharge = false;
    closeEditor();
    Q_EMIT completeFocusRequested();
}

// Keeps an unfiled note in step with the visit when the page is shown. Text that the user has
// changed is not composed again, and once a document number exists nothing is touched.
void TfraNoteEditor::exitTabShown()
{
    if (!m_session.values().NoteDocumentId.isEmpty())
        return;
    const bool open = isVisible();
    if (m_session.values().IsNewPatient) {
        const cvn::NoteInputs in = inputs();
        const QString visitType = m_visitTypeCode ? m_visitTypeCode() : QStringLiteral("0");
        // Tested quietly here, because openNote would answer a blank indication code or a missing
        // visit type with a message box, and the user has merely changed pages. For a new patient
        // "0" also means that no note is opened unasked.
        if (in.indicationCode.trimmed().isEmpty() || visitType.isEmpty() || visitType == u"0")
            return;
        // A closed editor is opened again at each visit to the page until the note is filed, also
        // after the user has cancelled it.
        if (!open)
            openNote(Kind::Start, btnIntakeNote);
        else if (!memoEdited())
            compose(Kind::Start);
        return;
    }
    if (!open || memoEdited())
        return;
    const cvn::SiteParameters &site = m_session.site();
    const QString title = m_session.values().NoteTitle;
    // The kind is found through the title, so a discharge note matches neither branch and stays as
    // it is. If a site uses one title for both kinds, the interim text is composed.
    if (!title.isEmpty() && title == site.InterimNoteTitle)
        compose(Kind::Clinic);
    else if (!title.isEmpty() && title == site.IntakeNoteTitle)
        compose(Kind::Start);
}

bool TfraNoteEditor::notePending() const
{
    return cvn::notePending(m_session);
}

void TfraNoteEditor::signPendingNote()
{
    if (!notePending())
        return;
    // The code typed at submission was left in the hidden box for this moment. It serves a single
    // attempt: the box is wiped whatever signNote answered.
    QString code = edtSigDC->text();
    cvn::signNote(m_session, code, &Encrypt, m_hooks);
    code.fill(u' ');
    code.clear();
    wipeSignatureCode();
}

void TfraNoteEditor::wipeSignatureCode()
{
    if (!edtSigDC || edtSigDC->text().isEmpty())
        return;
    edtSigDC->setText(QString(edtSigDC->text().size(), u' '));
    edtSigDC->clear();
}

// Called from the constructor before btnDCsign, pnlDCedt and memDCnote are created, and the
// handlers connected at the end use them. Nothing in here may toggle an option or change an
// input's text after those connections.
void TfraNoteEditor::buildDischargeTop()
{
    pnlDCTop = named(new QFrame(this), "pnlDCTop");
    pnlDCTop->setFixedHeight(102);
    auto *grid = new QGridLayout(pnlDCTop);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->addWidget(named(new QLabel(QStringLiteral("Select the appropriate checkbox for this "
                                                    "D/C note. (Must select one)"),
                                     pnlDCTop),
                          "lblDCTop"),
                    0, 0, 1, 6);
    ckbPMove = named(new QCheckBox(QStringLiteral("Pt moved from service area; transferring "
                                                  "management to:"),
                                   pnlDCTop),
                     "ckbPMove");
    edtPMove = named(new QLineEdit(pnlDCTop), "edtPMove");
    edtPMove->setAccessibleName(QStringLiteral("Transferring management to"));
    edtPMove->setMinimumWidth(60);
    // The long caption keeps its width; the destination takes what is left.
    grid->addWidget(ckbPMove, 1, 0, 1, 5);
    grid->addWidget(edtPMove, 1, 5);
    ckbPViol = named(
        new QCheckBox(QStringLiteral("Pt violated Anticoagulation Treatment Agreement"), pnlDCTop),
        "ckbPViol");
    grid->addWidget(ckbPViol, 2, 0, 1, 6);
    ckbPtDC = named(new QCheckBox(QStringLiteral("D/C'd by"), pnlDCTop), "ckbPtDC");
    edtPDC = named(new QLineEdit(pnlDCTop), "edtPDC");
    edtPDC->setAccessibleName(QStringLiteral("Discontinued by"));
    auto *lblOn = new QLabel(QStringLiteral("on"), pnlDCTop);
    dtpDC = named(new QDateEdit(pnlDCTop), "dtpDC");
    dtpDC->setCalendarPopup(true);
    lblOn->setBuddy(dtpDC);
    lblDCFor = named(new QLabel(QStringLiteral("for (specify)"), pnlDCTop), "lblDCFor");
    memDC = named(new QPlainTextEdit(pnlDCTop), "memDC");
    memDC->setTabChangesFocus(true);
    memDC->setAccessibleName(QStringLiteral("Reasons for discontinuing"));
    lblDCFor->setBuddy(memDC);
    grid->addWidget(ckbPtDC, 3, 0);
    grid->addWidget(edtPDC, 3, 1);
    grid->addWidget(lblOn, 3, 2);
    grid->addWidget(dtpDC, 3, 3);
    grid->addWidget(lblDCFor, 3, 4);
    // The reasons span rows 3 and 4, beside the "other" box in row 4; optionToggled hides that box
    // while the reasons are shown.
    grid->addWidget(memDC, 3, 5, 2, 1);
    ckbOther = named(new QCheckBox(QStringLiteral("other (Click View/Edit to specify)"), pnlDCTop),
                     "ckbOther");
    grid->addWidget(ckbOther, 4, 0, 1, 5);
    memDC->hide();
    for (QWidget *input : {static_cast<QWidget *>(edtPMove), static_cast<QWidget *>(edtPDC),
                           static_cast<QWidget *>(dtpDC)})
        setInputEnabled(input, false);
    pnlDCTop->hide();

    // The option is captured by value, because the loop variable is gone by the time the signal
    // fires.
    for (QCheckBox *option : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
        connect(option, &QCheckBox::toggled, this,
                [this, option](bool checked) { optionToggled(option, checked); });
    // The date has no connection here: the signing rule does not look at it, and a date edit
    // cannot be left blank the way a text can.
    connect(edtPMove, &QLineEdit::textChanged, this, &TfraNoteEditor::updateDischargeSign);
    connect(edtPDC, &QLineEdit::textChanged, this, &TfraNoteEditor::updateDischargeSign);
    connect(memDC, &QPlainTextEdit::textChanged, this, &TfraNoteEditor::updateDischargeSign);
}

cvn::DischargeOption TfraNoteEditor::chosenOption() const
{
    using O = cvn::DischargeOption;
    // The order of these tests matters just while optionToggled switches from one box to another,
    // when two can be checked for a moment.
    if (ckbPMove->isChecked())
        return O::Moved;
    if (ckbPViol->isChecked())
        return O::Violated;
    if (ckbPtDC->isChecked())
        return O::DiscontinuedBy;
    if (ckbOther->isChecked())
        return O::Other;
    return O::None;
}

void TfraNoteEditor::startDischarge()
{
    // Unlike openNote, this asks for an indication but not for a visit type.
    if (!m_session.running() || !indicationChosen())
        return;
    const bool wasOpen = isVisible();
    // Runs before m_discharge is set, so the leftovers of an earlier discharge are gone when the
    // options appear.
    clearDischarge();
    m_discharge = true;
    // Stays disabled until updateDischargeSign finds the chosen option's fields filled.
    btnDCsign->setEnabled(false);
    setCaption(btnDCsign, kSign,
               QStringLiteral("Click to apply your electronic signature to the Progress Note."));
    m_returnFocus = btnDCstart;
    pnlDCTop->show();
    btnDCGClose->show();
    btnDC->setEnabled(true);
    btnDC->show();
    btnDCsign->show();
    setGeometry(3, 203, 458, 155);
    setTitle(u"D/C from " + m_session.site().ClinicName + u" Anticoagulation Clinic note");
    TQN508AccessibilityManager::of(this)->refresh();
    lblNBox->clear();
    pnlDCedt->hide();
    edtSigDC->hide();
    lblDCSign->hide();
    // Set already at this stage, since submit recognises a discharge by this title and the note
    // can be submitted without passing through View/Edit.
    m_session.values().NoteTitle = m_session.site().DischargeNoteTitle;
    dtpDC->setDate(cvn::today());
    setCaption(btnDC, kViewEdit, QStringLiteral("Click to view and edit Progress Note."));
    show();
    raise();
    if (!wasOpen)
        Q_EMIT exitControlsToggled();
    ckbPMove->setFocus(Qt::OtherFocusReason);
}

void TfraNoteEditor::optionToggled(QCheckBox *option, bool checked)
{
    if (checked) {
        // One reason per note: the others are unchecked (their inputs emptied) first.
        for (QCheckBox *other : {ckbPMove, ckbPViol, ckbPtDC, ckbOther}) {
            // Unchecking re-enters this method. Going from ckbPMove to ckbPtDC, the inner call
            // empties edtPMove and disables btnDCsign; the outer call then enables the new inputs
            // and lets updateDischargeSign set the button for the new option.
            if (other != option)
                other->setChecked(false);
        }
        if (option == ckbPMove) {
            setInputEnabled(edtPMove, true);
        } else if (option == ckbPtDC) {
            // The colon is not taken off when the option is unchecked, so without this test a
            // second check would give "for (specify)::".
            if (!lblDCFor->text().endsWith(u':'))
                lblDCFor->setText(lblDCFor->text() + u':');
            memDC->show();
            // The panel shrinks from 102 to 85 pixels while ckbOther is hidden, and unchecking
            // puts both back. To reach "other", the user therefore has to uncheck this option
            // first.
            pnlDCTop->setFixedHeight(102 - 17);
            setInputEnabled(edtPDC, true);
            setInputEnabled(dtpDC, true);
            ckbOther->hide();
        }
        updateDischargeSign();
        return;
    }
    if (option == ckbPMove) {
        edtPMove->clear();
        setInputEnabled(edtPMove, false);
    } else if (option == ckbPtDC) {
        edtPDC->clear();
        setInputEnabled(edtPDC, false);
        setInputEnabled(dtpDC, false);
        memDC->clear();
        memDC->hide();
        ckbOther->show();
        pnlDCTop->setFixedHeight(102);
        if (m_discharge && !m_dischargeComposed)
            pnlDCedt->hide();
    }
    // With the option gone nothing is chosen. When another one is just being checked,
    // updateDischargeSign decides afresh at the end of the outer call.
    btnDCsign->setEnabled(false);
}

void TfraNoteEditor::updateDischargeSign()
{
    // After composing, the button depends on the memo, and memoChanged sets it.
    if (m_dischargeComposed)
        return;
    // The clinic's name and the date are left out because dischargeSignAllowed does not read them;
    // composeDischargeNote fills them as well.
    cvn::DischargeInputs in;
    in.option = chosenOption();
    in.destination = edtPMove->text();
    in.discontinuedBy = edtPDC->text();
    in.reasons = cvn::memoLines(memDC->toPlainText());
    btnDCsign->setEnabled(cvn::dischargeSignAllowed(in));
}

bool TfraNoteEditor::composeDischargeNote()
{
    lblDCSign->hide();
    edtSigDC->hide();
    cvn::DischargeInputs in;
    in.option = chosenOption();
    in.clinicName = m_session.site().ClinicName;
    in.destination = edtPMove->text();
    in.discontinuedBy = edtPDC->text();
    in.discontinuedOn = cvn::shortDateText(dtpDC->date());
    in.reasons = cvn::memoLines(memDC->toPlainText());
    const cvn::DischargeComposition composed = cvn::composeDischargeText(in);
    // A message does not by itself mean failure: "other" brings both a message and a text, and
    // composing goes on after the box. A missing text is what stops it.
    if (composed.message)
        m_session.showMessage(*composed.message);
    if (!composed.text) {
        // This option stops for one reason, a blank destination, so the focus can go straight to
        // that field.
        if (in.option == cvn::DischargeOption::Moved)
            edtPMove->setFocus(Qt::OtherFocusReason);
        if (in.option == cvn::DischargeOption::None)
            setCaption(
                btnDCsign, kSign,
                QStringLiteral("Click to apply your electronic signature to the Progress Note."));
        return false;
    }
    m_dischargeText = *composed.text;
    lblNBox->setText(QStringLiteral("Anticoag Discharge Note:"));
    pnlDCTop->hide();
    btnDCGClose->hide();
    pnlDCedt->show();
    lblDCSign->show();
    edtSigDC->show();
    setCaption(btnDC, kCancel, QStringLiteral("Click to discard changes to Progress Note."));
    // Set before the memo is filled, because setPlainText triggers memoChanged, which ignores
    // changes until this is true. For "other" the memo then equals the bare sentence, so the
    // button enabled on the next line is disabled again until a reason is typed.
    m_dischargeComposed = true;
    btnDCsign->setEnabled(true);
    // The memo's own rule decides btnDCsign from here on ("other" needs a reason added).
    QString text = m_dischargeText;
    // The memo gets plain line feeds while m_dischargeText keeps "\r\n"; dischargeMemoSignAllowed
    // converts its copy the same way before comparing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memDCnote->setPlainText(text);
    memDCnote->setFocus(Qt::OtherFocusReason);
    memDCnote->moveCursor(ScreenReaderActive() ? QTextCursor::Start : QTextCursor::End);
    return true;
}

void TfraNoteEditor::memoChanged()
{
    // Changes made while another kind of note is open, or while a discharge is being cleared, must
    // not touch the button.
    if (!m_discharge || !m_dischargeComposed)
        return;
    btnDCsign->setEnabled(
        cvn::dischargeMemoSignAllowed(chosenOption(), memDCnote->toPlainText(), m_dischargeText));
}

void TfraNoteEditor::clearDischarge()
{
    // Reset first, so that the unchecking and the emptied memo below are not judged as edits of a
    // composed note.
    m_dischargeComposed = false;
    for (QCheckBox *option : {ckbPMove, ckbPViol, ckbPtDC, ckbOther})
        option->setChecked(false);
    memDCnote->clear();
    m_dischargeText.clear();
}

// The way out while the options are shown. composeDischargeNote hides this button, and from then
// on Cancel on btnDC does the same job.
void TfraNoteEditor::closeDischarge()
{
    clearDischarge();
    m_discharge = false;
    pnlDCTop->hide();
    btnDCGClose->hide();
    btnDC->setEnabled(true);
    setCaption(btnDCsign, kSign,
               QStringLiteral("Click to apply your electronic signature to the Progress Note."));
    wipeSignatureCode();
    closeEditor();
    // Comes after closeEditor, since the page's controls are hidden while the editor is open and a
    // hidden button cannot take the focus.
    if (m_returnFocus)
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}
