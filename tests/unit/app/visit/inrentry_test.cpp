/*
 * Pins the rules for entering an INR or HCT from an outside laboratory. CompareCalendarDays
 * decides which of two days is newer, the key and text filters decide what may be typed or pasted,
 * and acceptOutsideLab either refuses the entry or says what becomes of the header, the previous
 * INR and the HCT. The header holds its date as text while the previous INR holds a QDate, so many
 * expectations check the same day in both forms. The numeric filters take their decimal separator
 * from the workstation locale, which one test replaces.
 */
#include "app/visit/inrentry.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

// Text made from "" compares equal to a default QString, which lets the tables write "" where a
// value is absent.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A fixed day keeps the future-date check independent of the clock; lab() passes it as today.
const QDate kToday(2026, 12, 22);

TEST(InrEntry, CalendarDaysIgnoreTheTimeAndTheZeroDateIsEarliest)
{
    const struct
    {
        QDate first;
        QDate second;
        // 1 when the first day is the same as or later than the second, 2 when the second is
        // later. A tie therefore counts as new enough.
        int order;
    } cases[] = {
        {kToday, kToday, 1},
        {kToday, kToday.addDays(1), 2},
        {kToday.addDays(1), kToday, 1},
        // Year before month before day.
        {QDate(2027, 1, 1), QDate(2026, 12, 31), 1},
        {QDate(2026, 11, 30), QDate(2026, 12, 1), 2},
        {kToday, QDate(), 1},
        {kToday, QDate(1899, 12, 30), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareCalendarDays(c.first, c.second), c.order)
            << qPrintable(c.first.toString()) << " / " << qPrintable(c.second.toString());
}

TEST(InrEntry, TheZeroDateIsReplacedByTheHeadersDateAndSaysSo)
{
    // No previous INR: the header's INR is compared against and becomes the previous one.
    DayComparison c = CompareCalendarDays(QDate(2026, 12, 10), PreviousInr {},
                                          HeaderInr {s("2.4"), s("12/20/26")});
    // 10 December is measured against the header's 20 December, so the second day is the later
    // one. The result also carries the previous INR actually used, with the header's date text
    // turned into a QDate.
    EXPECT_EQ(c.order, 2);
    EXPECT_EQ(c.previous.date, QDate(2026, 12, 20));
    EXPECT_EQ(c.previous.value, s("2.4"));
    // A previous INR with a date keeps it, whatever the header shows.
    c = CompareCalendarDays(QDate(2026, 12, 10), PreviousInr {QDate(2026, 12, 1), s("3.0")},
                            HeaderInr {s("2.4"), s("12/20/26")});
    // 10 December is later than the previous 1 December. Had the header's 20 December been used,
    // the order would have been 2.
    EXPECT_EQ(c.order, 1);
    EXPECT_EQ(c.previous.value, s("3.0"));
    // Nothing anywhere: any day is as new.
    c = CompareCalendarDays(QDate(2000, 1, 1), PreviousInr {}, HeaderInr {});
    EXPECT_EQ(c.order, 1);
    // With no date on either side the previous date stays zero, so a caller has to test it with
    // isZeroDate before showing it.
    EXPECT_TRUE(isZeroDate(c.previous.date));
}

TEST(InrEntry, NumericKeyFilterJudgesTheTextTheKeyWouldMake)
{
    const struct
    {
        const char *text;
        int cursor;
        // -1 with length 0 means no selection. Otherwise the selected range is replaced, and its
        // start decides where the key lands, not the cursor: in the last row the cursor is at 2
        // but the selection at 3, giving 2.59. Inserting at the cursor would give 2.955, a third
        // decimal.
        int selectionStart;
        int selectionLength;
        char16_t key;
        // The largest number of digits allowed after the separator. It limits the resulting text,
        // so a digit typed ahead of the separator still passes when the decimals are full: 1
        // before 2.55 gives 12.55.
        int decimals;
        bool passes;
    } cases[] = {
        {"", 0, -1, 0, u'2', 2, true},
        {"2", 1, -1, 0, u'.', 2, true},
        {"2.", 2, -1, 0, u'5', 2, true},
        {"2.5", 3, -1, 0, u'5', 2, true},
        {"2.55", 4, -1, 0, u'1', 2, false}, // a third decimal
        {"41.2", 4, -1, 0, u'5', 1, false}, // a second decimal of the HCT
        {"2.5", 3, -1, 0, u'.', 2, false}, // a second separator
        {"2.55", 0, -1, 0, u'1', 2, true}, // a digit before the separator
        {"2.55", 1, -1, 0, u'.', 2, false},
        {"", 0, -1, 0, u'.', 2, false}, // "." alone is no number
        {"5", 0, -1, 0, u'.', 2, true}, // ".5" is
        {"2", 1, -1, 0, u'a', 2, false},
        {"2", 1, -1, 0, u'-', 2, false},
        {"2", 1, -1, 0, u',', 2, false}, // not the workstation's separator
        {"2.55", 4, -1, 0, u'\b', 2, true}, // backspace always
        {"2.55", 4, 2, 2, u'7', 2, true}, // the selection is replaced
        {"2.55", 4, 0, 4, u'.', 2, false},
        {"2.55", 2, 3, 1, u'9', 2, true},
    };
    for (const auto &c : cases) {
        const EditState edit {s(c.text), c.cursor, c.selectionStart, c.selectionLength};
        EXPECT_EQ(NumericKeyFilter(edit, QChar(c.key), c.decimals), c.passes)
            << c.text << " + " << QString(QChar(c.key)).toStdString();
    }
}

TEST(InrEntry, TheDecimalSeparatorIsTheWorkstations)
{
    // The object is named so that it lives to the end of the test; an unnamed temporary would be
    // destroyed before the checks below run.
    ScopedWorkstationLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(NumericKeyFilter({s("2"), 1, -1, 0}, u',', 2));
    EXPECT_FALSE(NumericKeyFilter({s("2"), 1, -1, 0}, u'.', 2));
    EXPECT_FALSE(NumericKeyFilter({s("2,55"), 4, -1, 0}, u'1', 2));
    EXPECT_FALSE(NumericKeyFilter({s("2,5"), 3, -1, 0}, u',', 2));
    EXPECT_TRUE(convertsToNumber(s("2,5")));
    // The point groups thousands in German, yet 2.5 is refused rather than read as 25.
    EXPECT_FALSE(convertsToNumber(s("2.5")));
    EXPECT_TRUE(numericTextAllowed(s("41,2"), 1));
    EXPECT_FALSE(numericTextAllowed(s("41.2"), 1));
}

TEST(InrEntry, PastedNumbersKeepTheKeyRule)
{
    // Empty text passes although it is no number, unlike a lone separator typed into an empty
    // field.
    EXPECT_TRUE(numericTextAllowed(s(""), 2));
    EXPECT_TRUE(numericTextAllowed(s("12.25"), 2));
    EXPECT_FALSE(numericTextAllowed(s("12.255"), 2));
    EXPECT_FALSE(numericTextAllowed(s("1.2.3"), 2));
    EXPECT_FALSE(numericTextAllowed(s("2^5"), 2));
    // The inserted text may be longer than one character, which is what a paste needs: 12 placed
    // after the first character of 2.5 gives 212.5.
    EXPECT_EQ(textAfterKey({s("2.5"), 1, -1, 0}, s("12")), s("212.5"));
    // The selection covers all three characters, so nothing of the old text remains.
    EXPECT_EQ(textAfterKey(
                  {
                      s("2.5"),
                      3,
                      0,
                      3,
                  },
                  s("7")),
              s("7"));
}

TEST(InrEntry, LocationAndPhoneKeepToTheirCharacters)
{
    for (char16_t c : std::u16string(u"Az09 ,\b"))
        EXPECT_TRUE(locationKeyAllowed(QChar(c))) << int(c);
    // The accented letter shows that being a letter is not enough for the location.
    for (char16_t c : std::u16string(u"^|.-'#\u00e9"))
        EXPECT_FALSE(locationKeyAllowed(QChar(c))) << int(c);
    for (char16_t c : std::u16string(u"0189()-xX\b"))
        EXPECT_TRUE(phoneKeyAllowed(QChar(c))) << int(c);
    // A blank is refused here although the location accepts it, and of the letters tried only x
    // and X pass.
    for (char16_t c : std::u16string(u" .+a^|"))
        EXPECT_FALSE(phoneKeyAllowed(QChar(c))) << int(c);

    // Line feeds become blanks, carriage returns go, and so do the record's delimiters.
    EXPECT_EQ(cleanLocationText(s("CITY LAB\r\nNORTH")), s("CITY LAB NORTH"));
    // Delimiters are dropped without leaving a blank, so the text on both sides closes up.
    EXPECT_EQ(cleanLocationText(s("LAB^1|2")), s("LAB12"));
    EXPECT_EQ(cleanPhoneText(s("(555) 010-0100 x12^")), s("(555)010-0100x12"));
}

// Builds an input that is accepted as long as inr is not empty and labDate is not after kToday.
// The HCT, the cleared INR and the unfinished-visit flag keep their defaults until a test sets
// them.
OutsideLabInput lab(const char *inr, QDate labDate, HeaderInr header = {})
{
    OutsideLabInput in;
    in.location = s("CITY LAB");
    in.inr = s(inr);
    in.labDate = labDate;
    in.today = kToday;
    in.header = std::move(header);
    return in;
}

TEST(InrEntry, AnOutsideLabIsCheckedInOrder)
{
    // The first three rows each repair the fault reported by the row before, which proves the
    // order location, value, date. The fourth shows that an HCT alone satisfies the value check,
    // and the fifth that today is not a future date.
    const struct
    {
        const char *location;
        const char *inr;
        const char *hct;
        QDate date;
        const char *caption; // nullptr: accepted
        OutsideLabField field;
    } cases[] = {
        // The location first, even when everything else is missing too.
        {"", "", "", kToday.addDays(1), "Location Required", OutsideLabField::Location},
        {"LAB", "", "", kToday.addDays(1), "Lab Value Needed", OutsideLabField::Value},
        {"LAB", "2.5", "", kToday.addDays(1), "Future Date Entered", OutsideLabField::Date},
        {"LAB", "", "41", kToday.addDays(1), "Future Date Entered", OutsideLabField::Date},
        {"LAB", "2.5", "", kToday, nullptr, {}},
        {"LAB", "", "41", kToday.addDays(-3), nullptr, {}},
    };
    for (const auto &c : cases) {
        OutsideLabInput in = lab(c.inr, c.date, {s("2.0"), s("12/01/26")});
        in.location = s(c.location);
        in.hct = s(c.hct);
        const OutsideLabDecision d = acceptOutsideLab(in);
        if (!c.caption) {
            EXPECT_FALSE(d.refusal) << c.inr << c.hct;
            continue;
        }
        // ASSERT stops the test here, because the following lines dereference the refusal.
        ASSERT_TRUE(d.refusal) << c.caption;
        EXPECT_EQ(d.refusal->caption, s(c.caption));
        EXPECT_EQ(d.refusal->flags, unsigned(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(d.refusedField, c.field);
        // A refusal changes nothing.
        EXPECT_EQ(d.header, in.header);
    }
}

TEST(InrEntry, TheHeaderTakesAnOutsideInrThatIsNotOlder)
{
    const struct
    {
        const char *name;
        QDate labDate;
        HeaderInr header;
        const char *clearedValue;
        const char *clearedDate;
        // An unfinished visit takes the outside INR into the header even when it is older. The
        // historical question is still raised, and the previous INR remains the one the header
        // had.
        bool tempSaved;
        // The header after acceptance. A newly written date has no leading zeros, so 12/1/26
        // instead of 12/01/26 in the same-day row proves that the header was replaced and not
        // merely kept.
        HeaderInr shown;
        bool historical;
        PreviousInr previous;
    } cases[] = {
        {"newer",
         QDate(2026, 12, 21),
         {s("2.0"), s("12/01/26")},
         "",
         "",
         false,
         {s("3.1"), s("12/21/26")},
         false,
         {QDate(2026, 12, 1), s("2.0")}},
        {"same day",
         QDate(2026, 12, 1),
         {s("2.0"), s("12/01/26")},
         "",
         "",
         false,
         {s("3.1"), s("12/1/26")},
         false,
         {QDate(2026, 12, 1), s("2.0")}},
        {"older",
         QDate(2026, 11, 20),
         {s("2.0"), s("12/01/26")},
         "",
         "",
         false,
         {s("2.0"), s("12/01/26")},
         true,
         {QDate(2026, 12, 1), s("2.0")}},
        {"no header INR", QDate(2001, 1, 1), {}, "", "", false, {s("3.1"), s("1/1/01")}, false, {}},
        // A cleared INR is what an outside one is compared with, and shown back when older.
        {"older than the cleared",
         QDate(2026, 11, 20),
         {},
         ">8",
         "12/01/26",
         false,
         {s(">8"), s("12/01/26")},
         true,
         {QDate(2026, 12, 1), s(">8")}},
        {"older, unfinished visit",
         QDate(2026, 11, 20),
         {s("2.0"), s("12/01/26")},
         "",
         "",
         true,
         {s("3.1"), s("11/20/26")},
         true,
         {QDate(2026, 12, 1), s("2.0")}},
    };
    for (const auto &c : cases) {
        OutsideLabInput in = lab("3.1", c.labDate, c.header);
        in.clearedValue = s(c.clearedValue);
        in.clearedDate = s(c.clearedDate);
        in.tempSavedEntry = c.tempSaved;
        const OutsideLabDecision d = acceptOutsideLab(in);
        ASSERT_FALSE(d.refusal) << c.name;
        EXPECT_EQ(d.header.value, c.shown.value) << c.name;
        EXPECT_EQ(d.header.dateText, c.shown.dateText) << c.name;
        EXPECT_EQ(d.historicalQuestion, c.historical) << c.name;
        // The order is unchecked exactly when the outside INR went into the header: it was not
        // older, or the visit was unfinished.
        EXPECT_EQ(d.uncheckInrOrder, !c.historical || c.tempSaved) << c.name;
        EXPECT_EQ(d.previous.date, c.previous.date) << c.name;
        EXPECT_EQ(d.previous.value, c.previous.value) << c.name;
    }
}

TEST(InrEntry, AnHctAloneLeavesTheVisitsInr)
{
    OutsideLabInput in = lab("", QDate(2026, 12, 21), {s("2.0"), s("12/01/26")});
    in.hct = s("41.5");
    // This flag would put even an older INR into the header, so leaving it set shows that without
    // an INR the header is untouched regardless.
    in.tempSavedEntry = true;
    const OutsideLabDecision d = acceptOutsideLab(in);
    ASSERT_FALSE(d.refusal);
    EXPECT_EQ(d.header, in.header);
    EXPECT_FALSE(d.uncheckInrOrder);
    EXPECT_FALSE(d.historicalQuestion);
    EXPECT_TRUE(d.hctReplacesHeader);
}

TEST(InrEntry, AnOlderHctAsksANewerOneReplaces)
{
    const struct
    {
        const char *recorded;
        QDate labDate;
        // Only a laboratory day before the recorded one asks, and then replaces stays false. The
        // same day, a later day or no recorded date replaces without asking.
        bool ask;
        bool replaces;
    } cases[] = {
        {"12/10/26", QDate(2026, 12, 9), true, false},
        {"12/10/26", QDate(2026, 12, 10), false, true},
        {"12/10/26", QDate(2026, 12, 20), false, true},
        {"", QDate(2026, 12, 9), false, true},
    };
    for (const auto &c : cases) {
        OutsideLabInput in = lab("2.5", c.labDate);
        in.hct = s("40");
        in.headerHctDateText = s(c.recorded);
        const OutsideLabDecision d = acceptOutsideLab(in);
        EXPECT_EQ(d.askHctReplacement, c.ask) << c.recorded;
        EXPECT_EQ(d.hctReplacesHeader, c.replaces) << c.recorded;
    }
    // Without an HCT, no question and nothing replaced.
    OutsideLabInput in = lab("2.5", QDate(2026, 12, 9));
    // 9 December is older than this date, so the question would be asked if an HCT had been
    // entered.
    in.headerHctDateText = s("12/10/26");
    EXPECT_FALSE(acceptOutsideLab(in).askHctReplacement);
    EXPECT_FALSE(acceptOutsideLab(in).hctReplacesHeader);
}

TEST(InrEntry, ClearThenUndoRestoresExactly)
{
    // The value is not a plain number, so it must survive clearing and undoing as text.
    const HeaderInr shown {s(">8.0"), s("12/20/26")};
    const InrClearing cleared = clearInr(shown, {});
    EXPECT_EQ(cleared.header, HeaderInr {});
    EXPECT_EQ(cleared.cleared, shown);
    EXPECT_EQ(undoClearInr(cleared.cleared).header, shown);
    // Clearing an empty header (the missed appointment after a clear) keeps what was kept.
    EXPECT_EQ(clearInr(HeaderInr {}, shown).cleared, shown);
    // Value and date are kept separately: the new 2.1 displaces the old value, while the blank
    // date leaves 12/20/26 in place.
    EXPECT_EQ(clearInr({s("2.1"), {}}, shown).cleared, (HeaderInr {s("2.1"), s("12/20/26")}));
}

} // namespace
