/*
 * Checks how dates, times and numbers are read and written under a given workstation locale. Where
 * the result depends on them, a test first constructs a ScopedWorkstationLocale, and a FixedClock
 * when today's date decides the century of a two-digit year. It then calls the cvn functions,
 * which take neither as an argument. These fixed values keep the results independent of the
 * machine's settings and the day of the run. Tables of cases print the input with a failure and go
 * on, so one bad case does not hide the others.
 */
#include "common/clock.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(WorkstationTest, TwoDigitYearsFallInTheHundredYearsAroundTheReferenceYear)
{
    // The window runs from 50 years before the reference year to 49 after it. For 2026 that is
    // 1976 to 2075, so 76 becomes 1976 and 75 becomes 2075. For 1999 it is 1949 to 2048, and for
    // 2099 it reaches 2148, so 5 becomes 2105.
    const struct
    {
        int year, reference, expected;
    } cases[] = {
        {76, 2026, 1976}, {75, 2026, 2075}, {0, 2026, 2000}, {99, 2026, 1999},   {26, 2026, 2026},
        {48, 1999, 2048}, {49, 1999, 1949}, {5, 2099, 2105}, {1999, 2026, 1999}, // four digits stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::expandTwoDigitYear(c.year, c.reference), c.expected)
            << c.year << " in " << c.reference;
}

TEST(WorkstationTest, ShortDatesRoundTripUnderEnUs)
{
    cvn::ScopedWorkstationLocale locale(kUs);
    cvn::FixedClock clock(QDate(2026, 12, 22));
    // The literals below assume this format, so the test stops here if the locale gives another.
    ASSERT_EQ(cvn::shortDateFormat(), QStringLiteral("M/d/yy"));
    EXPECT_EQ(cvn::shortDateText(QDate(2026, 1, 5)), QStringLiteral("1/5/26"));
    EXPECT_EQ(cvn::shortDateText(QDate()), QString());
    // The first and last dates are the edges of the window for 2026. The day before 1 January 1976
    // would be written with 75 and come back as 2075.
    const QDate dates[] = {QDate(1976, 1, 1), QDate(1999, 12, 31), QDate(2000, 2, 29),
                           QDate(2026, 12, 22), QDate(2075, 12, 31)};
    for (const QDate &d : dates)
        EXPECT_EQ(cvn::readShortDate(cvn::shortDateText(d)), d) << qPrintable(d.toString());
}

TEST(WorkstationTest, ReadShortDateTable)
{
    cvn::ScopedWorkstationLocale locale(kUs);
    cvn::FixedClock clock(QDate(2026, 12, 22));
    // Reading accepts more than writing produces: outer blanks, leading zeros and four-digit years
    // pass, and a lone 3 goes through the window to 2003. Other separators, a missing or overlong
    // part, trailing text and days absent from the calendar give an invalid date.
    const struct
    {
        const char *text;
        QDate expected; // invalid: not a date
    } cases[] = {
        {"1/1/76", QDate(1976, 1, 1)},
        {"12/31/75", QDate(2075, 12, 31)},
        {"2/29/00", QDate(2000, 2, 29)}, // 1900 has no 29 February
        {"12/22/2026", QDate(2026, 12, 22)},
        {"03/04/1926", QDate(1926, 3, 4)}, // four digits are taken as written
        {"1/2/3", QDate(2003, 1, 2)},
        {"  7/4/26 ", QDate(2026, 7, 4)},
        {"", QDate()},
        {"13/1/26", QDate()},
        {"2/29/27", QDate()},
        {"2/30/26", QDate()},
        {"1/1", QDate()},
        {"1/1/26x", QDate()},
        {"1-1-26", QDate()},
        {"a/b/c", QDate()},
        {"123/1/26", QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::readShortDate(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(WorkstationTest, ReadShortDateFollowsTheLocalesOrderAndWindowMovesWithToday)
{
    cvn::ScopedWorkstationLocale locale(kGerman);
    // Today in 2080 moves the window to 2030 to 2129, so 26 becomes 2126 while 31 becomes 2031.
    cvn::FixedClock clock(QDate(2080, 6, 1));
    ASSERT_EQ(cvn::shortDateFormat(), QStringLiteral("dd.MM.yy"));
    EXPECT_EQ(cvn::readShortDate(QStringLiteral("22.12.26")), QDate(2126, 12, 22));
    EXPECT_EQ(cvn::readShortDate(QStringLiteral("22.12.31")), QDate(2031, 12, 22));
    EXPECT_EQ(cvn::readShortDate(QStringLiteral("12/22/26")), QDate());
}

TEST(WorkstationTest, MonthNamesAreTheLocalesOwnAcrossAChangeOfLocale)
{
    // The C locale writes its short dates with month names; the names are kept for the
    // locale they were read for, so a change of locale in between changes nothing.
    cvn::FixedClock clock(QDate(2026, 12, 22));
    // The second round comes back to the C locale after German, when month names kept for the
    // wrong locale would show.
    for (int round = 0; round < 2; ++round) {
        {
            // The inner braces end this locale before the German one is constructed, so the two
            // never nest.
            cvn::ScopedWorkstationLocale locale(QLocale::c());
            ASSERT_EQ(cvn::shortDateFormat(), QStringLiteral("d MMM yyyy"));
            EXPECT_EQ(cvn::readShortDate(QStringLiteral("5 Jan 2016")), QDate(2016, 1, 5));
            EXPECT_EQ(cvn::readShortDate(QStringLiteral("5 december 2016")), QDate(2016, 12, 5));
            EXPECT_EQ(cvn::readShortDate(QStringLiteral("5 Dez 2016")), QDate());
        }
        cvn::ScopedWorkstationLocale locale(kGerman);
        EXPECT_EQ(cvn::readShortDate(QStringLiteral("05.01.16")), QDate(2016, 1, 5));
        EXPECT_EQ(cvn::readShortDate(QStringLiteral("5 Jan 2016")), QDate());
    }
}

// The server writes MM/DD/YY whatever the workstation: its dates read and show in the
// workstation's form under en_US, the C locale and German alike, so that a date loaded from
// the server and one the user entered look the same.
TEST(WorkstationTest, ServerDatesShowInTheWorkstationsForm)
{
    cvn::FixedClock clock(QDate(2026, 12, 22));
    // Rows that read as no date must come back unchanged, even where only one part is wrong. The
    // year in 12/15/2 is refused under the C locale, though readShortDate takes a one-digit year
    // under en_US.
    const struct
    {
        QLocale locale;
        const char *server, *shown;
        QDate date;
    } cases[] = {
        {kUs, "12/15/26", "12/15/26", QDate(2026, 12, 15)},
        {kUs, "01/05/27", "01/05/27", QDate(2027, 1, 5)}, // already the workstation's form
        {QLocale::c(), "12/15/26", "15 Dec 2026", QDate(2026, 12, 15)},
        {QLocale::c(), "1/5/2027", "5 Jan 2027", QDate(2027, 1, 5)},
        {QLocale::c(), "15 Dec 2026", "15 Dec 2026", QDate(2026, 12, 15)},
        {QLocale::c(), "12/15/75", "15 Dec 2075", QDate(2075, 12, 15)},
        {kGerman, "12/15/26", "15.12.26", QDate(2026, 12, 15)},
        {kGerman, "15.12.26", "15.12.26", QDate(2026, 12, 15)},
        // no date: shown as received, read as none
        {QLocale::c(), "", "", QDate()},
        {QLocale::c(), "12/45/26", "12/45/26", QDate()},
        {QLocale::c(), "12/15/2", "12/15/2", QDate()},
        {QLocale::c(), "12/15/26/1", "12/15/26/1", QDate()},
        {QLocale::c(), "pending", "pending", QDate()},
    };
    for (const auto &c : cases) {
        cvn::ScopedWorkstationLocale locale(c.locale);
        const QString server = QString::fromUtf8(c.server);
        EXPECT_EQ(cvn::shortDateTextOfServer(server), QString::fromUtf8(c.shown))
            << c.server << " in " << c.locale.name().toStdString();
        EXPECT_EQ(cvn::readServerShortDate(server), c.date)
            << c.server << " in " << c.locale.name().toStdString();
    }
}

TEST(WorkstationTest, LongDateTimeAndSeparatorUnderEnUs)
{
    cvn::ScopedWorkstationLocale locale(kUs);
    EXPECT_EQ(cvn::longDateText(QDate(2026, 12, 22)), QStringLiteral("Tuesday, December 22, 2026"));
    EXPECT_EQ(cvn::longTimeText(QTime(9, 5, 30)), QStringLiteral("9:05:30 AM"));
    EXPECT_EQ(cvn::longTimeText(QTime(21, 0, 0)), QStringLiteral("9:00:00 PM"));
    EXPECT_EQ(cvn::decimalSeparator(), u'.');
}

TEST(WorkstationTest, FloatOrDefaultUsesTheWorkstationSeparator)
{
    // The default handed in, 999, equals no number in the table, so it marks refused text. Group
    // separators are refused too: 1,000 under en_US and 2.5 under German give 999, not 1000 or 25.
    const struct
    {
        const QLocale &locale;
        const char *text;
        double expected;
    } cases[] = {
        {kUs, "2.5", 2.5},     {kUs, " 3 ", 3},       {kUs, "-0.75", -0.75}, {kUs, "1e2", 100},
        {kUs, "", 999},        {kUs, "abc", 999},     {kUs, "2.5x", 999},    {kUs, "1,5", 999},
        {kUs, "1,000", 999},   {kUs, "inf", 999},     {kUs, "nan", 999},     {kUs, "2.5.1", 999},
        {kGerman, "2,5", 2.5}, {kGerman, "2.5", 999}, {kGerman, "7", 7},
    };
    for (const auto &c : cases) {
        cvn::ScopedWorkstationLocale locale(c.locale);
        EXPECT_DOUBLE_EQ(FloatOrDefault(QString::fromUtf8(c.text), 999), c.expected)
            << c.text << " in " << qPrintable(c.locale.name());
    }
    cvn::ScopedWorkstationLocale locale(kGerman);
    EXPECT_EQ(cvn::decimalSeparator(), u',');
    EXPECT_DOUBLE_EQ(FloatOrDefault(QString(), 0), 0);
}

} // namespace
