// What the record load takes from the newest flowsheet entry (the last one returned): the
// outside lab and the daily dosing and pill strength of the visit that starts now. The
// recent INRs sent with "QXKT1 OUTINR" come from the flowsheet's reader (recentInrs).
#pragma once

#include "app/flowsheet/flowsheetdata.h"

#include <QString>
#include <QStringList>

namespace cvn {

// The outside lab of the newest entry. The clinic's own facility ("QNMC", "PQNMC") is no
// outside lab: the location is then empty.
struct OutsideLabOfEntry
{
    QString location;
    QString phone;
    QString fax;
    bool showOutsideLabPage = false;
};
OutsideLabOfEntry outsideLabOf(const FlowHeader &entry);

// The dosing the newest entry hands to the new visit.
struct NewestEntryDosing
{
    bool fromDailyMg = false; // the entry held the daily milligrams
    QStringList dailyMg; // Sunday to Saturday, "0" for an empty or negative value
    double totalMg = 0;
    QStringList dailyTablets; // "1" each when there is no daily pattern
    int totalTablets = 0;
    float pillStrength = 0;
    float recordedPillStrength = 0;
    bool suggested = false; // "Suggested Daily Dosing"
};
// A strength of "0" counts as not set with or without a daily pattern: a zero strength
// would make every milligram figure 0 and a tablets-from-milligrams division by zero.
NewestEntryDosing newestEntryDosing(const FlowHeader &entry, float defaultPillStrength);

} // namespace cvn
