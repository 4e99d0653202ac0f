// The record load of start-up, widget-free over the session's procedure call: hematocrit,
// INR history, address and phones; the anticoagulation record (after the lock check of
// start-up); the flowsheet; outside INRs, percent in goal and show rate. Each step returns
// what it read for the frames to show, writes the run values it derives into the session,
// and tells the user through the session where the record says to (a connection error
// during the INR history or the outside INRs lets the load go on; an incomplete record is
// said once).
#pragma once

#include "app/record/recorddata.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

class VisitSession;

// The next draw's date and time from its date-time text (a short date, optionally followed
// by a time after a blank or "@"); null when there is none or it cannot be read.
QDateTime readDateTimeText(const QString &text);

// Steps 1 to 4.
struct RecordHead
{
    HematocritLine hematocrit;
    InrHistory inr;
    bool inrHistoryRead = false; // false: the connection failed, the user was told
    ContactRecord contact;
};

// Steps 7 to 9.
struct RecordTail
{
    OutsideInrs outside;
    bool outsideRead = false;
    QStringList percentInGoal; // "QXKT1 PCGOAL" with mode "1"
    QStringList showRate; // "QXKT2 SHOWRATE"
};

class RecordLoad
{
public:
    explicit RecordLoad(VisitSession &session);

    RecordHead loadHead();
    // Step 5.1 on the lines start-up read (and checked for the chart lock): the record, with
    // the run values it carries written into the session. Incomplete lines are said once.
    AnticoagRecord applyAnticoagData(const QStringList &lines);
    // Step 5.4: the flowsheet's lines ("QXKT1 FLOWTT").
    QStringList loadFlowsheet();
    // Steps 7 to 9. recentInrs is the "^"-list of step 5.4 ("^" when there is none).
    RecordTail loadTail(const QString &recentInrs);

private:
    VisitSession &m_session;
};

} // namespace cvn
