/*
 * Keeps the next draw date usable and hands it on. Whether it comes from the user or a day button,
 * CheckDrawDate runs it through cvn::checkDrawDate and writes the resulting date back to the
 * picker. The session's run values are shared state: the check refreshes the no-draw days there,
 * and the time edit stores its text and last accepted time there. m_checking stops focus changes
 * during a check from starting a second one. fillHeading and the getters then read the date, time
 * and callback from the widgets.
 */
#include "app/visit/fraReturnForInr.h"

#include "app/record/heading.h"
#include "app/record/pagewidgets.h"
#include "app/shell/runvalues.h"
#include "app/shell/visitsession.h"
#include "app/visit/drawdate.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

using cvn::named;
using cvn::setHint;

// Leaves the time edit hidden and disabled, so apptTime() is null until applySite shows it.
// timeChanged is connected after the edit has its start value of 08:00, so building the group does
// not touch the run values.
TfraReturnForInr::TfraReturnForInr(cvn::VisitSession &session, QWidget *parent)
    : QGroupBox(QStringLiteral("Return for INR Draw"), parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("gbxReturnForINR"));
    new TQN508AccessibilityManager(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setVerticalSpacing(3);
    dtpNextApp = named(new QDateEdit(cvn::today(), this), "dtpNextApp");
    dtpNextApp->setCalendarPopup(true);
    setHint(dtpNextApp, QStringLiteral("Enter next appointment date"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(dtpNextApp,
                                                            QStringLiteral("Return for INR Draw"));
    // Brings the picker's FocusOut to eventFilter; without it a typed date would not be checked
    // when the user leaves.
    dtpNextApp->installEventFilter(this);
    dtpAppTime = named(new QTimeEdit(QTime(8, 0), this), "dtpAppTime");
    dtpAppTime->setDisplayFormat(QStringLiteral("HH:mm "));
    TQN508AccessibilityManager::of(this)->setAccessibleText(dtpAppTime,
                                                            QStringLiteral("Appointment time"));
    dtpAppTime->setEnabled(false);
    dtpAppTime->hide();
    grid->addWidget(dtpNextApp, 0, 0, 1, 2);
    grid->addWidget(dtpAppTime, 0, 2, 1, 2);

    // Takes the member pointers by reference so that the call fills them. The label goes one
    // column right of its button: column 0 uses 0 and 1, column 2 uses 2 and 3.
    const auto quick = [&](QPushButton *&b, QLabel *&label, const char *name, const char *labelName,
                           const QString &caption, int column) {
        b = named(new QPushButton(this), name);
        b->setFixedSize(22, 22);
        label = named(new QLabel(caption, this), labelName);
        cvn::nameBy(label, b);
        grid->addWidget(b, 1, column);
        grid->addWidget(label, 1, column + 1);
    };
    quick(btnPlus14, lblPlus14, "btnPlus14", "lblPlus14", QStringLiteral("+ &14 days"), 0);
    quick(btnPlus28, lblPlus28, "btnPlus28", "lblPlus28", QStringLiteral("+ &28 days"), 2);
    ckbPlusDay = named(new QCheckBox(QStringLiteral("next day callback"), this), "ckbPlusDay");
    setHint(ckbPlusDay,
            QStringLiteral("Patient will be on the team list for the day following "
                           "the draw date."));
    grid->addWidget(ckbPlusDay, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);

    setTabOrder(dtpNextApp, btnPlus14);
    setTabOrder(btnPlus14, btnPlus28);
    setTabOrder(btnPlus28, dtpAppTime);
    setTabOrder(dtpAppTime, ckbPlusDay);

    connect(btnPlus14, &QPushButton::clicked, this, [this]() { quickDate(14); });
    connect(btnPlus28, &QPushButton::clicked, this, [this]() { quickDate(28); });
    connect(dtpAppTime, &QTimeEdit::timeChanged, this, &TfraReturnForInr::dtpAppTimeChange);
}

QWidget *TfraReturnForInr::lastInTabOrder() const
{
    return ckbPlusDay;
}

void TfraReturnForInr::applySite(bool apptTimeEnabled)
{
    dtpAppTime->setVisible(apptTimeEnabled);
    dtpAppTime->setEnabled(apptTimeEnabled);
    // 220 is the least width: with the time edit shown, a size hint of 260 gives 260 and one of
    // 200 still gives 220.
    resize(apptTimeEnabled ? std::max(220, sizeHint().width()) : 220, height());
}

void TfraReturnForInr::showSchedule(const cvn::RunValues &values)
{
    if (values.IsNewPatient) {
        // The server's today, as the clinic counts days.
        const QDate serverToday = cvn::readShortDate(values.ServerToday);
        dtpNextApp->setDate(serverToday.isValid() ? serverToday : cvn::today());
    } else if (values.NextDrawDateTime.isValid())
        dtpNextApp->setDate(values.NextDrawDateTime.date());
    // Midnight counts as a date without a time, so a draw at 00:00 leaves the edit as it was. A
    // time that changes the edit also passes through dtpAppTimeChange and its hour rule.
    if (values.NextDrawDateTime.isValid() && values.NextDrawDateTime.time() != QTime(0, 0))
        dtpAppTime->setTime(values.NextDrawDateTime.time());
    setVisible(values.ComplexityLevel != 2);
}

void TfraReturnForInr::markNewPatientFields()
{
    cvn::markRequired(dtpNextApp);
    // The test keeps a second call from adding a second star.
    if (!title().contains(u'*'))
        setTitle(QStringLiteral("* ") + title());
}

// Taking a discharge back drops a date picked before it, because the scheduled date is put in
// again.
void TfraReturnForInr::setDischarged(bool discharged)
{
    setVisible(!discharged);
    dtpNextApp->setVisible(!discharged);
    if (!discharged)
        restoreScheduledDate();
}

void TfraReturnForInr::restoreScheduledDate()
{
    const QDateTime scheduled = m_session.values().NextDrawDateTime;
    dtpNextApp->setDate(scheduled.isValid() ? scheduled.date() : cvn::today());
}

// The check's date is written back even when it is not usable, so a caller that refuses it must
// set another, as dtpNextAppExit does. Without an m_noDrawShown callback the panel counts as not
// shown and the stored no-draw days stay as they are.
bool TfraReturnForInr::CheckDrawDate()
{
    cvn::RunValues &values = m_session.values();
    const bool shown = m_noDrawShown && m_noDrawShown();
    // The day boxes of the preferences as they stand.
    if (shown)
        values.NoDrawDays = values.NoDrawBoxDays;
    const cvn::DrawDateCheck check =
        cvn::checkDrawDate(dtpNextApp->date(), shown, values.NoDrawDays,
                           [this](const cvn::AppMessage &m) { return m_session.showMessage(m); });
    dtpNextApp->setDate(check.date);
    return check.usable;
}

bool TfraReturnForInr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dtpNextApp && event->type() == QEvent::FocusOut) {
        // The calendar popup and the boxes the check shows take the focus too: only the
        // user's leaving counts.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            dtpNextAppExit();
    }
    return QGroupBox::eventFilter(watched, event);
}

void TfraReturnForInr::dtpNextAppExit()
{
    // A check already under way, or a session that is not running, leaves the date alone.
    if (m_checking || !m_session.running())
        return;
    m_checking = true;
    const bool usable = CheckDrawDate();
    m_checking = false;
    if (usable)
        return;
    // The check may have moved the date, so the scheduled one replaces whatever it left in the
    // picker.
    restoreScheduledDate();
    // Back to the picker once the focus has settled where the user sent it.
    QTimer::singleShot(0, dtpNextApp, [this]() { dtpNextApp->setFocus(Qt::OtherFocusReason); });
    dtpNextApp->update();
}

void TfraReturnForInr::quickDate(int days)
{
    const QDate today = cvn::today();
    const QDate inrDate = cvn::readShortDate(m_session.visitInrDate());
    dtpNextApp->setDate(cvn::quickDrawDate(inrDate, today, days));
    // The answer only informs: the date stays (moved to Monday when a weekend was declined).
    m_checking = true;
    // m_checking covers both the message boxes and the focus move. Otherwise a FocusOut of the
    // picker could run dtpNextAppExit, which may put the scheduled date back over the one just
    // set.
    CheckDrawDate();
    dtpNextApp->setFocus(Qt::OtherFocusReason);
    m_checking = false;
}

void TfraReturnForInr::dtpAppTimeChange()
{
    cvn::RunValues &values = m_session.values();
    const QTime time = dtpAppTime->time();
    // Also ends the nested call when a refused hour is set back below: setTime emits timeChanged
    // again, now with the last accepted time.
    if (time == values.LastAcceptedApptTime)
        return;
    if (!cvn::apptHourAccepted(time)) {
        dtpAppTime->setTime(values.LastAcceptedApptTime);
        return;
    }
    values.ApptTimeText = cvn::workstationLocale().toString(time, QStringLiteral("HH:mm"));
    values.LastAcceptedApptTime = time;
}

void TfraReturnForInr::fillHeading(cvn::HeadingInputs &in)
{
    cvn::RunValues &values = m_session.values();
    // isHidden() tells whether the edit itself was hidden, while isVisible() would also be false
    // when only the page is not on screen. With the edit hidden, the ApptTimeText already stored
    // goes into the heading.
    if (!dtpAppTime->isHidden())
        values.ApptTimeText = cvn::apptTimeOfLongTime(cvn::longTimeText(dtpAppTime->time()));
    in.nextDrawDate = dtpNextApp->date();
    in.apptTimeText = values.ApptTimeText;
    in.nextDayCallback = ckbPlusDay->isChecked();
}

QDate TfraReturnForInr::nextDrawDate() const
{
    return dtpNextApp->date();
}

QTime TfraReturnForInr::apptTime() const
{
    return dtpAppTime->isHidden() ? QTime() : dtpAppTime->time();
}

bool TfraReturnForInr::nextDayCallback() const
{
    return ckbPlusDay->isChecked();
}

void TfraReturnForInr::setNextDrawDate(const QDate &date)
{
    dtpNextApp->setDate(date);
}

void TfraReturnForInr::focusNextDrawDate()
{
    dtpNextApp->setFocus(Qt::OtherFocusReason);
}
