// The weekly dosing area of the new flow sheet entry: the pill strength, the tablets and
// milligrams of each weekday with their weekly totals, and the buttons that change the
// schedule for this visit. The numbers behind the edits (cvn::DosingSchedule) are the
// schedule; the edits show them and report what is typed (app/visit/dosing.h).
#pragma once

#include "app/notes/notetext.h"
#include "app/visit/dosing.h"
#include "app/visit/visitdisplay.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraDosing : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDosing(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The record load's part: the last visit's schedule (or the suggested one).
    void showDosing(const cvn::DosingDisplay &dosing);
    // A new patient: the pill strength marked as a field to fill, no weekly total recorded.
    void markNewPatientFields();
    // "Takes AM meds" beside the schedule, as the preferences say.
    void showMorningMeds(bool shown);
    // The weekly milligram total as the entry panel copies it.
    QString weeklyMilligramsText() const;
    // The strength in force (PillStrength) was set from outside (a new patient's clinic
    // change): cboPS shows it and the tablets follow, the milligrams stay.
    void showPillStrengthInForce();
    // With a screen reader the weekly totals are tab stops at the end of the grid's order.
    void setTotalsTabStops(bool stops);

    // The schedule as the edits read, for the progress note (its dosing block).
    cvn::NoteDosing noteDosing() const;
    // What the visit files: the strength, the weekly total (or "---") and the daily mg.
    cvn::FiledDosing filedDosing() const;
    const cvn::DosingSchedule &schedule() const { return m_schedule; }
    // A change of the schedule waits for OK or Cancel (btnDD reads "&OK").
    bool changePending() const;

Q_SIGNALS:
    // The weekly milligram total changed.
    void weeklyTotalChanged(const QString &text);
    // The day edits opened for a new schedule (btnDD reads "&OK") or closed again.
    void editingChanged(bool editing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Tablets, Milligrams };

    void btnDDClick();
    void btnCanDoseClick();
    void cboPSExit();
    void setEditing(bool editing);

    // An edit's text changed (typed or written): the normalisation, then the warning.
    void dayTextChanged(Kind kind, int day);
    // After a key (or a paste): the day's value as typed, and the other view of that day.
    void recomputeDay(Kind kind, int day);
    void leftDayEdit(Kind kind);
    void showDay(Kind kind, int day);
    void showSchedule();
    void showTotals();
    void showStrength(float strength);
    QLineEdit *edit(Kind kind, int day) const;

    cvn::VisitSession &m_session;
    cvn::DosingSchedule m_schedule;
    bool m_normalising = false;

    QComboBox *cboPS = nullptr;
    QLabel *lblPillStrength = nullptr;
    QCheckBox *ckbTWD = nullptr;
    QLabel *lblAM = nullptr;
    QGroupBox *gbxDailyDosing = nullptr;
    QList<QLineEdit *> m_tabletEdits; // edtCTSun .. edtCTSat
    QList<QLineEdit *> m_mgEdits; // edtCMSun .. edtCMSat
    QLineEdit *edtTotT = nullptr;
    QLineEdit *edtTotM = nullptr;
    QPushButton *btnDD = nullptr;
    QPushButton *btnCanDose = nullptr;
};
