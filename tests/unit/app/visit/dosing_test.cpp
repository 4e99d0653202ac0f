/*
 * Checks the dose arithmetic from typed text to filed strings. Text is normalised for display and
 * read as a number under the workstation's locale, then goes into a schedule that holds tablets
 * and milligrams for seven days at one tablet strength. Setting a day in one unit derives the
 * other for that day only, and a change of strength derives the tablets again from the milligrams.
 * Filing turns the milligrams into text that does not depend on the locale, while the totals on
 * screen do.
 */
#include "app/visit/dosing.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Fixed locales keep the expected separators independent of the machine that runs the tests.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Normalising may change how a number is written but not the number. "2.050" becomes "2.05"
// because both read the same, while "1.333" stays because cutting it to "1.33" would be another
// dose. Empty input becomes "0", selected whole so that the next key replaces it.
TEST(Dosing, NormalisationNeverChangesTheDose)
{
    using Caret = NormalisedText::Caret;
    const struct
    {
        const char *typed;
        const char *shown;
        Caret caret;
    } cases[] = {
        {"", "0", Caret::SelectAll},
        {"1", "1", Caret::End},
        {"1.", "1.", Caret::End},
        {"1.5", "1.5", Caret::End},
        {"1.25", "1.25", Caret::End},
        // A first fraction digit 0 keeps its two decimals (once 1.05 read 1, 2.05 read 2).
        {"1.05", "1.05", Caret::End},
        {"2.05", "2.05", Caret::End},
        {"0.02", "0.02", Caret::End},
        // Two decimals where they say the same number.
        {"2.050", "2.05", Caret::End},
        {"007.50", "7.50", Caret::End},
        {".25", "0.25", Caret::End},
        // A longer fraction stays rather than become another dose.
        {"1.333", "1.333", Caret::End},
        {"0.625", "0.625", Caret::End},
    };
    for (const auto &c : cases) {
        const NormalisedText n = normaliseDoseText(s(c.typed), kUs);
        EXPECT_EQ(n.text, s(c.shown)) << c.typed;
        EXPECT_EQ(n.caret, c.caret) << c.typed;
        // The rule behind the whole table: the text shown has to read back as exactly the value
        // that was typed, an empty field counting as 0.
        EXPECT_EQ(doseValue(n.text, kUs), doseValue(s(c.typed), kUs)) << c.typed;
    }
}

// The warning is for fractions other than a half. No fraction, ".0" and any spelling of a half
// such as ".5", ".50" or ".500" pass, while ".2", ".25", ".75" and ".05" warn.
TEST(Dosing, FractionWarningAndExcessiveDose)
{
    const struct
    {
        const char *text;
        bool warns;
    } fractions[] = {{"1", false},   {"1.", false},   {"0.5", false}, {"1.50", false},
                     {"2.0", false}, {"0.25", true},  {"1.2", true},  {"1.05", true},
                     {"0.75", true}, {"1.500", false}};
    for (const auto &c : fractions)
        EXPECT_EQ(fractionWarns(fractionOf(s(c.text), kUs)), c.warns) << c.text;
    // The limit itself is still allowed; only a dose above 30 counts as excessive.
    EXPECT_FALSE(dosageExcessive(30.0f));
    EXPECT_TRUE(dosageExcessive(30.01f));
    DosingSchedule seven = suggestedSchedule(5.0f);
    // Seven tablets of 5 mg make 35 mg. The check is made on the milligrams, not on the number of
    // tablets.
    setDayTablets(seven, 2, 7.0f);
    EXPECT_EQ(seven.mg[2], 35.0f);
    EXPECT_TRUE(dosageExcessive(seven.mg[2]));
}

TEST(Dosing, TotalsShowTheirDecimalsWithGrouping)
{
    const struct
    {
        float total;
        // Decimals needed after rounding to two places, so 34.999 needs none. It does not bound
        // the text alone: 123456.78 reports 2 decimals, yet six significant digits leave room for
        // none.
        int decimals;
        const char *us;
        const char *german;
    } cases[] = {
        {35.0f, 0, "35", "35"},
        {17.5f, 1, "17.5", "17,5"},
        {8.75f, 2, "8.75", "8,75"},
        {12.05f, 2, "12.05", "12,05"},
        {34.999f, 0, "35", "35"},
        {4.375f, 2, "4.38", "4,38"}, // ties go half away from zero
        {12.045f, 2, "12.05", "12,05"},
        {0.0f, 0, "0", "0"},
        {1234.5f, 1, "1,234.5", "1.234,5"},
        {123456.78f, 2, "123,457", "123.457"}, // six significant digits
        {1234567.0f, 0, "1,234,570", "1.234.570"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TotalDecimals(c.total), c.decimals) << c.us;
        EXPECT_EQ(totalText(c.total, kUs), s(c.us)) << c.us;
        EXPECT_EQ(totalText(c.total, kGerman), s(c.german)) << c.us;
    }
    // A grouped total reads back; a text that is no number does not.
    EXPECT_EQ(totalValue(s("1,234.5"), kUs), 1234.5f);
    EXPECT_EQ(totalValue(s("1.234,5"), kGerman), 1234.5f);
    // Text that is no number gives an empty optional, which keeps it apart from a real total of 0.
    EXPECT_EQ(totalValue(s("---"), kUs), std::nullopt);
}

TEST(Dosing, AnUntouchedDayKeepsItsMilligrams)
{
    // At 3 mg a tablet, 2.5 mg is 0.8333333 tablets; typing another day once recomputed this
    // day from the text "0.83" and filed 2.49 mg.
    DosingSchedule d = scheduleFromDailyMg(QStringLiteral("2.5|3|3|3|3|3|3"), 3.0f);
    EXPECT_EQ(doseText(d.tablets[0], kUs), QStringLiteral("0.8333333"));
    const DosingSchedule before = d;
    setDayTablets(d, 1, 2.0f);
    // Exact comparison is intended: the other six days must not be recomputed at all, not even to
    // a nearly equal value.
    for (int day : {0, 2, 3, 4, 5, 6}) {
        EXPECT_EQ(d.mg[day], before.mg[day]) << day;
        EXPECT_EQ(d.tablets[day], before.tablets[day]) << day;
    }
    EXPECT_EQ(d.mg[1], 6.0f);
    // Going the other way, 4.5 mg at 3 mg a tablet gives 1.5 tablets, and day 0 still holds its
    // recorded 2.5 mg.
    setDayMg(d, 2, 4.5f);
    EXPECT_EQ(d.tablets[2], 1.5f);
    EXPECT_EQ(d.mg[0], 2.5f);
    EXPECT_EQ(filedDosing(d, true).dailyMgText(), QStringLiteral("2.5|6|4.5|3|3|3|3"));

    // A strength change recomputes the tablets and keeps every milligram.
    DosingSchedule five = scheduleFromDailyMg(QStringLiteral("5|7.5|5|2.5|5|5|0"), 5.0f);
    const DosingSchedule mgBefore = five;
    // Assigning the strength alone leaves the tablets as they were, so TabletsFromMg has to
    // follow. At half the strength the tablets double: 5 mg goes from 1 tablet to 2, and the
    // week's 30 mg from 6 tablets to 12.
    five.strength = 2.5f;
    TabletsFromMg(five);
    EXPECT_EQ(five.mg, mgBefore.mg);
    for (int day = 0; day < kDosingDays; ++day)
        EXPECT_EQ(five.tablets[day], 2 * mgBefore.tablets[day]) << day;
    EXPECT_EQ(totalText(SumMg(five), kUs), QStringLiteral("30"));
    EXPECT_EQ(totalText(SumTablets(five), kUs), QStringLiteral("12"));
}

// A float product or sum can miss the decimal figure by a last binary digit, which the shortest
// text would then show. The expected texts are the decimal products, such as 1.33 x 7.5 = 9.975.
TEST(Dosing, FiguresAreSingleValuesOfTheirDecimals)
{
    const struct
    {
        float tablets;
        float strength;
        const char *mg;
    } products[] = {
        {1.1f, 3.0f, "3.3"}, {0.25f, 2.5f, "0.625"}, {1.33f, 7.5f, "9.975"}, {1.05f, 5.0f, "5.25"},
        {7.0f, 5.0f, "35"},  {0.0f, 5.0f, "0"},      {2.05f, 2.5f, "5.125"},
    };
    for (const auto &c : products) {
        DosingSchedule d = suggestedSchedule(c.strength);
        setDayTablets(d, 0, c.tablets);
        EXPECT_EQ(shortestText(d.mg[0]), s(c.mg)) << c.mg;
    }
    // 0.1 mg at 5 mg a tablet is 0.02 tablets, not 0.
    DosingSchedule tiny = suggestedSchedule(5.0f);
    setDayMg(tiny, 3, 0.1f);
    EXPECT_EQ(doseText(tiny.tablets[3], kUs), QStringLiteral("0.02"));
    // The small figure also has to survive normalisation, or showing it in the field would turn it
    // into another dose.
    EXPECT_EQ(normaliseDoseText(doseText(tiny.tablets[3], kUs), kUs).text, s("0.02"));
    // Without a strength there are no tablets (rather than a division by zero).
    DosingSchedule none = scheduleFromDailyMg(QStringLiteral("5|5|5|5|5|5|5"), 0.0f);
    EXPECT_EQ(none.tablets[0], 0.0f);
    // Seven days of 1.7 mg sum to 11.9 exactly, as the days read.
    DosingSchedule sevenths = scheduleFromDailyMg(QStringLiteral("1.7|1.7|1.7|1.7|1.7|1.7|1.7"), 1);
    EXPECT_EQ(shortestText(SumMg(sevenths)), QStringLiteral("11.9"));
}

TEST(Dosing, RecordedPatternPiecesAsTheLoadReadsThem)
{
    // A negative piece, a word and an empty piece each read as 0 and keep their place, so the 5
    // after them stays on day 5. The pattern has only six pieces; the missing seventh day is 0.
    const DosingSchedule d = scheduleFromDailyMg(QStringLiteral("5|-2|2.5|abc||5"), 5.0f);
    const std::array<float, kDosingDays> mg {5, 0, 2.5f, 0, 0, 5, 0};
    const std::array<float, kDosingDays> tablets {1, 0, 0.5f, 0, 0, 1, 0};
    EXPECT_EQ(d.mg, mg);
    EXPECT_EQ(d.tablets, tablets);
    // The suggested schedule is one tablet a day, so at 2.5 mg a tablet the week comes to 7
    // tablets and 17.5 mg.
    const DosingSchedule suggested = suggestedSchedule(2.5f);
    EXPECT_EQ(totalText(SumTablets(suggested), kUs), QStringLiteral("7"));
    EXPECT_EQ(totalText(SumMg(suggested), kUs), QStringLiteral("17.5"));
}

TEST(Dosing, OneDecimalSeparatorRule)
{
    // The workstation's separator is read, shown and normalised; another one is no number.
    EXPECT_EQ(doseValue(s("1,25"), kGerman), 1.25f);
    // A foreign separator is not skipped: "1.25" under a comma locale reads as 0, not as 125.
    // acceptedPillStrength refuses such text with an empty optional instead, so a caller can tell
    // it from a number.
    EXPECT_EQ(doseValue(s("1.25"), kGerman), 0.0f);
    EXPECT_EQ(doseValue(s("1.25"), kUs), 1.25f);
    EXPECT_EQ(doseValue(s("1,25"), kUs), 0.0f);
    EXPECT_EQ(doseText(2.5f, kGerman), s("2,5"));
    EXPECT_EQ(fractionOf(s("1,25"), kGerman), s("25"));
    EXPECT_EQ(fractionOf(s("1.25"), kGerman), QString());
    EXPECT_EQ(normaliseDoseText(s("2,050"), kGerman).text, s("2,05"));
    EXPECT_EQ(normaliseDoseText(s("2,05"), kGerman).text, s("2,05"));
    EXPECT_EQ(acceptedPillStrength(s("2,5"), kGerman), 2.5f);
    EXPECT_EQ(acceptedPillStrength(s("2.5"), kGerman), std::nullopt);
    // What is filed reads the same on every workstation.
    DosingSchedule d = suggestedSchedule(2.5f);
    setDayTablets(d, 0, 1.5f);
    // The week is 1.5 x 2.5 = 3.75 mg plus six days of 2.5 mg, 18.75 in all, and it is filed with
    // a point. filedDosing takes no locale.
    const FiledDosing filed = filedDosing(d, true);
    EXPECT_EQ(filed.pillStrength, QStringLiteral("2.5"));
    EXPECT_EQ(filed.weeklyMg, QStringLiteral("18.75"));
    EXPECT_EQ(filed.dailyMgText(), QStringLiteral("3.75|2.5|2.5|2.5|2.5|2.5|2.5"));
}

// Spaces around the number are ignored. 1 is accepted and 0.5 is not, and neither are empty text,
// a stray point or a negative number; a refusal is an empty optional, not 0.
TEST(Dosing, PillStrengthAcceptance)
{
    const struct
    {
        const char *typed;
        std::optional<float> accepted;
    } cases[] = {
        {"5", 5.0f},           {"2.5", 2.5f},          {"1", 1.0f},          {" 7.5 ", 7.5f},
        {"0.5", std::nullopt}, {"0", std::nullopt},    {"", std::nullopt},   {".", std::nullopt},
        {"abc", std::nullopt}, {"2.5.", std::nullopt}, {"-5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(acceptedPillStrength(s(c.typed), kUs), c.accepted) << c.typed;
}

TEST(Dosing, CancelReturnsToTheLastVisit)
{
    RunValues established;
    // The trailing "|" leaves the seventh piece empty, which is filed below as 0, so the week sums
    // to 27.5 mg.
    established.LastDailyMg = QStringLiteral("5|5|2.5|5|5|5|");
    established.RecordedPillStrength = 5.0f;
    // The strength went to 2.5 since: cancel brings back 5 and the recorded milligrams.
    CancelledDosing c = cancelledDosing(established, 2.5f, 4.0f);
    EXPECT_EQ(c.caption, s("Current Daily Dosing"));
    EXPECT_EQ(c.schedule.strength, 5.0f);
    EXPECT_EQ(filedDosing(c.schedule, true).dailyMgText(), s("5|5|2.5|5|5|5|0"));
    EXPECT_EQ(c.schedule.tablets[2], 0.5f);
    EXPECT_EQ(totalText(SumMg(c.schedule), kUs), s("27.5"));
    // No recorded strength: the one in force stays.
    established.RecordedPillStrength = 0;
    EXPECT_EQ(cancelledDosing(established, 2.5f, 4.0f).schedule.strength, 2.5f);
    // The recorded 5 mg stays and the tablets follow the strength in force: 5 / 2.5 = 2.
    EXPECT_EQ(cancelledDosing(established, 2.5f, 4.0f).schedule.tablets[0], 2.0f);

    // No daily pattern recorded: the suggested tablet a day, not seven days of 0 mg.
    RunValues noPattern;
    noPattern.RecordedPillStrength = 3.0f;
    c = cancelledDosing(noPattern, 5.0f, 4.0f);
    EXPECT_EQ(c.caption, s("Suggested Daily Dosing"));
    EXPECT_EQ(c.schedule, suggestedSchedule(3.0f));

    RunValues newPatient;
    newPatient.IsNewPatient = true;
    // A pattern is present here to show that it is ignored for a new patient. Neither the 9 mg
    // days nor the 2.5 in force is used, only the 4 passed last.
    newPatient.LastDailyMg = QStringLiteral("9|9|9|9|9|9|9");
    c = cancelledDosing(newPatient, 2.5f, 4.0f);
    EXPECT_EQ(c.caption, s("Suggested Daily Dosing"));
    EXPECT_EQ(c.schedule, suggestedSchedule(4.0f));
    EXPECT_EQ(totalText(SumTablets(c.schedule), kUs), s("7"));
}

TEST(Dosing, WhatIsFiled)
{
    // The week sums to 2.5 + 15 + 0.625 = 18.125 mg and is filed with two decimals as 18.13, the
    // tie going away from zero. The single days keep their full fraction.
    DosingSchedule d = scheduleFromDailyMg(QStringLiteral("2.5|3|3|3|3|3|0.625"), 3.0f);
    FiledDosing filed = filedDosing(d, true);
    EXPECT_EQ(filed.pillStrength, s("3"));
    EXPECT_EQ(filed.weeklyMg, s("18.13"));
    EXPECT_EQ(filed.dailyMg.size(), kDosingDays);
    EXPECT_EQ(filed.dailyMgText(), s("2.5|3|3|3|3|3|0.625"));
    // With false as the second argument the weekly figure is filed as "---" rather than as a
    // number.
    EXPECT_EQ(filedDosing(d, false).weeklyMg, s("---"));
    // A large total is filed without grouping.
    d = scheduleFromDailyMg(QStringLiteral("500|500|500|0|0|0|0"), 5.0f);
    // totalText would put a grouping comma into this figure for a US workstation, so the filed
    // text cannot be taken from the screen.
    EXPECT_EQ(filedDosing(d, true).weeklyMg, s("1500"));
}

} // namespace
