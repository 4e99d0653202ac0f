#include "app/notes/fraNoteEditor.h"

#include "app/record/pagewidgets.h"
#include "app/record/siteparams.h"
#include "app/shell/memolines.h"
#include "app/shell/visitsession.h"
#include "broker/scramble.h"
#include "common/screenreader.h"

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

const QString kSubmit = QStringLiteral("&Submit Note");
const QString kSign = QStringLiteral("&Sign Note");
const QString kViewEdit = QStringLiteral("&View/Edit");
const QString kCancel = QStringLiteral("&Cancel");

void setCaption(QPushButton *button, const QString &caption, const QString &spoken)
{
    button->setText(caption);
    button->setAccessibleDescription(spoken);
}

} // namespace

TfraNoteEditor::TfraNoteEditor(cvn::VisitSession &session, QWidget *buttonPanel, QWidget *parent)
    : QGroupBox(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("gbxDC"));
    setAutoFillBackground(true);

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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(2);
    lblNBox = named(new QLabel(this), "lblNBox");
    layout->addWidget(lblNBox);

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
    hide();
}

TfraNoteEditor::~TfraNoteEditor()
{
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
    if (m_fillInputs)
        m_fillInputs(in);
    return in;
}

bool TfraNoteEditor::memoEdited() const
{
    return memDCnote->toPlainText() != m_generatedText;
}

void TfraNoteEditor::compose(Kind kind)
{
    const cvn::NoteInputs in = inputs();
    const cvn::SiteParameters &site = m_session.site();
    m_session.values().NoteTitle =
        kind == Kind::Start ? site.IntakeNoteTitle : site.InterimNoteTitle;
    lblNBox->setText(kind == Kind::Start ? QStringLiteral("Anticoagulation Start Note:")
                                         : QStringLiteral("Anticoagulation Clinic Note:"));
    memDCnote->setPlainText(
        (kind == Kind::Start ? cvn::startNoteLines(in) : cvn::clinicNoteLines(in)).join(u'\n'));
    m_generatedText = memDCnote->toPlainText();
}

void TfraNoteEditor::openNote(Kind kind, QPushButton *button)
{
    if (!m_session.running())
        return;
    const cvn::NoteInputs in = inputs();
    if (in.indicationCode.trimmed().isEmpty() || in.indicationText.isEmpty()) {
        m_session.showMessage({u"Please choose a valid " + cvn::codeSystemName(in.icd10Active)
                                   + u" indication before proceeding",
                               QStringLiteral("Incomplete Encounter Information"),
                               MB_OK | MB_ICONWARNING});
        Q_EMIT indicationFocusRequested();
        return;
    }
    // "0" is "Do not file data for this visit": a note needs no encounter data then.
    const QString visitType = m_visitTypeCode ? m_visitTypeCode() : QStringLiteral("0");
    if (visitType.isEmpty()) {
        m_session.showMessage({QStringLiteral("Please complete DSN Data before entering note."),
                               QStringLiteral("Incomplete Encounter Information"),
                               MB_OK | MB_ICONWARNING});
        return;
    }
    const bool wasOpen = isVisible();
    m_returnFocus = button;
    memDCnote->clear();
    compose(kind);
    setTitle(kind == Kind::Start ? QStringLiteral("Anticoagulation Clinic Start Note")
                                 : QStringLiteral("Interim Progress Note"));
    if (QWidget *page = parentWidget())
        setGeometry(page->rect().adjusted(3, 3, -3, -3));
    show();
    raise();
    pnlDCedt->show();
    btnDC->show();
    btnDCsign->show();
    btnDCsign->setEnabled(true);
    edtSigDC->show();
    lblDCSign->show();
    setCaption(btnDCsign, kSubmit,
               QStringLiteral("Click to submit the changes to the Progress Note."));
    setCaption(btnDC, kCancel, QStringLiteral("Click to discard changes to Progress Note."));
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
    hide();
    Q_EMIT exitControlsToggled();
}

void TfraNoteEditor::btnDCClick()
{
    if (btnDC->text() != kCancel)
        return; // "&View/Edit" composes the discharge note (with the discharge)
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
    if (!m_session.site().DischargeNoteTitle.isEmpty()
        && values.NoteTitle == m_session.site().DischargeNoteTitle)
        Q_EMIT dischargeNoteFiled();
    // At most one note per visit.
    btnIntakeNote->setEnabled(false);
    btnInterimNote->setEnabled(false);
    closeEditor();
    Q_EMIT completeFocusRequested();
}

void TfraNoteEditor::exitTabShown()
{
    if (!m_session.values().NoteDocumentId.isEmpty())
        return;
    const bool open = isVisible();
    if (m_session.values().IsNewPatient) {
        const cvn::NoteInputs in = inputs();
        const QString visitType = m_visitTypeCode ? m_visitTypeCode() : QStringLiteral("0");
        if (in.indicationCode.trimmed().isEmpty() || visitType.isEmpty() || visitType == u"0")
            return;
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
