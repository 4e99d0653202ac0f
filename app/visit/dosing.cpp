/*
 * Computes the weekly dosing in tablets and milligrams and converts between its numbers and their
 * texts. Arithmetic goes through the shortest decimal text of each float and is rounded to single
 * precision once at the end, so binary noise does not build up. Conversions, sums and edit texts
 * all rest on shortestText(), while totals are rounded on decimal digits by roundedDecimal().
 * Screen texts take their separators from a locale; filed ones use "." and no grouping.
 */
#include "app/visit/dosing.h"

#include "common/pieces.h"

#include <charconv>
#include <cmath>

namespace cvn {

namespace {

// Infinity and NaN become 0, so a failed calculation does not spread through the schedule.
float single(double value)
{
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

// The decimal a single value stands for: the number its shortest text says.
double decimalOf(float value)
{
    return shortestText(value).toDouble();
}

// Without a positive strength the result is 0, which avoids a division by zero. 7.5 mg at 5 mg a
// tablet is 1.5 tablets.
float tabletsOf(float mg, float strength)
{
    return strength > 0 ? single(decimalOf(mg) / decimalOf(strength)) : 0.0f;
}

float mgOf(float tablets, float strength)
{
    return single(decimalOf(tablets) * decimalOf(strength));
}

// The sum is kept in double and rounded once at the end; adding floats directly would round after
// every day.
template<typename Values>
float sumOf(const Values &values)
{
    double sum = 0;
    for (float v : values)
        sum += decimalOf(v);
    return single(sum);
}

// Digits with at most one separator, nothing else.
bool isDoseText(const QString &text, const QString &separator)
{
    const int at = text.indexOf(separator);
    for (int i = 0; i < text.size(); ++i) {
        // The separator is a string and may be longer than one character, so its whole span is
        // skipped.
        if (at >= 0 && i >= at && i < at + separator.size())
            continue;
        // isDigit() also accepts the digits of other scripts; the second test leaves only 0 to 9.
        if (!text.at(i).isDigit() || text.at(i).unicode() > u'9')
            return false;
    }
    return at < 0 || text.indexOf(separator, at + separator.size()) < 0;
}

// A plain decimal text ("123.4567", no sign) rounded half away from zero to the given number
// of decimals (negative: to tens, hundreds ...), with exactly max(decimals, 0) fraction digits.
QString roundedDecimal(const QString &plain, int decimals)
{
    const int dot = plain.indexOf(u'.');
    QString integer = dot < 0 ? plain : plain.left(dot);
    const QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString digits = integer + fraction;
    int point = integer.size();
    const int keep = point + decimals;
    bool up = false;
    // The rounding place lies left of the first digit's neighbour, so nothing remains and the
    // result ends as "0".
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        up = digits.at(keep) >= u'5';
        digits.truncate(keep);
    } else {
        // Too few digits are padded: "2.5" to 2 decimals becomes "2.50".
        digits += QString(keep - digits.size(), u'0');
    }
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9')
            digits[i--] = u'0';
        // The carry ran past the first digit, or no digit was kept. "9.996" to 2 decimals goes
        // from "999" to "1000" with the point moved to 2, giving "10.00"; "7" to tens gives "10".
        if (i < 0) {
            digits.prepend(u'1');
            ++point;
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
        }
    }
    QString intPart;
    QString fracPart;
    if (decimals >= 0) {
        intPart = digits.left(point);
        fracPart = digits.mid(point);
    } else {
        // Zeros stand in for the places rounded away: "1234567" to tens keeps "123457" and becomes
        // "1234570".
        intPart = digits + QString(-decimals, u'0');
    }
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    return fracPart.isEmpty() ? intPart : intPart + u'.' + fracPart;
}

QString formatTotal(float total, const QString &decimalPoint, const QString &groupSeparator)
{
    const QString plain = shortestText(total);
    const int dot = plain.indexOf(u'.');
    const QString integer = dot < 0 ? plain : plain.left(dot);
    // A lone leading 0 is not a significant digit.
    const int integerDigits = integer == u"0" ? 0 : static_cast<int>(integer.size());
    // This turns negative above six integer digits, and roundedDecimal() then rounds to tens or
    // higher.
    const int decimals = std::min(TotalDecimals(total), 6 - integerDigits);
    const QString rounded = roundedDecimal(plain, decimals);
    const int roundedDot = rounded.indexOf(u'.');
    QString intPart = roundedDot < 0 ? rounded : rounded.left(roundedDot);
    // Runs from the right, so an inserted separator does not shift the positions still to come.
    for (int at = static_cast<int>(intPart.size()) - 3; at > 0; at -= 3)
        intPart.insert(at, groupSeparator);
    return roundedDot < 0 ? intPart : intPart + decimalPoint + rounded.mid(roundedDot + 1);
}

} // namespace

float SumTablets(const DosingSchedule &schedule)
{
    return sumOf(schedule.tablets);
}

float SumMg(const DosingSchedule &schedule)
{
    return sumOf(schedule.mg);
}

void TabletsFromMg(DosingSchedule &schedule)
{
    for (int day = 0; day < kDosingDays; ++day)
        schedule.tablets[day] = tabletsOf(schedule.mg[day], schedule.strength);
}

void MgFromTablets(DosingSchedule &schedule)
{
    for (int day = 0; day < kDosingDays; ++day)
        schedule.mg[day] = mgOf(schedule.tablets[day], schedule.strength);
}

// A day outside 0 to 6 is ignored.
void setDayTablets(DosingSchedule &schedule, int day, float tablets)
{
    if (day < 0 || day >= kDosingDays)
        return;
    schedule.tablets[day] = tablets;
    schedule.mg[day] = mgOf(tablets, schedule.strength);
}

void setDayMg(DosingSchedule &schedule, int day, float mg)
{
    if (day < 0 || day >= kDosingDays)
        return;
    schedule.mg[day] = mg;
    schedule.tablets[day] = tabletsOf(mg, schedule.strength);
}

DosingSchedule scheduleFromDailyMg(const QString &dailyMg, float strength)
{
    DosingSchedule s;
    s.strength = strength;
    for (int day = 0; day < kDosingDays; ++day) {
        // Piece() is asked for positions from 1, while days count from 0.
        const QString piece = Piece(dailyMg, u'|', day + 1).trimmed();
        bool ok = false;
        const double value = piece.toDouble(&ok);
        // A piece that sorts before "0" as text (empty, a minus sign) is 0.
        s.mg[day] = piece < QStringLiteral("0") || !ok ? 0.0f : single(value);
    }
    // The milligrams are the record, so the tablets follow from them: "5|2.5" at 5 mg starts with
    // 1 and 0.5 tablets.
    TabletsFromMg(s);
    return s;
}

DosingSchedule suggestedSchedule(float strength)
{
    DosingSchedule s;
    s.strength = strength;
    s.tablets.fill(1.0f);
    MgFromTablets(s);
    return s;
}

QString shortestText(float value)
{
    // Negative zero also compares equal to 0, so "-0" is not written.
    if (!std::isfinite(value) || value == 0.0f)
        return QStringLiteral("0");
    // Fixed notation of a float needs fewer than 50 characters, even for the largest and smallest
    // values.
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer));
}

QString doseText(float value, const QLocale &locale)
{
    QString text = shortestText(value);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

float doseValue(const QString &text, const QLocale &locale)
{
    const QString separator = locale.decimalPoint();
    if (!isDoseText(text, separator))
        return 0.0f;
    QString plain = text;
    plain.replace(separator, QStringLiteral("."));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? single(value) : 0.0f;
}

NormalisedText normaliseDoseText(const QString &text, const QLocale &locale)
{
    // Selecting the "0" lets the next typed digit replace it.
    if (text.isEmpty())
        return {QStringLiteral("0"), NormalisedText::Caret::SelectAll};
    const QString separator = locale.decimalPoint();
    const QString fraction = fractionOf(text, locale);
    if (fraction.size() < 2 || !isDoseText(text, separator))
        return {text, NormalisedText::Caret::End};
    // Two decimals only where they say the same number; a longer fraction stays as typed or
    // computed rather than become a different dose.
    for (int i = 2; i < fraction.size(); ++i) {
        if (fraction.at(i) != u'0')
            return {text, NormalisedText::Caret::End};
    }
    // Leading zeros go but one digit stays: "007.50" becomes "7.50" and ".50" becomes "0.50".
    QString integer = text.left(text.indexOf(separator));
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    return {integer + separator + fraction.left(2), NormalisedText::Caret::End};
}

QString fractionOf(const QString &text, const QLocale &locale)
{
    const QString separator = locale.decimalPoint();
    const int at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

// Takes the digits after the separator, so "5" and "50" both mean one half and pass, while "25"
// and "05" warn. Comparing with 0.5 is exact, as a float holds it without rounding.
bool fractionWarns(const QString &fraction)
{
    if (fraction.isEmpty())
        return false;
    bool ok = false;
    const QString value = QStringLiteral("0.") + fraction;
    const float f = single(value.toDouble(&ok));
    return ok && f != 0.0f && f != 0.5f;
}

bool dosageExcessive(float mg)
{
    // Exactly 30 mg is still accepted.
    return mg > DailyMaximumMg;
}

// Rounds to 2 decimals before looking: 12.999 becomes "13.00" and needs none, 12.5 becomes "12.50"
// and needs one, 12.045 becomes "12.05" and needs two.
int TotalDecimals(float x)
{
    const QString two = roundedDecimal(shortestText(x), 2);
    const int h = two.mid(two.indexOf(u'.') + 1).toInt();
    if (h == 0)
        return 0;
    return h % 10 == 0 ? 1 : 2;
}

QString totalText(float total, const QLocale &locale)
{
    return formatTotal(total, locale.decimalPoint(), locale.groupSeparator());
}

std::optional<float> totalValue(const QString &text, const QLocale &locale)
{
    QString plain = text;
    // Grouping must go before the check, because isDoseText() refuses any character but digits and
    // the decimal separator.
    plain.remove(locale.groupSeparator());
    if (plain.isEmpty() || !isDoseText(plain, locale.decimalPoint()))
        return std::nullopt;
    return doseValue(plain, locale);
}

std::optional<float> acceptedPillStrength(const QString &text, const QLocale &locale)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || !isDoseText(typed, locale.decimalPoint())
        || typed == locale.decimalPoint())
        return std::nullopt;
    const float strength = doseValue(typed, locale);
    if (strength < 1.0f)
        return std::nullopt;
    return strength;
}

// The new-patient test comes first, so neither a recorded strength nor an old pattern is looked at
// for one.
CancelledDosing cancelledDosing(const RunValues &values, float currentStrength,
                                float defaultPillStrength)
{
    if (values.IsNewPatient)
        return {suggestedSchedule(defaultPillStrength), QStringLiteral("Suggested Daily Dosing")};
    const float strength =
        values.RecordedPillStrength > 0 ? values.RecordedPillStrength : currentStrength;
    if (values.LastDailyMg.isEmpty())
        return {suggestedSchedule(strength), QStringLiteral("Suggested Daily Dosing")};
    return {scheduleFromDailyMg(values.LastDailyMg, strength),
            QStringLiteral("Current Daily Dosing")};
}

AppMessage partialTabletMessage()
{
    return {QStringLiteral("Fractions of tablets other than one half are not reliable.\r\n"
                           "You may wish to reconsider."),
            QStringLiteral("Unreliable Partial Tablet"), MB_OK | MB_ICONWARNING};
}

AppMessage excessiveDosageMessage()
{
    return {QStringLiteral("Dosage excedes daily maximum of ") + shortestText(DailyMaximumMg)
                + QStringLiteral(" mg.\r\nYou may wish to reconsider."),
            QStringLiteral("Excessive Dosage Entered"), MB_OK | MB_ICONWARNING};
}

AppMessage pillStrengthRequiredMessage()
{
    return {QStringLiteral("Pill Strength is required for New Patients.\r\n"
                           "Please enter a valid strenght in milligrams (e.g., 5)..."),
            QStringLiteral("Pill Strength Required"), MB_OK | MB_ICONWARNING};
}

FiledDosing filedDosing(const DosingSchedule &schedule, bool recordWeeklyTotal)
{
    FiledDosing f;
    f.pillStrength = shortestText(schedule.strength);
    f.weeklyMg = recordWeeklyTotal ? formatTotal(SumMg(schedule), QStringLiteral("."), QString())
                                   : QStringLiteral("---");
    for (float mg : schedule.mg)
        f.dailyMg.append(shortestText(mg));
    return f;
}

} // namespace cvn
