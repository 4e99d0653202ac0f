// Lab orders of a completed visit ("QXKT ORDER"): a local INR draw or blood count for the
// next draw date, placed under the user or under the provider chosen in the cosigner
// dialog. Widget-free over the session's guarded call.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace cvn {

class VisitSession;

struct LabOrder
{
    QString patientId;
    QString providerId; // the ordering provider
    QString test; // "INR" or "CBC"
    QString EncounterLocation;
    QString orderItem; // INROrderItem or CBCOrderItem
    QDate drawDate; // dtpNextApp
    QTime apptTime; // dtpAppTime when it is shown; null otherwise
};

// The five literals: patient, provider, location, order item, draw date in the short
// format followed by "@HH:mm" when the appointment time is shown. The time is sent on the
// 24-hour clock: the hours and minutes of a 12-hour time text alone would lose AM/PM.
QStringList labOrderParameters(const LabOrder &order);

enum class LabOrderResult {
    Placed,
    Refused, // the server's reason was shown ("Order Failed!")
    Failed, // the call failed; the guard has shown why
};

// PlaceLabOrder: one order. A refusal (piece 1 "0") shows piece 2 under "Order Failed!"
// (error box, OK and Cancel); the completion goes on either way.
LabOrderResult PlaceLabOrder(VisitSession &session, const LabOrder &order);

} // namespace cvn
