#include "app/record/newestentry.h"

#include "common/pieces.h"
#include "common/workstation.h"

#include <cmath>

namespace cvn {

namespace {

constexpr double kMonthDays = 30.4375;

// A strength text as a number; nothing for an empty, zero or unreadable text.
float strengthOf(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok && value > 0 && std::isfinite(value) ? value : 0.0f;
}

} // namespace

QString recentInrsFor(const QStringList &entryHeaders, const QDateTime &now)
{
    QString recent = QStringLiteral("^");
    for (const QString &header : entryHeaders) {
        const QString inr = Piece(header, 3);
        if (inr.isEmpty())
            continue;
        const QString dateText = Piece(Piece(header, 1), u'|', 2);
        const QDate date = readShortDate(dateText);
        if (!date.isValid())
            continue;
        const double days =
            std::abs(static_cast<double>(QDateTime(date, QTime(0, 0)).msecsTo(now))) / 86400000.0;
        if (std::floor(days / kMonthDays) < 6)
            recent += u'^' + inr + u'^' + dateText;
    }
    return recent;
}

OutsideLabOfEntry outsideLabOf(const QString &entryHeader)
{
    const QString where = Piece(entryHeader, 4);
    OutsideLabOfEntry lab;
    if (where.isEmpty())
        return lab;
    lab.phone = Piece(where, u'|', 2);
    lab.fax = Piece(where, u'|', 3);
    const QString location = Piece(where, u'|', 1);
    if (location != u"PQNMC" && location != u"QNMC") {
        lab.location = location;
        lab.showOutsideLabPage = !location.isEmpty();
    }
    return lab;
}

NewestEntryDosing newestEntryDosing(const QString &entryHeader, float defaultPillStrength)
{
    NewestEntryDosing d;
    const QString daily = Piece(entryHeader, 7);
    const QString strength = Piece(entryHeader, 5);
    const float recorded = strengthOf(strength);
    if (!daily.isEmpty()) {
        d.fromDailyMg = true;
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
    d.recordedPillStrength = recorded;
    d.pillStrength = recorded > 0 ? recorded : defaultPillStrength;
    d.suggested = true;
    return d;
}

} // namespace cvn
