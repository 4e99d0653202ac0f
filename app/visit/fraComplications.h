// The "Complications" page of the visit: major and minor bleeds, a thrombotic event, the
// date and comment of the complication, and its two filings (alone, or with the visit).
// The rules (code, text, parameters) are in complications.h; this frame wires the boxes
// and buttons to them and keeps ComplicationCode in the session's run values.
#pragma once

#include "app/visit/complications.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraComplications : public QWidget
{
    Q_OBJECT

public:
    explicit TfraComplications(cvn::VisitSession &session, QWidget *parent = nullptr);

    // What the visit's completion files and the note quotes: the code, the date of the
    // complication and the complications text.
    cvn::ComplicationEntry entry() const;
    // A new patient has no chart on file to file the complications against alone.
    void markNewPatientFields();

Q_SIGNALS:
    // pcInfo shows the "Flow Sheet Entry Complete!" page.
    void entryCompleteRequested();
    // The complications were filed alone and the chart released: the run is over.
    void endProgramRequested();

private:
    void boxToggled(cvn::ComplicationBox box, bool checked);
    void ckbCCClick(bool checked);
    void btnFileCClick();
    void btnCComClick();
    void btnXCompClick();
    cvn::ComplicationSelection selection() const;
    QCheckBox *box(cvn::ComplicationBox which) const;
    int code() const;

    cvn::VisitSession &m_session;

    QList<QCheckBox *> m_majorBleeds; // ckbMCDeath .. ckbMCother
    QCheckBox *ckbMinorC = nullptr;
    QPlainTextEdit *memMinorC = nullptr;
    QCheckBox *ckbTT = nullptr;
    QDateEdit *dtpComp = nullptr;
    QCheckBox *ckbCC = nullptr;
    QGroupBox *gbxComments = nullptr;
    QPlainTextEdit *memMCother = nullptr;
    QPushButton *btnFileC = nullptr;
    QPushButton *btnCCom = nullptr;
    QPushButton *btnXComp = nullptr;
    QLabel *lblARTReminder = nullptr;
};
