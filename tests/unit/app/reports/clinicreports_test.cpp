// The clinic reports without widgets: what each report sends for the chosen clinic, what
// the page shows of an answer, the 45-day load's lines read for the chart, and the page
// that is printed.
#include "app/reports/clinicreports.h"
#include "common/clock.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(ClinicReports, ParametersCarryTheDaysAsTypedAndTheChosenClinicsNumber)
{
    // The number is the part before the semicolon. A value without a semicolon is taken whole, as
    // "7" shows, and an empty one gives an empty number.
    const ReportClinic clinic = reportClinic(s("12;ANTICOAG CLINIC"), s("ANTICOAG CLINIC"));
    EXPECT_EQ(clinic.number, s("12"));
    EXPECT_EQ(clinic.name, s("ANTICOAG CLINIC"));
    EXPECT_EQ(reportClinic(s("7"), s("X")).number, s("7"));
    EXPECT_EQ(reportClinic(QString(), s("X")).number, QString());

    // The day fields are not checked: an empty or odd count goes to the server as it is.
    EXPECT_EQ(percentInGoalParameters(s("30"), clinic), (QStringList {s("30"), s("12")}));
    EXPECT_EQ(percentInGoalParameters(QString(), clinic), (QStringList {QString(), s("12")}));
    EXPECT_EQ(lostToFollowUpParameters(s("4a"), clinic), (QStringList {s("4a"), s("12")}));
    // The load has a fixed span, so no count of days is sent, only the clinic.
    EXPECT_EQ(clinicLoadParameters(clinic), QStringList {s("12")});
}

TEST(ClinicReports, PercentInGoalCaptionAndNamesFromTheAnswer)
{
    // The first line of an answer is the percentage and the rest are names. An empty first line
    // turns the caption into "No Activity" but does not stop the names from being read. The days
    // go into the caption as typed, so an empty field leaves two blanks before "days".
    const struct
    {
        const char *name;
        QString days;
        QStringList lines;
        QString caption;
        QStringList notAtGoal;
    } cases[] = {
        {"a percentage and two names",
         s("30"),
         {s("87.5"), s("SMITH,ANN  INR 1.4"), s("BROWN,BOB  no INR")},
         s("EAST: 87.5% Last 30 days."),
         {s("SMITH,ANN  INR 1.4"), s("BROWN,BOB  no INR")}},
        {"no visit in the period", s("14"), {QString()}, s("EAST: No Activity Last 14 days."), {}},
        // Names can come without a percentage; empty lines are kept as received.
        {"names without a percentage",
         s("7"),
         {QString(), s("DOE,JANE"), QString(), s("ROE,RICH")},
         s("EAST: No Activity Last 7 days."),
         {s("DOE,JANE"), QString(), s("ROE,RICH")}},
        {"an empty day field", QString(), {s("100")}, s("EAST: 100% Last  days."), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PercentInGoalDisplay> d =
            percentInGoalDisplay(s("EAST"), c.days, c.lines);
        // Must hold before the optional is dereferenced below.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->caption, c.caption);
        EXPECT_EQ(d->notAtGoal, c.notAtGoal);
    }
    // No lines at all: nothing to show (the page keeps what it showed).
    EXPECT_FALSE(percentInGoalDisplay(s("EAST"), s("30"), {}).has_value());
}

TEST(ClinicReports, ListTitlesAndTheLostToFollowUpLines)
{
    EXPECT_EQ(clinicLoadTitle(s("EAST")), s("EAST: Forty-five Day Clinic Load"));
    EXPECT_EQ(lostToFollowUpTitle(s("EAST")), s("EAST: Patients Lost to Follow-Up"));
    // Only an answer without any lines gets the standing sentence, so the list is never left blank
    // without an explanation.
    EXPECT_EQ(lostToFollowUpLines({}), QStringList {s("No patient lost to follow-up noted")});
    const QStringList two {s("DOE,JANE  last 9/1/26"), s("ROE,RICH  last 8/2/26")};
    EXPECT_EQ(lostToFollowUpLines(two), two);
    // A single empty line is an answer, shown as received.
    EXPECT_EQ(lostToFollowUpLines({QString()}), QStringList {QString()});
}

TEST(ReportHints, EachPanelHidesTheOneItCoversAndLeavingHidesItsOwn)
{
    using E = ReportHints::Event;
    // The three are separate flags and not one current panel, because percent and lost can be
    // shown at the same time.
    struct Shown
    {
        bool percent, load, lost;
    };
    // The percent hint has two holders, the mouse over its caption and the focus on its button,
    // and it goes only when both are gone. With the focus in, leaving the caption keeps it; with
    // the mouse over it, losing the focus keeps it.
    const struct
    {
        const char *name;
        // Order matters. After focus in and entering the load caption the percent hint is hidden,
        // yet the focus is remembered, so leaving the load caption brings it back. Without the
        // focus, the same leave shows nothing.
        QList<E> events;
        Shown shown;
    } cases[] = {
        {"over the percent caption", {E::EnterPercentCaption}, {true, false, false}},
        {"off it again", {E::EnterPercentCaption, E::LeavePercentCaption}, {false, false, false}},
        {"the load hides the percent",
         {E::EnterPercentCaption, E::EnterLoadCaption},
         {false, true, false}},
        {"the percent hides the load",
         {E::EnterLoadCaption, E::PercentButtonFocusIn},
         {true, false, false}},
        {"lost hides the load", {E::EnterLoadCaption, E::EnterLostCaption}, {false, false, true}},
        {"lost does not hide the percent",
         {E::PercentButtonFocusIn, E::EnterLostCaption},
         {true, false, true}},
        {"the focused button keeps it",
         {E::EnterPercentCaption, E::PercentButtonFocusIn, E::LeavePercentCaption},
         {true, false, false}},
        {"the mouse keeps it after the focus",
         {E::PercentButtonFocusIn, E::EnterPercentCaption, E::PercentButtonFocusOut},
         {true, false, false}},
        {"focus gone, mouse gone",
         {E::PercentButtonFocusIn, E::PercentButtonFocusOut},
         {false, false, false}},
        {"back after the load while focused",
         {E::PercentButtonFocusIn, E::EnterLoadCaption, E::LeaveLoadCaption},
         {true, false, false}},
        {"not back without the focus",
         {E::EnterLoadCaption, E::LeaveLoadCaption},
         {false, false, false}},
        {"leaving lost", {E::EnterLostCaption, E::LeaveLostCaption}, {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, since the state builds up from event to event.
        ReportHints hints;
        for (E e : c.events)
            hints.apply(e);
        EXPECT_EQ(hints.percentShown(), c.shown.percent);
        EXPECT_EQ(hints.loadShown(), c.shown.load);
        EXPECT_EQ(hints.lostShown(), c.shown.lost);
    }
}

TEST(ClinicLoadLines, ADateFirstAndTheLastNumberAsTotal)
{
    // Today and the locale are both fixed, so that the result does not depend on the day or the
    // machine the test runs on.
    const FixedClock clock(QDate(2026, 12, 22));
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate dec22(2026, 12, 22);
    // In the seven-digit form the first three digits are the year less 1700: 3261222 is 326 + 1700
    // = 2026, month 12, day 22, and 3270104 is 4 January 2027. A time after the point is ignored.
    // 3261322 fails because there is no month 13, and 32612225 because it has a digit too many.
    const struct
    {
        const char *line;
        // The total is the last number after the date, so "4 am 10 pm 14" gives 14. The year
        // belongs to the date and cannot serve as total, which is why "Dec 22, 2026" alone is not
        // read. 14.0 counts as 14, but 14.5 is refused, and so is a total as large as 100000.
        std::optional<DayLoad> read;
    } cases[] = {
        {"3261222^14", DayLoad {dec22, 14}},
        {"3261222.0900^3", DayLoad {dec22, 3}},
        {"3270104  5 patients", DayLoad {QDate(2027, 1, 4), 5}},
        {"12/22/2026^TUE^14", DayLoad {dec22, 14}},
        {"12/22/26 14", DayLoad {dec22, 14}},
        {"1/4/27: 2", DayLoad {QDate(2027, 1, 4), 2}},
        {"2026-12-22\t0", DayLoad {dec22, 0}},
        {"Dec 22, 2026  14", DayLoad {dec22, 14}},
        {"DEC 22,2026^14", DayLoad {dec22, 14}},
        {"December 22 2026 - 14", DayLoad {dec22, 14}},
        {"Tue Dec 22 2026 14", DayLoad {dec22, 14}},
        {"  12/22/26 4 am 10 pm 14", DayLoad {dec22, 14}},
        {"12/22/26 14.0", DayLoad {dec22, 14}},
        // Not read: no date first, no total, a date that does not exist, odd totals.
        {"Total 14", std::nullopt},
        {"14 12/22/26", std::nullopt},
        {"12/22/2026", std::nullopt},
        {"Dec 22, 2026", std::nullopt},
        {"3261222^", std::nullopt},
        {"3261322^4", std::nullopt},
        {"2/30/27 4", std::nullopt},
        {"32612225 4", std::nullopt},
        {"12/22/26x 4", std::nullopt},
        {"Foo 22, 2026 4", std::nullopt},
        {"Dec 22, 2026 14.5", std::nullopt},
        {"12/22/26 100000", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<DayLoad> read = readClinicLoadLine(s(c.line));
        // Asserted so that both optionals hold a value when they are compared below.
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.read);
        }
    }
}

// The workstation's own short date is read too (here day.month.year).
TEST(ClinicLoadLines, TheWorkstationsShortDate)
{
    const FixedClock clock(QDate(2026, 12, 22));
    const ScopedWorkstationLocale de(QLocale(QLocale::German, QLocale::Germany));
    // Read month first, this date would have a month 22 and fail, so the result shows that the
    // locale's order was used. The comma after the date is only a separator.
    const std::optional<DayLoad> read = readClinicLoadLine(s("22.12.26, 9"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (DayLoad {QDate(2026, 12, 22), 9}));
}

TEST(ClinicLoadLines, AnAnswerReadInDateOrderWithTheUnreadLinesKept)
{
    const FixedClock clock(QDate(2026, 12, 22));
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    // The 24th comes twice in two notations, 6 and 2, and ends up as one entry of 8, placed after
    // the 22nd although it was received first. Empty and blank lines go into neither list. "Clinic
    // closed 12/25" does contain a date, but not at its start, so it stays unread.
    const ClinicLoadReading r =
        readClinicLoad({s("3261224^6"), s("Clinic closed 12/25"), s("3261222^4"), s(""),
                        s("12/24/26 2"), s("  "), s("TOTAL 12")});
    // The repeated date's totals are added.
    EXPECT_EQ(r.days, (QList<DayLoad> {{QDate(2026, 12, 22), 4}, {QDate(2026, 12, 24), 8}}));
    EXPECT_EQ(r.unread, (QStringList {s("Clinic closed 12/25"), s("TOTAL 12")}));
    EXPECT_TRUE(readClinicLoad({}).days.isEmpty());
}

TEST(ClinicLoadChart, EveryDayOfTheSpanWithMissingDaysAtZero)
{
    const QDate today(2026, 12, 22);
    const QList<DayLoad> bars =
        clinicLoadChartDays({{QDate(2026, 12, 23), 5}, {QDate(2027, 1, 4), 9}}, today);
    // The span is today and the 44 days after it, which makes the last bar 4 February 2027. 4
    // January is 13 days after 22 December, hence index 13 below.
    ASSERT_EQ(bars.size(), 45);
    EXPECT_EQ(bars.first(), (DayLoad {today, 0}));
    EXPECT_EQ(bars.at(1), (DayLoad {QDate(2026, 12, 23), 5}));
    EXPECT_EQ(bars.at(13), (DayLoad {QDate(2027, 1, 4), 9}));
    EXPECT_EQ(bars.last(), (DayLoad {today.addDays(44), 0}));
    int sum = 0;
    for (const DayLoad &d : bars)
        sum += d.total;
    // 5 + 9 = 14: the other 43 days add nothing, and neither reading was lost or counted twice.
    EXPECT_EQ(sum, 14);

    // Days outside the 45 widen the span; far-off ones leave only the days read.
    const QList<DayLoad> wider =
        clinicLoadChartDays({{today.addDays(-2), 1}, {today.addDays(46), 2}}, today);
    // From two days before today to 46 days after it, both included: 2 + 1 + 46 = 49.
    ASSERT_EQ(wider.size(), 49);
    EXPECT_EQ(wider.first(), (DayLoad {today.addDays(-2), 1}));
    EXPECT_EQ(wider.last(), (DayLoad {today.addDays(46), 2}));
    // Filling 401 days would make the bars useless, so the gap stays unfilled and just the two
    // days read come back.
    const QList<DayLoad> far = clinicLoadChartDays({{today, 3}, {today.addDays(400), 2}}, today);
    EXPECT_EQ(far, (QList<DayLoad> {{today, 3}, {today.addDays(400), 2}}));
    // No days read gives no bars, not 45 bars of zero.
    EXPECT_TRUE(clinicLoadChartDays({}, today).isEmpty());
}

// What the page holds (how it lays out is the render test's).
TEST(ReportPage, TitleClinicRunAndLinesAsReceivedAndEscaped)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    // The same snapshot is used for all three kinds; clinic name and run time stay as set here,
    // and each part changes only what its page needs.
    ReportSnapshot r;
    r.kind = ReportSnapshot::Kind::PercentInGoal;
    r.clinicName = s("EAST & WEST <CLINIC>");
    r.ranAt = QDateTime(QDate(2026, 12, 22), QTime(9, 5, 30));
    r.daysText = s("30");
    r.caption = s("EAST & WEST <CLINIC>: 80% Last 30 days.");
    r.lines = {s("SMITH,ANN    1.4"), QString(), s("O'BRIEN,<PAT>")};
    const QString html = reportPageHtml(r);
    EXPECT_TRUE(html.contains(s(">Percent in Goal</h2>")));
    // The clinic name contains & and < so that a missing escape shows up in the page, in this line
    // as well as in the caption.
    EXPECT_TRUE(html.contains(s("Clinic: EAST &amp; WEST &lt;CLINIC&gt;<br>")));
    EXPECT_TRUE(html.contains(s("Run Tuesday, December 22, 2026 at 9:05:30 AM")));
    EXPECT_TRUE(html.contains(s("<b>EAST &amp; WEST &lt;CLINIC&gt;: 80% Last 30 days.</b>")));
    EXPECT_TRUE(html.contains(s("Patients not at goal at last visit (or no last INR):")));
    // Blanks inside a line and the empty line are kept.
    EXPECT_TRUE(html.contains(s(">SMITH,ANN    1.4\n\nO'BRIEN,&lt;PAT&gt;</div>")));
    // The column heading and the image belong to the load's page and must not appear on the
    // others.
    EXPECT_FALSE(html.contains(s("Date / Total Patients")));
    EXPECT_FALSE(html.contains(s("<img")));

    r.kind = ReportSnapshot::Kind::LostToFollowUp;
    // The day field is free text, so its content must be escaped like any other.
    r.daysText = s("<9");
    const QString lost = reportPageHtml(r);
    EXPECT_TRUE(lost.contains(s(">Patients Lost to Follow-Up</h2>")));
    EXPECT_TRUE(
        lost.contains(s("Active patients with no flow sheet activity over the last &lt;9 days:")));

    // The load's page carries the chart and says which lines it could not chart.
    r.kind = ReportSnapshot::Kind::ClinicLoad;
    r.lines = {s("3261222^4"), s("closed <25th>"), s("x")};
    // The chart's image and the list of unread lines are made by the caller and passed in. The
    // number in the note is the length of that list, 2 here, and its lines are joined with
    // semicolons; the first of the three lines was read and is not named.
    const QString load =
        reportPageHtml(r, s("data:image/png;base64,AAAA"), {s("closed <25th>"), s("x")});
    EXPECT_TRUE(load.contains(s(">Forty-five Day Clinic Load</h2>")));
    EXPECT_TRUE(
        load.contains(s("<img src=\"data:image/png;base64,AAAA\" width=\"660\" height=\"290\">")));
    EXPECT_TRUE(load.contains(
        s("2 lines are not charted (no date and total read): closed &lt;25th&gt;; x")));
    EXPECT_TRUE(load.contains(s("Date / Total Patients")));
    // Without an image passed in, the load's page leaves out the tag instead of showing an empty
    // picture.
    EXPECT_FALSE(reportPageHtml(r).contains(s("<img")));
}

} // namespace
