/*
 * Turns a lab order into the parameters of one remote call, sends it through the session's guard
 * and sorts the outcome into placed, refused or failed.
 */
#include "app/visit/laborders.h"

#include "app/shell/visitsession.h"
#include "common/workstation.h"

namespace cvn {

QStringList labOrderParameters(const LabOrder &order)
{
    QString when = shortDateText(order.drawDate);
    if (order.apptTime.isValid())
        when += u'@' + order.apptTime.toString(QStringLiteral("HH:mm"));
    return {order.patientId, order.providerId, order.EncounterLocation, order.orderItem, when};
}

LabOrderResult PlaceLabOrder(VisitSession &session, const LabOrder &order)
{
    const std::optional<QStringList> answer =
        session.guardedCall(QStringLiteral("QXKT ORDER"), labOrderParameters(order));
    if (!answer)
        return LabOrderResult::Failed;
    // value(0) gives an empty string for an empty list, so only a first piece of exactly "0" is a
    // refusal: "0^No location" shows "No location".
    const QString first = answer->value(0);
    if (first.section(u'^', 0, 0) == u"0") {
        session.showMessage({first.section(u'^', 1, 1), QStringLiteral("Order Failed!"),
                             MB_OKCANCEL | MB_ICONERROR});
        return LabOrderResult::Refused;
    }
    return LabOrderResult::Placed;
}

} // namespace cvn
