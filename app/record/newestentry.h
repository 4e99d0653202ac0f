// What the record load takes from the flowsheet's entries (their header lines, oldest
// first): the recent INRs sent with "QXKT1 OUTINR", and from the newest entry the outside
// lab, the daily dosing and the pill strength of the visit that starts now.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace cvn {

// "^" and, for each entry with an INR dated less than six months (whole periods of 30.4375
// days, either direction) from now, "^" + the INR + "^" + its date text.
QString recentInrsFor(const QStringList &entryHeaders, const QDateTime &now);

// The outside lab of the newest entry (its piece 4: location | phone | fax). The clinic's own
// facility ("QNMC", "PQNMC") is no outside lab: the location is then empty.
struct OutsideLabOfEntry
{
    QString location;
    QString phone;
    QString fax;
    bool showOutsideLabPage = false;
};
OutsideLabOfEntry outsideLabOf(const QString &entryHeader);

// The dosing the newest entry hands to the new visit.
struct NewestEntryDosing
{
    bool fromDailyMg = false; // piece 7 held the daily milligrams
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
NewestEntryDosing newestEntryDosing(const QString &entryHeader, float defaultPillStrength);

} // namespace cvn
