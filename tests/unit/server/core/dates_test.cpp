// The one reader of date texts every procedure shares: the forms workstations and users
// type, the century window of two-digit years, and a refusal (never a guess) for the rest.
#include "server/core/dates.h"

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

const QDate kToday(2026, 12, 22);

struct DateCase
{
    const char *text;
    QDate expected; // invalid: refused
};

} // namespace

TEST(ServerDates, ReadsTheFormsWorkstationsWrite)
{
    const QDate jan5(2027, 1, 5);
    const DateCase cases[] = {
        // numeric, month-day-year, with one kind of separator
        {"1/5/27", jan5},
        {"01/05/2027", jan5},
        {"1-5-27", jan5},
        {"01.05.2027", jan5},
        {"  12/29/26 ", QDate(2026, 12, 29)},
        // ISO
        {"2027-01-05", jan5},
        {"2027-1-5", jan5},
        // day, month name, year: the C locale's short date and the clinic's typed form
        {"5 Jan 2027", jan5},
        {"05 JAN 27", jan5},
        {"5-jan-2027", jan5},
        {"5   January 2027", jan5},
        {"30 Sept 2027", QDate(2027, 9, 30)},
        // month name, day, year
        {"Jan 5, 2027", jan5},
        {"January 5 2027", jan5},
        {"jan 5,27", jan5},
        // leap day only where the calendar has one
        {"2/29/28", QDate(2028, 2, 29)},
    };
    for (const DateCase &c : cases)
        EXPECT_EQ(dayOfShortDate(QString::fromUtf8(c.text), kToday), c.expected) << c.text;
}

TEST(ServerDates, RefusesWhatIsAmbiguousOrNoDate)
{
    const char *const refused[] = {
        "",
        "   ",
        "12/45/26",
        "2/29/27",
        "13/1/26",
        "0/1/26",
        "1/0/26",
        "1/5",
        "1/5/2",
        "1/5/202",
        "1/5/20277",
        "1/5-27",
        "1.5/27",
        "2027/01/05",
        "2027.01.05",
        "27-01-05x",
        "105/1/27",
        "5 Jan",
        "Jan 2027",
        "5 Jan 202",
        "5 Jna 2027",
        "Ja 5, 2027",
        "Jan, 5 2027",
        "Jan 5,, 2027",
        "5 Jan-2027",
        "5, Jan 2027",
        "Jan 5 2027 9",
        "1/5/27@08:00",
        "T1/5/27",
        "1/5/27.",
        "\xd9\xa1/5/27" /* an Arabic-Indic digit */,
        "today",
        "+7",
    };
    for (const char *text : refused)
        EXPECT_FALSE(dayOfShortDate(QString::fromUtf8(text), kToday).isValid()) << text;
}

TEST(ServerDates, TwoDigitYearsFallInTheHundredYearsFromFiftyBack)
{
    // In 2026 the window is 1976..2075, with either written form of the date.
    const struct
    {
        int today;
        const char *text;
        int year;
    } cases[] = {
        {2026, "1/5/76", 1976},    {2026, "1/5/75", 2075}, {2026, "5 Jan 00", 2000},
        {2026, "Jan 5, 99", 1999}, {2080, "1/5/29", 2129}, {2080, "1/5/30", 2030},
        {2026, "1/5/1975", 1975}, // four digits are taken as written
    };
    for (const auto &c : cases)
        EXPECT_EQ(dayOfShortDate(QString::fromUtf8(c.text), QDate(c.today, 6, 1)).year(), c.year)
            << c.text << " in " << c.today;
}

TEST(ServerDates, WritesTheShortDateItAlwaysWrote)
{
    // What the server writes stays MM/DD/YY, and it reads back.
    for (const QDate &d : {QDate(2027, 1, 5), QDate(1999, 12, 31), QDate(2026, 12, 22)}) {
        EXPECT_EQ(shortDate(d), d.toString(QStringLiteral("MM/dd/yy")));
        EXPECT_EQ(dayOfShortDate(shortDate(d), kToday), d);
    }
}

TEST(ServerDates, ReadsTheTimeAfterADate)
{
    const struct
    {
        const char *text;
        QTime expected;
    } cases[] = {
        {"08:00", QTime(8, 0)},
        {"8:00", QTime(8, 0)},
        {"14:30", QTime(14, 30)},
        {"14:30:00", QTime(14, 30)},
        {"2:30 PM", QTime(14, 30)},
        {"2:30pm", QTime(14, 30)},
        {"12:05 AM", QTime(0, 5)},
        {" 9:05 ", QTime(9, 5)},
        {"", QTime()},
        {"25:00", QTime()},
        {"8", QTime()},
        {"0800", QTime()},
        {"8:60", QTime()},
        {"13:00 PM", QTime()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeOfDay(QString::fromUtf8(c.text)), c.expected) << c.text;
}
