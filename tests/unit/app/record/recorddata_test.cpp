/*
 * Checks the parsers that turn the server's lines into records, and the small rules that turn
 * those records into captions, colours and messages. The parsers take a list of lines and split
 * each at the carets, so most cases are about which piece lands in which field and what happens
 * when pieces or lines are absent. Nothing here needs a session or a server, and the current day
 * is passed in where it counts.
 */
#include "app/record/recorddata.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The third piece decides: both HGB and Hemoglobin mean hemoglobin, while HCT or no line at all
// does not.
TEST(RecordData, HematocritAndHemoglobin)
{
    const struct
    {
        const char *line;
        bool hemoglobin;
    } cases[] = {
        {"41.2^12/01/26^HCT", false},
        {"13.1^12/01/26^HGB", true},
        {"13.1^12/01/26^Hemoglobin", true},
        {"", false},
    };
    for (const auto &c : cases) {
        // The row with the empty text stands for an answer without lines, which is not the same as
        // one empty line.
        const HematocritLine h =
            parseHematocrit(c.line[0] ? QStringList {s(c.line)} : QStringList {});
        EXPECT_EQ(h.hemoglobin, c.hemoglobin) << c.line;
    }
    EXPECT_EQ(parseHematocrit({s("41.2^12/01/26^HCT")}).dateText, s("12/01/26"));
}

TEST(RecordData, InrHistoryNewestShownOldestOfferedFirst)
{
    // The lines come newest first. The first one supplies the last value and date, and the offers
    // are built in reverse, so offers[0] comes from the last line.
    const InrHistory h =
        parseInrHistory({s("2.5^x^12/20/26^3261220.0900"), s(">8^x^12/01/26^3261201.1000"),
                         s("999^x^11/01/26^3261101")});
    EXPECT_EQ(h.lastValue, s("2.5"));
    EXPECT_EQ(h.lastDateText, s("12/20/26"));
    ASSERT_EQ(h.offers.size(), 3);
    EXPECT_EQ(h.offers[0].value, s("999"));
    EXPECT_EQ(h.offers[2].label, s("12/20/26"));
    // The x value stays text: turned into a number it would lose the closing zeros of
    // "3261220.0900".
    EXPECT_EQ(h.offers[2].x, s("3261220.0900"));

    const InrHistory none = parseInrHistory({});
    EXPECT_TRUE(none.lastValue.isEmpty());
    EXPECT_TRUE(none.lastDateText.isEmpty());
    EXPECT_TRUE(none.offers.isEmpty());
}

TEST(RecordData, AddressLinesMoveUpAndPhonesCarryTheirCaptions)
{
    const struct
    {
        const char *address;
        // Each filled street line ends in a blank. The city line goes to the first free line below
        // the last street, except in the REAR case, where street 3 moves up and the city line
        // stays fourth.
        const char *lines[4];
        bool bad;
        // Set by the eighth piece, here ".121". An empty piece or a record that stops before it,
        // as in the REAR case, leaves it false.
        bool temporary;
    } cases[] = {
        {"1 MAIN ST^APT 2^REAR^SPRINGFIELD^IL^62701^0^",
         {"1 MAIN ST ", "APT 2 ", "REAR ", "SPRINGFIELD,  IL  62701 "},
         false,
         false},
        // Street 2 and 3 empty: the city line moves up into the second line.
        {"1 MAIN ST^^^SPRINGFIELD^IL^62701^1^.121",
         {"1 MAIN ST ", "SPRINGFIELD,  IL  62701 ", "", ""},
         true,
         true},
        // Street 2 empty: street 3 moves up.
        {"1 MAIN ST^^REAR^SPRINGFIELD^IL^62701",
         {"1 MAIN ST ", "REAR ", "", "SPRINGFIELD,  IL  62701 "},
         false,
         false},
        // No city, state or zip: no lone comma.
        {"1 MAIN ST^APT 2^^^^", {"1 MAIN ST ", "APT 2 ", " ", ""}, false, false},
        // Nothing at all.
        {"", {" ", "", "", ""}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const ContactRecord r = parseContact({s(c.address)}, {s("555-0100^555-0199")});
        const ContactDisplay &l = r.display;
        EXPECT_EQ(l.street1, s(c.lines[0]));
        EXPECT_EQ(l.street2, s(c.lines[1]));
        EXPECT_EQ(l.street3, s(c.lines[2]));
        EXPECT_EQ(l.cityLine, s(c.lines[3]));
        EXPECT_EQ(r.badAddress, c.bad);
        EXPECT_EQ(l.temporaryAddress, c.temporary);
        EXPECT_EQ(l.homePhone, s("555-0100"));
        EXPECT_EQ(l.workPhone, s("555-0199"));
    }
}

TEST(RecordData, AnticoagRecordLinesAndPieces)
{
    // Counting from 0, the pieces used include 1 goal, 2 indication, 3 next draw, 5 stop date, 7
    // agreement, 9 complexity, 10 messages, 11 morning meds, 12 entry status, 13 fee basis, 16
    // standing order, 17 reminder and 20 no-draw days. One caret too many or too few shifts
    // everything after it.
    QString line4 = s("^2.0-3.0^ATRIAL FIBRILLATION=I48.91^12/29/26@09:30^01/05/20^Indefinite^"
                      "lifelong^Y^01/06/20^1^2^1^TEMPSAVE^2^06/30/27^^07/01/27^12/22/26^0|^^35");
    // The six lines are told apart by position alone. In the list lines the text starts after the
    // first caret; in the last line the piece before that caret is the bridging flag.
    const AnticoagRecord r =
        parseAnticoagRecord({s("^call first^no IM shots"), s("^AF^CHF"), s("^wife^son"), line4,
                             s("^check^diet"), s("1^bridge with enoxaparin")});
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u';').toStdString();
    EXPECT_EQ(r.specialInstructions, (QStringList {s("call first"), s("no IM shots")}));
    EXPECT_EQ(r.risks, (QStringList {s("AF"), s("CHF")}));
    EXPECT_EQ(r.people, (QStringList {s("wife"), s("son")}));
    EXPECT_EQ(r.goalRange, s("2.0-3.0"));
    // The indication is split at the equals sign into its text and its code.
    EXPECT_EQ(r.indicationText, s("ATRIAL FIBRILLATION"));
    EXPECT_EQ(r.indicationCode, s("I48.91"));
    EXPECT_EQ(r.nextDrawText, s("12/29/26@09:30"));
    EXPECT_EQ(r.stopDateText, s("Indefinite"));
    EXPECT_EQ(r.signedAgreement, s("Y"));
    EXPECT_EQ(r.complexity, 1);
    EXPECT_EQ(r.messagePermission, 2);
    EXPECT_EQ(r.morningMeds, 1);
    EXPECT_EQ(r.savedEntryStatus, s("TEMPSAVE"));
    EXPECT_EQ(r.feeBasis, 2);
    EXPECT_EQ(r.standingOrderExpirationText, s("07/01/27"));
    EXPECT_EQ(r.reminderDateText, s("12/22/26"));
    EXPECT_EQ(r.noDrawDays, s("35"));
    EXPECT_EQ(r.reminderLines, (QStringList {s("check"), s("diet")}));
    EXPECT_TRUE(r.bridgingEligible);
    EXPECT_EQ(r.bridgingComments, QStringList {s("bridge with enoxaparin")});

    // A list ends at its first empty piece.
    EXPECT_EQ(parseAnticoagRecord({s("^one^^three")}).specialInstructions, QStringList {s("one")});
}

// Lines that are absent count as one problem together, while each unreadable number counts by
// itself: "x", "two" and "y" make three. An empty number is no problem, as the "whole" row shows
// with its empty pieces.
TEST(RecordData, ShortOrDamagedRecordsLoadWhatIsThereAndSaySo)
{
    const struct
    {
        const char *name;
        QStringList lines;
        int problems;
    } cases[] = {
        {"empty", {}, 1},
        {"three lines", {s("^a"), s("^b"), s("^c")}, 1},
        {"words for numbers",
         {s("^"), s("^"), s("^"), s("^^^^^^^^^x^two^^^y"), s("^"), s("0^")},
         3},
        {"whole", {s("^"), s("^"), s("^"), s("^^^^^^^^^0^2^1^^0"), s("^"), s("0^")}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AnticoagRecord r = parseAnticoagRecord(c.lines);
        EXPECT_EQ(r.problems.size(), c.problems) << r.problems.join(u';').toStdString();
        // Matters for the row with three problems: a complexity of "x" must stay unset and not
        // turn into 0, which is a valid level.
        EXPECT_FALSE(r.complexity.has_value() && c.problems == 3);
    }
    const AnticoagRecord shortOne = parseAnticoagRecord({s("^a"), s("^b"), s("^c")});
    EXPECT_EQ(shortOne.people, QStringList {s("c")});
    EXPECT_TRUE(shortOne.reminderLines.isEmpty());
    // The message names the procedure and carries the problem texts, here the count of lines that
    // arrived.
    const AppMessage m = incompleteRecordMessage(s("QXKT1 ACDATA"), shortOne.problems);
    EXPECT_TRUE(m.text.contains(s("\"QXKT1 ACDATA\"")));
    EXPECT_TRUE(m.text.contains(s("3 of 6 lines")));
}

TEST(RecordData, ReminderAndNoDrawDays)
{
    const QDate today(2026, 12, 22);
    const struct
    {
        const char *date;
        // 0 is no reminder, 1 one still to come, 2 one that is due. The day itself counts as due,
        // and so does a day already past.
        int state;
    } reminders[] = {{"", 0}, {"12/23/26", 1}, {"12/22/26", 2}, {"12/01/26", 2}};
    for (const auto &r : reminders) {
        const ReminderPresentation p =
            reminderFor(s(r.date), {s("check"), s("diet")}, s("DOE,JOHN"), today);
        EXPECT_EQ(p.state, r.state) << r.date;
        if (r.state == 2) {
            EXPECT_EQ(p.message,
                      s("Anticoagulation Reminder message for DOE,JOHN: \r\n check diet"));
        }
    }

    const struct
    {
        const char *digits;
        // Digits 1 to 5 stand for Monday to Friday. Each name but Mon brings its own blank in
        // front, which is why "35" gives a caption that starts with one.
        const char *caption;
    } days[] = {{"35", " Wed Fri"}, {"12345", "Mon Tues Wed Thur Fri"}, {"1", "Mon"}, {"", ""}};
    for (const auto &d : days)
        EXPECT_EQ(presentNoDrawDays(s(d.digits)).caption, s(d.caption)) << d.digits;
    // The order of the digits doesn't matter: 3 sets days[2] and 5 sets days[4].
    const NoDrawPresentation p = presentNoDrawDays(s("53"));
    EXPECT_TRUE(p.days[2] && p.days[4] && !p.days[0] && !p.days[1] && !p.days[3]);
}

TEST(RecordData, SalutationAndLetterName)
{
    EXPECT_EQ(salutationFor(s("M")), s("Mr. "));
    EXPECT_EQ(salutationFor(s("F")), s("Ms. "));
    EXPECT_EQ(salutationFor(s("")), QString());
    EXPECT_EQ(letterNameFor(s("Ms. "), s("HARTWELL,MARGARET")), s("Ms. MARGARET HARTWELL"));
    // A name without a comma has no first name to move forward, and the blank before the surname
    // stays even with no salutation.
    EXPECT_EQ(letterNameFor(QString(), s("CHER")), s(" CHER"));
}

// Both bounds belong to the goal: 2.0 and 3.0 are in, 1.9 and 3.1 are out. A value with < or > is
// out of goal, "<1.0" even with no goal to compare. 999, text with leading blanks and words leave
// the colour as it was.
TEST(RecordData, LastInrColourAgainstTheGoal)
{
    const struct
    {
        const char *inr;
        const char *goal;
        InrColour colour;
    } cases[] = {
        {"3.0", "2.0-3.0", InrColour::InGoal},     {"3.1", "2.0-3.0", InrColour::OutOfGoal},
        {"2.0", "2.0-3.0", InrColour::InGoal},     {"1.9", "2.0-3.0", InrColour::OutOfGoal},
        {"<1.0", "", InrColour::OutOfGoal},        {">8", "2.0-3.0", InrColour::OutOfGoal},
        {"999", "2.0-3.0", InrColour::Unchanged},  {"  2.5", "2.0-3.0", InrColour::Unchanged},
        {"2.5", "", InrColour::Unchanged},         {"", "2.0-3.0", InrColour::Unchanged},
        {"CANC", "2.0-3.0", InrColour::Unchanged},
    };
    for (const auto &c : cases)
        EXPECT_EQ(colourLastInr(s(c.inr), s(c.goal)).colour, c.colour) << c.inr << " " << c.goal;
    const InrColouring g = colourLastInr(s("2.5"), s("2.0-3.0"));
    EXPECT_EQ(g.goalLow, 2.0f);
    EXPECT_EQ(g.goalHigh, 3.0f);
}

TEST(RecordData, OutsideInrsRaiseTheAxisAndMayBeNewer)
{
    // Oldest first: the 9 is walked last and decides the maximum.
    const OutsideInrs o = parseOutsideInrs({s("9^3261101^11/01/26"), s("12^3261115^11/15/26"),
                                            s("^3261120^11/20/26"), s("2.2^3261201^12/01/26")});
    EXPECT_EQ(o.axisMaximum, 9.0);
    // Four lines give three offers, because the one without a value is dropped.
    ASSERT_EQ(o.offers.size(), 3);
    // The input runs from oldest to newest and the offers the other way round, so the last line
    // comes first.
    EXPECT_EQ(o.offers[0].value, s("2.2"));
    EXPECT_EQ(o.newestValue, s("2.2"));
    EXPECT_EQ(o.newestDateText, s("12/01/26"));
    EXPECT_FALSE(parseOutsideInrs({}).axisMaximum.has_value());

    // 2 means the outside INR, given first, is of a later day than the other. The same day, an
    // earlier day or no date to compare with gives 1.
    EXPECT_EQ(outsideInrCompare(s("12/21/26"), s("12/20/26")), 2);
    EXPECT_EQ(outsideInrCompare(s("12/20/26"), s("12/20/26")), 1);
    EXPECT_EQ(outsideInrCompare(s("12/19/26"), s("12/20/26")), 1);
    EXPECT_EQ(outsideInrCompare(s("12/21/26"), QString()), 1);
}

} // namespace
