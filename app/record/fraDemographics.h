// The "Demographics" page: the INR chart (pnlChart holds it), the last hematocrit, percent in
// goal and show rate (filled with the record load), the reminder button with its panel, and
// the instructions shown for a new patient (pnlNewPt).
#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TQN508StaticText;

namespace cvn {
struct HeadingInputs;
class InrChartPanel;
class VisitSession;
} // namespace cvn

class TfraDemographics : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDemographics(cvn::VisitSession &session, QWidget *parent = nullptr);

    // A new patient: the instructions for the first visit in place of the chart, the
    // statistics and the reminder button (ToggleDemVisible); "X" brings them back.
    void presentNewPatient();

    // The INR chart with percent in goal and show rate (the record load offers its points).
    cvn::InrChartPanel &chartPanel() { return *m_chart; }

    // The record load's part. The last HCT becomes the session's working copy (an outside
    // lab may replace it later; the page follows).
    void showLastHct(const QString &value, const QString &date, bool hemoglobin);
    // A stored reminder: its date and text; the button then reads "View &Reminder".
    void showReminder(const QDate &date, const QStringList &lines);
    // The reminder's text and date, for the heading.
    void fillHeading(cvn::HeadingInputs &in) const;

Q_SIGNALS:
    // A mouse press on the page (the main window leaves stay-on-top).
    void pressed();
    // A reminder was stored with "QXKT2 REMIND" and the user chose to exit: the main window
    // closes.
    void exitRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildChartAndFigures();
    void buildReminder();
    void buildNewPatientPanel();
    void ToggleDemVisible(bool shown);
    void btnCloseInstrClick();
    void btnRemindClick();
    void btnRemOKClick();
    void btnRemClearClick();
    void btnRemCanClick();
    // Hides the reminder panel and gives the focus back to the button.
    void closeReminderPanel();
    void focusMoved(QWidget *old, QWidget *now);

    cvn::VisitSession &m_session;
    QFrame *pnlChart = nullptr;
    cvn::InrChartPanel *m_chart = nullptr;

    QGroupBox *gbxLastHCT = nullptr;
    TQN508StaticText *lblHCT = nullptr;
    TQN508StaticText *lblHCTdate = nullptr;

    QPushButton *btnRemind = nullptr;
    QFrame *pnlRemind = nullptr;
    QDateEdit *dtpRemind = nullptr;
    QPlainTextEdit *memRemind = nullptr;
    QPushButton *btnRemClear = nullptr;
    QPushButton *btnRemOK = nullptr;
    QPushButton *btnRemCan = nullptr;
    // What the panel showed when it opened: Cancel puts it back.
    QString m_openedText;
    QDate m_openedDate;
    // The last control of this window that had the focus (the panel is "entered" when the
    // focus comes from one outside it).
    QPointer<QWidget> m_lastFocus;

    QFrame *pnlNewPt = nullptr;
    QPlainTextEdit *memNewPtInst = nullptr;
    QPushButton *btnCloseInstr = nullptr;
};
