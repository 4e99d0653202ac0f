// The weekly warfarin schedule without a widget: seven days of tablets and milligrams at one
// pill strength, the texts the dosing edits show, the two warnings' tests, the totals, cancel
// and what the visit files.
//
// Decisions kept here (and in docs/app.md, "Dosing"):
// - The exact values are the schedule. Every figure is single precision; each one is computed
//   from the decimal values of its operands (what their shortest texts say) and rounded to
//   single precision once, so 1.1 tablets of 3 mg are 3.3 mg, not 3.3000002.
// - A day changes only when it is typed: typing one day never recomputes another day from
//   rounded texts, and a strength change recomputes the tablets and keeps every milligram.
// - An edit shows the shortest text of its value. A text with two or more fraction digits is
//   written with exactly two decimals only when that loses nothing ("2.050" reads "2.05");
//   otherwise it stays as it is (1.05 never becomes 1, 0.625 mg never becomes 0.63). So no
//   edit text is ever rounded and no tie rule is needed there.
// - Totals show TotalDecimals(total) decimals with thousands grouping and at most six
//   significant digits; rounding goes half away from zero on the shortest decimal text of the
//   single value (12.045 shows 12.05), the same after load, after a key and after cancel.
//   A grouped total parses back with the locale's group separator dropped.
// - Texts on screen use the workstation's decimal separator; the key filter and the
//   normalisation share it (workstationLocale(): the default QLocale unless a test pins one).
//   What is filed uses "." and no grouping, as the server reads numbers.
#pragma once

#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"
#include "common/workstation.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace cvn {

constexpr int kDosingDays = 7; // Sunday first
constexpr float DailyMaximumMg = 30.0f;

// The numbers behind the fourteen day edits.
struct DosingSchedule
{
    float strength = 0; // mg per tablet
    std::array<float, kDosingDays> tablets {};
    std::array<float, kDosingDays> mg {};

    bool operator==(const DosingSchedule &other) const
    {
        return strength == other.strength && tablets == other.tablets && mg == other.mg;
    }
};

// WeeklyTablets and WeeklyMg.
float SumTablets(const DosingSchedule &schedule);
float SumMg(const DosingSchedule &schedule);
// Every day's tablets from its milligrams at the schedule's strength (0 without a strength);
// the milligrams stay exactly as they are.
void TabletsFromMg(DosingSchedule &schedule);
// Every day's milligrams from its tablets.
void MgFromTablets(DosingSchedule &schedule);
// One day typed: only that day changes.
void setDayTablets(DosingSchedule &schedule, int day, float tablets);
void setDayMg(DosingSchedule &schedule, int day, float mg);

// The starting schedules of the record load: the recorded daily milligrams ("|"-joined, Sunday
// first; a piece that sorts before "0" or is no number is 0) with their tablets, or one tablet a
// day.
DosingSchedule scheduleFromDailyMg(const QString &dailyMg, float strength);
DosingSchedule suggestedSchedule(float strength);

// The shortest text that reads back as the same single value, in fixed notation with "."
// (the filed form: "2.5", "0.625", "35").
QString shortestText(float value);
// The same with the locale's decimal separator (what an edit shows).
QString doseText(float value, const QLocale &locale = workstationLocale());
// The value of an edit's text: digits with at most one locale separator; empty, a lone
// separator or anything unreadable is 0.
float doseValue(const QString &text, const QLocale &locale = workstationLocale());

// What the normalisation does with an edit's text after a change.
struct NormalisedText
{
    enum class Caret { End, SelectAll };
    QString text;
    Caret caret = Caret::End;
};
NormalisedText normaliseDoseText(const QString &text, const QLocale &locale = workstationLocale());
// The text after the first decimal separator (empty when there is none).
QString fractionOf(const QString &text, const QLocale &locale = workstationLocale());
// The fraction warning's test: a fraction that makes neither a whole nor a half tablet.
bool fractionWarns(const QString &fraction);
// The excessive dose test.
bool dosageExcessive(float mg);

// Decimals shown for a total: 0, 1 or 2 by the two digits after "." of x with 2 decimals.
int TotalDecimals(float x);
// A total as shown: TotalDecimals(x) decimals, thousands grouping, at most 6 significant
// digits.
QString totalText(float total, const QLocale &locale = workstationLocale());
// A total's text read back (grouping dropped); nothing for a text that is no number.
std::optional<float> totalValue(const QString &text, const QLocale &locale = workstationLocale());

// The pill strength typed into cboPS, when it is usable (a number of at least 1 mg).
std::optional<float> acceptedPillStrength(const QString &text,
                                          const QLocale &locale = workstationLocale());

// Cancelling changes: the schedule the area returns to and its caption. An established
// patient gets the last visit's milligrams back at RecordedPillStrength (when positive, else
// the strength in force), a new patient one tablet a day at DefaultPillStrength. An
// established patient whose last visit recorded no daily pattern gets the suggested tablet a
// day again, as at load (the pieces of an empty pattern would make every day 0 mg).
struct CancelledDosing
{
    DosingSchedule schedule;
    QString caption;
};
CancelledDosing cancelledDosing(const RunValues &values, float currentStrength,
                                float defaultPillStrength);

// The warnings of the dosing area and the new patient's missing strength.
AppMessage partialTabletMessage();
AppMessage excessiveDosageMessage();
AppMessage pillStrengthRequiredMessage();

// What a completed visit files of the schedule.
struct FiledDosing
{
    QString pillStrength; // shortest text
    QString weeklyMg; // the weekly total as shown, in the filed form, or "---"
    QStringList dailyMg; // seven shortest texts, Sunday first
    QString dailyMgText() const { return dailyMg.join(u'|'); }
};
FiledDosing filedDosing(const DosingSchedule &schedule, bool recordWeeklyTotal);

} // namespace cvn
