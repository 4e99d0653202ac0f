// The two letter panels of the Exit page: gbxCA (the completed-visit letter: the
// medication-change options, the editable instructions and Preview/Print) and gbxMA (the
// missed-appointment letter). The Exit page opens them (after its draw-date check) and
// gives its controls back when they close; the letters' texts and fields are the
// widget-free rules of lettertext.h, filled and run through the report engine.
#pragma once

#include "app/letters/lettertext.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TQN508StaticText;

namespace cvn {

class VisitSession;
struct ContactDisplay;

// A letter on its way to the report engine: the template's folder and file, the report it
// names and the fields it is filled with.
struct LetterJob
{
    QString folder; // ReportTemplateFolder
    QString fileName; // "CVisit.rav" or "MAppt.rav"
    QString reportName; // "VComp" or "rptNoShow"
    ReportFields fields;
};

// The dosing grid as the letter quotes it.
struct LetterDosing
{
    std::array<QString, 7> tablets; // edtCTSun .. edtCTSat
    std::array<QString, 7> milligrams; // edtCMSun .. edtCMSat
    QString pillStrength; // cboPS
};

// What the Exit page's other controls hold when a letter prints or opens.
struct LetterSchedule
{
    QDate nextApp; // dtpNextApp
    std::optional<QTime> apptTime; // dtpAppTime when it is shown
};

class LetterPanels : public QObject
{
    Q_OBJECT

public:
    enum class Letter { CompletedVisit, MissedAppointment };

    // The panels are made on page, at the place of the letters-and-note panel.
    LetterPanels(VisitSession &session, QWidget *page);

    // The report engine: the template filled and the report executed. True when the letter
    // reached the output (a cancelled output counts); false when it could not be made (the
    // reason has been told), and the panel then stays open. Unset, the engine's own runs.
    using Printer = std::function<bool(const LetterJob &job)>;
    void setPrinter(Printer printer) { m_printer = std::move(printer); }
    // Where the engine's PDF destination saves (unset: the file dialog asks).
    void setPdfFilePicker(std::function<QString(QWidget *parent)> picker)
    {
        m_pickPdf = std::move(picker);
    }
    void setDosing(std::function<LetterDosing()> dosing) { m_dosing = std::move(dosing); }
    void setSchedule(std::function<LetterSchedule()> schedule) { m_schedule = std::move(schedule); }
    // Whether the progress note's memo (memDCnote) is empty: only then may the letter's
    // instructions be included in the note.
    void setNoteMemoEmpty(std::function<bool()> empty) { m_noteMemoEmpty = std::move(empty); }

    // The record load's address lines (lblSadr1 .. lblCSZ), whole.
    void showAddress(const ContactDisplay &contact);

    // Shows one panel (the other hides) with the focus where the letter starts.
    void open(Letter letter);
    bool isOpen() const;

    // LetterInstructions: after a letter printed, one item, the whole memo text.
    QStringList letterInstructions() const { return m_letterInstructions; }
    // "Include in Note?" of either letter checked.
    bool instructionsIncludedInNote() const;

    QGroupBox *completedVisitPanel() const { return gbxCA; }
    QGroupBox *missedAppointmentPanel() const { return gbxMA; }

Q_SIGNALS:
    // The panel of the letter closed (printed or closed with "X"): the page's controls come
    // back and the letter's button takes the focus.
    void closed(cvn::LetterPanels::Letter letter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCompletedVisit(QWidget *page);
    void buildMissedAppointment(QWidget *page);
    bool memoEmpty() const;
    // ckbCAInclInst enabled while the note's memo is empty.
    void offerInclusionInNote();
    // btnCVL as "&OK" (width 75) or "&Preview/Print" (width 90); its right edge stays put.
    void setCvlCaption(bool print);
    void showLetterText(const QString &text);
    void rbMCClick();
    void rbNoMCClick();
    void optionToggled(QCheckBox *option, bool checked);
    void btnCVLClick();
    void composeInstructions();
    void printCompletedVisit();
    void btnCAClick();
    void memMAExit();
    void memMAReturn();
    void btnMAPreviewClick();
    void close(Letter letter);
    LetterValues commonValues() const;
    bool print(const LetterJob &job);

    VisitSession &m_session;
    Printer m_printer;
    std::function<QString(QWidget *parent)> m_pickPdf;
    std::function<LetterDosing()> m_dosing;
    std::function<LetterSchedule()> m_schedule;
    std::function<bool()> m_noteMemoEmpty;
    std::array<QString, 4> m_address;
    QString m_letterText1;
    QString m_letterText2;
    QStringList m_letterInstructions;
    bool m_settingOptions = false;

    QGroupBox *gbxCA = nullptr;
    QRadioButton *rbMC = nullptr;
    QRadioButton *rbNoMC = nullptr;
    QFrame *pnlMChange = nullptr;
    QCheckBox *ckbHold = nullptr;
    QLineEdit *edtHDays = nullptr;
    QCheckBox *ckbTake = nullptr;
    QLineEdit *edtTTabs = nullptr;
    QCheckBox *ckbWS = nullptr;
    QLabel *lblCL = nullptr;
    QPlainTextEdit *memCL = nullptr;
    QPushButton *btnCVL = nullptr;
    QCheckBox *ckbCAInclInst = nullptr;
    QPushButton *btnCA = nullptr;

    QGroupBox *gbxMA = nullptr;
    QDateEdit *dtpMA = nullptr;
    TQN508StaticText *lblNAppt = nullptr;
    QPlainTextEdit *memMA = nullptr;
    QCheckBox *ckbMAInclInst = nullptr;
    QPushButton *btnMAPreview = nullptr;
    QPushButton *btnMAClose = nullptr;
};

} // namespace cvn
