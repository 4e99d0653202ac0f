// The "Exit" page: the next draw date, the no-draw days, labs, encounter data, the patient
// letters, pending consults and the two ways to end the visit.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class TfraNoteEditor;
class TfraConsult;
class TfraReturnForInr;
class TQN508StaticText;

namespace cvn {
class LetterPanels;
class VisitSession;
struct ContactDisplay;
struct LetterDosing;
struct FileVisitForm;
struct HeadingInputs;
struct RunValues;
struct SiteParameters;
} // namespace cvn

class TfraExit : public QWidget
{
    Q_OBJECT

public:
    explicit TfraExit(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The clinic's switches: encounter data filed or not, which lab orders exist, and
    // whether an appointment time is chosen.
    void applySite(const cvn::SiteParameters &site, bool encounterDataEnabled);
    // The record load's part: the next draw date (today for a new patient) with its time,
    // and, for an inactive patient, the draw group hidden and no lab orders.
    void showSchedule(const cvn::RunValues &values);
    // The no-draw days as the header of the days reads them ("Mon Wed"); empty hides them.
    void showNoDrawDays(const QString &days);
    // The code of the visit's indication, under its caption in the encounter group.
    void showIndicationCode(const QString &code);
    // A new patient: the draw date marked as a field to fill.
    void markNewPatientFields();
    // "d/c from clinic" checked or unchecked on the preferences: the draw group hidden and
    // no lab orders, or both back as the clinic has them.
    void applyDischarge(bool discharged);
    // The next draw's part of the heading (date, appointment time, callback).
    void fillHeading(cvn::HeadingInputs &in);
    // CheckDrawDate on the next draw date; whether it may be used.
    bool CheckDrawDate();
    TfraReturnForInr &returnForInr() { return *m_returnForInr; }
    TfraNoteEditor &noteEditor() { return *m_noteEditor; }
    // The pending-consult panel (its check, whether consults keep the program open).
    TfraConsult &consults() { return *pnlConsult; }
    // The letter panels (gbxCA, gbxMA); the address they print comes with the record load
    // and the dosing from the Enter Information page.
    cvn::LetterPanels &letters() { return *m_letters; }
    void showLetterAddress(const cvn::ContactDisplay &contact);
    void setLetterDosing(std::function<cvn::LetterDosing()> dosing);
    // LetterInstructions, and whether a letter's "Include in Note?" is checked.
    QStringList letterInstructions() const;
    bool letterInstructionsInNote() const;

    // An outside INR stands for the local draw: ckbINROrder is unchecked.
    void uncheckInrOrder();
    // The visit recorded for a past INR: no encounter data ("Do not file data for this
    // visit" checked, the encounter group's controls disabled) and no temp save. Leaving it
    // puts back what these controls were before.
    void setHistoricalEntry(bool historical);

    // The page's part of what the visit completion reads (next draw, orders, visit type).
    void fillVisit(cvn::FileVisitForm &form) const;
    // A temp save moves the next draw to today.
    void setNextAppDate(const QDate &date);
    // The visit was filed: it cannot be completed or temp-saved again.
    void visitFiled();

Q_SIGNALS:
    // "&Complete visit" and "&Temp Save" (FileVisit runs in the window, which owns the
    // hooks of the other pages).
    void completeRequested();
    void tempSaveRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSchedule();
    void buildNoteEditor();
    // The controls that give way to the note editor while it is open.
    void toggleExitControls();
    void buildLabsAndEncounter();
    void buildLetters();
    // btnCV, btnMA: the next draw must lie ahead; the letter's panel replaces the controls.
    void openLetter(bool completedVisit);

    cvn::VisitSession &m_session;
    // What the historical entry changed, to be put back when it is left.
    struct BeforeHistorical
    {
        bool none = false;
        bool tempSave = false;
        QList<QPair<QWidget *, bool>> encounterControls;
    };
    std::optional<BeforeHistorical> m_beforeHistorical;

    TfraReturnForInr *m_returnForInr = nullptr; // gbxReturnForINR
    TfraNoteEditor *m_noteEditor = nullptr; // gbxDC
    QList<QWidget *> m_hiddenForNote;
    QFrame *pnlNoDraw = nullptr;
    TQN508StaticText *lblNoDraw = nullptr;

    QGroupBox *gbxLabs = nullptr;
    QCheckBox *ckbINROrder = nullptr;
    QCheckBox *ckbCBC = nullptr;
    QGroupBox *gbxDSN = nullptr;
    QCheckBox *ckbNone = nullptr;
    QLabel *lblICDPrim = nullptr;
    TQN508StaticText *lblICDPrimCode = nullptr;
    QList<QRadioButton *> m_visitTypes; // rbPhoneS .. rbLetter

    QFrame *pnlLettNote = nullptr;
    QHBoxLayout *m_lettersAndNotes = nullptr;
    QPushButton *btnCV = nullptr;
    QPushButton *btnMA = nullptr;
    QPushButton *btnTempSave = nullptr;
    QPushButton *btnComp = nullptr;

    TfraConsult *pnlConsult = nullptr;

    cvn::LetterPanels *m_letters = nullptr;
};
