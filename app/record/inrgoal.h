// The INR goal range box (cbxINRGoal) and its "Set Other Goal Range" group (gbxINRset).
#pragma once

#include "app/shell/appmessage.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// "1.5-2.5", "2.0-3.0", "2.5-3.5", "Other".
QStringList goalRangeItems();
constexpr int OtherGoalIndex = 3;

// Keys that cbxINRGoal takes: backspace, Enter, "-", digits, "O", "o" and the decimal
// separator. edtMin and edtMax take backspace, digits and the decimal separator only, and
// the separator only once: textWithoutKey is the box's text with the typed key's target
// (the selection) taken out. Navigation keys (Tab, Enter in the bounds) are not typing and
// are never asked about.
bool goalKeyAccepted(QChar key, QChar decimalSeparator);
bool goalBoundKeyAccepted(QChar key, QChar decimalSeparator, const QString &textWithoutKey = {});

// A goal range as the box may hold it: two numbers low-high, joined by "-".
bool isGoalRangeText(const QString &text, QChar decimalSeparator);

// "INR  (Goal: " + goal + ")".
QString chartTitleForGoal(const QString &goal);

// btnNGOK: the goal text min-max (the two swapped when the minimum is the greater, and the
// boxes then show them swapped too), or the message "Please complete all fields" when a
// bound is missing or is no number.
struct OtherGoalResult
{
    std::optional<AppMessage> message;
    QString goalText;
    QString minimumText;
    QString maximumText;
};
OtherGoalResult applyOtherGoalRange(const QString &minimum, const QString &maximum,
                                    QChar decimalSeparator);

// The check on leaving cbxINRGoal; nothing when the goal may stand. A typed text that is
// neither empty, "Other" nor a range low-high does not stand either.
std::optional<AppMessage> checkGoalOnLeave(bool isNewPatient, const QString &goalText,
                                           bool otherRangeVisible, QChar decimalSeparator = u'.');

} // namespace cvn
