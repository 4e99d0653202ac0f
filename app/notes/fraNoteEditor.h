// The progress-note editor of the Exit page (gbxDC): the start and clinic notes composed
// into the memo, edited, submitted with the electronic signature code, and signed when the
// visit is completed. The note buttons (btnIntakeNote, btnInterimNote) sit on the page's
// letters-and-note panel; the page hides its other controls while the editor is open
// (exitControlsToggled). The signature code stays in edtSigDC (masked) until the note is
// signed or the window closes, and is wiped then.
#pragma once

#include "app/notes/discharge.h"
#include "app/notes/notefiling.h"
#include "app/notes/notetext.h"

#include <QGroupBox>
#include <QPointer>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraNoteEditor : public QGroupBox
{
    Q_OBJECT

public:
    // The note buttons are made on buttonPanel; the editor itself fills parent.
    TfraNoteEditor(cvn::VisitSession &session, QWidget *buttonPanel, QWidget *parent);
    ~TfraNoteEditor() override;

    QPushButton *intakeButton() const { return btnIntakeNote; }
    QPushButton *interimButton() const { return btnInterimNote; }
    QPushButton *dischargeButton() const { return btnDCstart; }

    // What composing reads from the pages (the session's part is filled in before).
    void setNoteInputs(std::function<void(cvn::NoteInputs &)> fill)
    {
        m_fillInputs = std::move(fill);
    }
    // The visit type's code (Part of the encounter data): empty when none is chosen, "0"
    // for "Do not file data for this visit".
    void setVisitTypeCode(std::function<QString()> code) { m_visitTypeCode = std::move(code); }
    // SetEClinic, CheckCosigner, the discharge text and the pending-consult check.
    cvn::NoteFilingHooks &filingHooks() { return m_hooks; }

    // Showing the Exit page: the open, unedited note is composed again from what changed.
    void exitTabShown();
    // A note waits for its signing (NoteDocumentId set, not yet signed).
    bool notePending() const;
    // The signing at completion (and on closing with "File Progress Note?" answered Yes);
    // the code is wiped afterwards.
    void signPendingNote();
    // Overwrites and empties the signature edit.
    void wipeSignatureCode();
    // Whether the note's memo (memDCnote) holds no text.
    bool memoEmpty() const;

    // Test access: the text composed last.
    QString generatedNoteText() const { return m_generatedText; }
    QString dischargeText() const { return m_dischargeText; }

Q_SIGNALS:
    // The page's other controls switch visibility (hidden while the editor is open).
    void exitControlsToggled();
    void completeFocusRequested();
    void indicationFocusRequested();
    // A discharge note was filed: "d/c from clinic" is to be checked.
    void dischargeNoteFiled();

private:
    enum class Kind { Start, Clinic };

    void openNote(Kind kind, QPushButton *button);
    bool indicationChosen();
    void buildDischargeTop();
    void startDischarge();
    void optionToggled(QCheckBox *option, bool checked);
    void updateDischargeSign();
    cvn::DischargeOption chosenOption() const;
    bool composeDischargeNote();
    void memoChanged();
    void clearDischarge();
    void closeDischarge();
    void compose(Kind kind);
    bool memoEdited() const;
    void btnDCClick();
    void btnDCsignClick();
    void edtSigDCReturn();
    void submit();
    void closeEditor();
    cvn::NoteInputs inputs() const;

    cvn::VisitSession &m_session;
    cvn::NoteFilingHooks m_hooks;
    std::function<void(cvn::NoteInputs &)> m_fillInputs;
    std::function<QString()> m_visitTypeCode;
    QString m_generatedText; // GeneratedNoteText
    QPointer<QWidget> m_returnFocus; // ReturnFocus
    QString m_dischargeText; // DischargeText
    bool m_dischargeComposed = false; // DischargeComposed
    bool m_discharge = false; // the editor is open for a discharge note

    QPushButton *btnIntakeNote = nullptr;
    QPushButton *btnInterimNote = nullptr;
    QPushButton *btnDCstart = nullptr;
    QFrame *pnlDCTop = nullptr;
    QCheckBox *ckbPMove = nullptr;
    QLineEdit *edtPMove = nullptr;
    QCheckBox *ckbPViol = nullptr;
    QCheckBox *ckbPtDC = nullptr;
    QLineEdit *edtPDC = nullptr;
    QDateEdit *dtpDC = nullptr;
    QLabel *lblDCFor = nullptr;
    QPlainTextEdit *memDC = nullptr;
    QCheckBox *ckbOther = nullptr;
    QPushButton *btnDCGClose = nullptr;
    QLabel *lblNBox = nullptr;
    QFrame *pnlDCedt = nullptr;
    QLabel *lblPNEdit = nullptr;
    QPlainTextEdit *memDCnote = nullptr;
    QLabel *lblDCSign = nullptr;
    QLineEdit *edtSigDC = nullptr;
    QPushButton *btnDCsign = nullptr;
    QPushButton *btnDC = nullptr;
};
