/*
 * Derives the starting values of a new visit from one flowsheet entry: its outside lab, and its
 * daily dosing with a pill strength. The two functions are independent. Dosing takes one of two
 * paths, recorded milligrams or a suggested tablet pattern, and fills only the fields of that
 * path.
 */
#include "app/record/newestentry.h"

#include "common/pieces.h"

#include <cmath>

namespace cvn {

namespace {

// A strength text as a number; nothing for an empty, zero or unreadable text.
float strengthOf(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    // toFloat also accepts the text "inf", hence the finite test. 0 is the mark for "not set" that
    // newestEntryDosing looks for.
    return ok && value > 0 && std::isfinite(value) ? value : 0.0f;
}

} // namespace

OutsideLabOfEntry outsideLabOf(const FlowHeader &entry)
{
    OutsideLabOfEntry lab;
    if (entry.location.isEmpty() && entry.phone.isEmpty() && entry.fax.isEmpty())
        return lab;
    lab.phone = entry.phone;
    lab.fax = entry.fax;
    const QString &location = entry.location;
    // For the clinic's own facility phone and fax are still handed on, but the page stays hidden,
    // as it does when only a phone or fax is recorded.
    if (location != u"PQNMC" && location != u"QNMC") {
        lab.location = location;
        lab.showOutsideLabPage = !location.isEmpty();
    }
    return lab;
}

NewestEntryDosing newestEntryDosing(const FlowHeader &entry, float defaultPillStrength)
{
    NewestEntryDosing d;
    const QString &daily = entry.dailyMg;
    const QString &strength = entry.pillStrength;
    const float recorded = strengthOf(strength);
    if (!daily.isEmpty()) {
        d.fromDailyMg = true;
        // Seven values come out even when the entry holds fewer, as a missing piece reads as
        // empty: "5|5|7.5" gives 5, 5, 7.5 and four times "0", in total 17.5.
        for (int day = 1; day <= 7; ++day) {
            QString mg = Piece(daily, u'|', day).trimmed();
            // A value that sorts before "0" as text (empty, or a minus sign) is 0.
            if (mg < QStringLiteral("0"))
                mg = QStringLiteral("0");
            d.dailyMg.append(mg);
            d.totalMg += mg.toDouble();
        }
        d.pillStrength = recorded > 0 ? recorded : defaultPillStrength;
        return d;
    }
    d.dailyTablets = QStringList(7, QStringLiteral("1"));
    d.totalTablets = 7;
    // Set on this path only; with daily milligrams recordedPillStrength stays 0 even if the entry
    // has a strength.
    d.recordedPillStrength = recorded;
    d.pillStrength = recorded > 0 ? recorded : defaultPillStrength;
    d.suggested = true;
    return d;
}

} // namespace cvn
