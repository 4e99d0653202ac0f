// The group "Return for INR Draw" on the Exit page: the next draw date with its checks
// against weekends and no-draw days, the +14/+28 days buttons, the appointment time with
// its hour rule and the next-day callback. Owned and placed by TfraExit.
#pragma once

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace cvn {
class VisitSession;
struct HeadingInputs;
struct RunValues;
} // namespace cvn

class TfraReturnForInr : public QGroupBox
{
    Q_OBJECT

public:
    explicit TfraReturnForInr(cvn::VisitSession &session, QWidget *parent = nullptr);

    // Whether the Exit page shows the no-draw panel (the no-draw days count only then).
    void setNoDrawShown(std::function<bool()> shown) { m_noDrawShown = std::move(shown); }

    // The clinic chooses appointment times or not.
    void applySite(bool apptTimeEnabled);
    // The record load's next draw (today for a new patient) with its time; hidden for an
    // inactive patient.
    void showSchedule(const cvn::RunValues &values);
    void markNewPatientFields();
    // A discharge hides the group; taking it back shows it with the scheduled date again.
    void setDischarged(bool discharged);
    // The next draw, its appointment time as filed and the callback box.
    void fillHeading(cvn::HeadingInputs &in);
    // CheckDrawDate on the date shown (a weekend declined moves it to Monday); whether the
    // date may be used.
    bool CheckDrawDate();

    QWidget *lastInTabOrder() const;

    // What the visit completion reads: the next draw, its appointment time (null when the
    // time is not shown) and the callback box; and the date a temp save sets.
    QDate nextDrawDate() const;
    QTime apptTime() const;
    bool nextDayCallback() const;
    void setNextDrawDate(const QDate &date);
    // The focus to the next draw date (a letter needs one ahead).
    void focusNextDrawDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dtpNextAppExit();
    void quickDate(int days);
    void dtpAppTimeChange();
    void restoreScheduledDate();

    cvn::VisitSession &m_session;
    std::function<bool()> m_noDrawShown;
    bool m_checking = false;

    QDateEdit *dtpNextApp = nullptr;
    QPushButton *btnPlus14 = nullptr;
    QLabel *lblPlus14 = nullptr;
    QPushButton *btnPlus28 = nullptr;
    QLabel *lblPlus28 = nullptr;
    QTimeEdit *dtpAppTime = nullptr;
    QCheckBox *ckbPlusDay = nullptr;
};
