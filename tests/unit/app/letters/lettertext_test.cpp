/*
 * Checks the texts that go into patient letters, from small pieces up to whole field lists.
 * LetterTablets and AppointmentSentence format single values, ComposeMedChange returns either a
 * pair of letter texts or the caption of a warning, and CompletedVisitFields and
 * MissedAppointmentFields turn the values into name and text pairs for a report. The field tests
 * start from the same sample values and look the pairs up through a map. Tests whose expected text
 * spells out weekdays or months set a US English locale first, because those names depend on it.
 */
#include "app/letters/lettertext.h"
#include "common/workstation.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace cvn;

namespace {

// Turns the list of pairs into a map for lookup by name. A map would silently keep the last of two
// equal names, so a repeated field is reported before it is inserted.
QMap<QString, QString> asMap(const ReportFields &fields)
{
    QMap<QString, QString> map;
    for (const auto &f : fields) {
        // EXPECT is needed here because the ASSERT macros return without a value and do not
        // compile in a function that returns a map.
        EXPECT_FALSE(map.contains(f.first)) << f.first.toStdString() << " set twice";
        map.insert(f.first, f.second);
    }
    return map;
}

// A complete set with all three address lines and no toll-free number. The INR date is short text
// while today is a real date; the letter is expected to write both in long form.
LetterValues sampleValues()
{
    LetterValues v;
    v.LetterHeading = QStringLiteral("Anticoagulation Clinic");
    v.SiteAddress1 = QStringLiteral("1 Main St");
    v.SiteAddress2 = QStringLiteral("Building 4");
    v.SiteAddress3 = QStringLiteral("Springfield, IL 62701");
    v.ClinicFax = QStringLiteral("555-0199");
    v.ClinicPhone = QStringLiteral("555-0100");
    v.LetterName = QStringLiteral("Jane Q. Public");
    v.inrDate = QStringLiteral("12/20/26");
    v.inrValue = QStringLiteral("2.4");
    v.appointmentSentence = QStringLiteral("Monday, January 4, 2027.");
    v.today = QDate(2026, 12, 22);
    return v;
}

} // namespace

// The ending of the text decides, not its numeric value: .5, .25 and .75 become fraction signs,
// and a leading zero goes, so "0.5" prints as ½ alone. "1.50" equals 1.5 but stays as typed, as do
// 1.33 and whole numbers.
TEST(LetterTablets, FractionsOfTheEditAsTheLetterWritesThem)
{
    const struct
    {
        const char *typed;
        const char *printed;
    } cases[] = {{"1.5", "1½"}, {"0.5", "½"},     {"2.25", "2¼"}, {"0.75", "¾"},  {"1.33", "1.33"},
                 {"2", "2"},    {"1.50", "1.50"}, {"", ""},       {"10.5", "10½"}};
    for (const auto &c : cases)
        EXPECT_EQ(LetterTablets(QString::fromUtf8(c.typed)), QString::fromUtf8(c.printed))
            << c.typed;
}

// The mode picks the ending: 0 a plain full stop, 1 the clock time, 2 the morning, 3 the afternoon
// and 4 the lab wording. A mode outside these, here 7, leaves the date without a full stop.
TEST(AppointmentSentence, EndsAsTheTimeModeSays)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate day(2027, 1, 4);
    EXPECT_EQ(AppointmentSentence(day, std::nullopt, 0),
              QStringLiteral("Monday, January 4, 2027."));
    EXPECT_EQ(AppointmentSentence(day, std::nullopt, 3),
              QStringLiteral("Monday, January 4, 2027 in the afternoon."));
    EXPECT_EQ(AppointmentSentence(day, std::nullopt, 2),
              QStringLiteral("Monday, January 4, 2027 in the morning."));
    EXPECT_EQ(AppointmentSentence(day, std::nullopt, 4),
              QStringLiteral("Monday, January 4, 2027 per Lab procedures as directed."));
    EXPECT_EQ(AppointmentSentence(day, std::nullopt, 7), QStringLiteral("Monday, January 4, 2027"));
    // Mode 1 is the case that passes a time; 13:05 is written on a twelve-hour clock with a
    // leading zero, as "01:05 pm".
    EXPECT_EQ(AppointmentSentence(day, QTime(13, 5), 1),
              QStringLiteral("Monday, January 4, 2027 at 01:05 pm."));
}

// The starting day counts as the first day of the hold, so the sentence names one day fewer than
// was typed: 5 gives "for the next 4 days". 2 has its own wording, and 1 and 0 both name the
// starting day alone.
TEST(ComposeMedChange, HoldSentencesCountTheFurtherDays)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDate today(2026, 12, 22);
    const QString start = QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as "
                                         "you were directed on Tuesday, December 22, 2026");
    const struct
    {
        const char *days;
        QString first;
    } cases[] = {
        {"1", start + QStringLiteral(".  Then continue with the schedule below.\r\n")},
        {"0", start + QStringLiteral(".  Then continue with the schedule below.\r\n")},
        {"2",
         start
             + QStringLiteral(" and the next day.  Then continue with the schedule "
                              "below.\r\n")},
        {"5",
         start
             + QStringLiteral(" and for the next 4 days.  \r\n\r\nThen continue with the "
                              "schedule below.\r\n")},
    };
    for (const auto &c : cases) {
        MedChange change;
        change.kind = MedChange::Kind::Hold;
        change.holdDays = QString::fromLatin1(c.days);
        const ComposedLetter out = ComposeMedChange(change, today);
        // The texts are present only when composing succeeded, so the test has to stop here before
        // they are dereferenced.
        ASSERT_TRUE(out.texts) << c.days;
        EXPECT_EQ(out.texts->LetterText1, c.first) << c.days;
        EXPECT_TRUE(out.texts->LetterText2.startsWith(QStringLiteral("Please contact us if you "
                                                                     "have any questions")));
    }
}

// Without a number there are no texts, and the caption says which number is missing. An empty hold
// interval is not the same as "0", which does produce a letter.
TEST(ComposeMedChange, MissingNumbersStopWithTheirWarning)
{
    MedChange hold;
    hold.kind = MedChange::Kind::Hold;
    ComposedLetter out = ComposeMedChange(hold, QDate(2026, 12, 22));
    EXPECT_FALSE(out.texts);
    EXPECT_EQ(out.warningCaption, QStringLiteral("Hold Interval Needed"));

    MedChange take;
    take.kind = MedChange::Kind::Take;
    out = ComposeMedChange(take, QDate(2026, 12, 22));
    EXPECT_FALSE(out.texts);
    EXPECT_EQ(out.warningCaption, QStringLiteral("Number of Tablets Needed"));
}

TEST(ComposeMedChange, TakeAndWeeklyScheduleShareTheReminder)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    MedChange take;
    take.kind = MedChange::Kind::Take;
    take.tablets = QStringLiteral("2");
    take.pillStrength = QStringLiteral("5");
    const ComposedLetter t = ComposeMedChange(take, QDate(2026, 12, 22));
    ASSERT_TRUE(t.texts);
    EXPECT_EQ(t.texts->LetterText1,
              QStringLiteral("Using a 5mg tablet please take 2 tablets on Tuesday, December 22, "
                             "2026.  Then continue with the schedule below.\r\n"));
    // No kind is set, so the default applies, and that is the weekly schedule with its change
    // notice. It needs no number of days or tablets.
    MedChange weekly;
    const ComposedLetter w = ComposeMedChange(weekly, QDate(2026, 12, 22));
    ASSERT_TRUE(w.texts);
    EXPECT_TRUE(w.texts->LetterText1.contains(QStringLiteral("***CHANGE***")));
    // Both letters are composed before this comparison, so a change to the reminder in one kind
    // alone fails here. A hold closes with a different text, starting "Please contact us".
    EXPECT_EQ(w.texts->LetterText2, t.texts->LetterText2);
    EXPECT_TRUE(w.texts->LetterText2.startsWith(QStringLiteral("Remember to let us know")));
}

TEST(LetterFields, CompletedVisitSetsEveryTabledField)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    LetterValues v = sampleValues();
    CompletedVisitValues c;
    // Seven values from Sunday to Saturday, in the same order as the milligrams below. Index 1
    // ends up in MONT, index 3 in WEDT and index 6 in SATT.
    c.tablets = {QStringLiteral("1"),   QStringLiteral("1.5"), QStringLiteral("1"),
                 QStringLiteral("0.5"), QStringLiteral("1"),   QStringLiteral("1"),
                 QStringLiteral("1.33")};
    // Each amount is the tablet count times the 5 mg strength, for example 1.33 × 5 = 6.65.
    c.milligrams = {QStringLiteral("5"),   QStringLiteral("7.5"), QStringLiteral("5"),
                    QStringLiteral("2.5"), QStringLiteral("5"),   QStringLiteral("5"),
                    QStringLiteral("6.65")};
    c.pillStrength = QStringLiteral("5");
    c.AddText = QStringLiteral("line one\r\nline two");
    c.LetterText2 = QStringLiteral("closing");
    c.ProviderName = QStringLiteral("Dr. Who");
    const auto f = asMap(CompletedVisitFields(v, c));
    EXPECT_EQ(f.value(QStringLiteral("siteadr2")), QStringLiteral("Building 4"));
    EXPECT_EQ(f.value(QStringLiteral("siteadr3")), QStringLiteral("Springfield, IL 62701"));
    EXPECT_EQ(f.value(QStringLiteral("FAX")), QStringLiteral("FAX:      555-0199"));
    EXPECT_EQ(f.value(QStringLiteral("TDate")), QStringLiteral("December 22, 2026"));
    EXPECT_EQ(f.value(QStringLiteral("TollFreeTag")), QString());
    // The short date 12/20/26 is read back as a date and written out with its weekday.
    EXPECT_EQ(f.value(QStringLiteral("INR")),
              QStringLiteral("Your last INR was 2.4 taken on Sunday, December 20, 2026"));
    EXPECT_EQ(f.value(QStringLiteral("MONT")), QString::fromUtf8("1½"));
    EXPECT_EQ(f.value(QStringLiteral("WEDT")), QString::fromUtf8("½"));
    EXPECT_EQ(f.value(QStringLiteral("SATT")), QStringLiteral("1.33"));
    // Milligrams keep their decimals, unlike the tablet counts, where fraction signs are put in.
    EXPECT_EQ(f.value(QStringLiteral("SATM")), QStringLiteral("6.65"));
    EXPECT_EQ(f.value(QStringLiteral("Dose")),
              QStringLiteral("Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):"));
    EXPECT_EQ(f.value(QStringLiteral("addtext")), c.AddText);
    EXPECT_EQ(f.value(QStringLiteral("MNote")), QStringLiteral("closing"));
    EXPECT_EQ(f.value(QStringLiteral("ProvN")), QStringLiteral("Dr. Who"));
    // Absence is tested with contains, because value() returns an empty string for a missing name
    // as well as for an empty field.
    EXPECT_FALSE(f.contains(QStringLiteral("MAppt")));
    EXPECT_FALSE(f.contains(QStringLiteral("addinfo")));
}

// An empty second address line must not leave a gap: the third line takes its place and siteadr3
// is not set at all. Without an INR date the whole sentence is dropped, even though the sample
// still has a value of 2.4.
TEST(LetterFields, EmptySecondAddressMovesTheThirdUpAndNoInrDateNoSentence)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    LetterValues v = sampleValues();
    v.SiteAddress2.clear();
    v.inrDate.clear();
    v.TollFreePhone = QStringLiteral("800-555-0100");
    const auto f = asMap(CompletedVisitFields(v, {}));
    EXPECT_EQ(f.value(QStringLiteral("siteadr2")), QStringLiteral("Springfield, IL 62701"));
    EXPECT_FALSE(f.contains(QStringLiteral("siteadr3")));
    EXPECT_EQ(f.value(QStringLiteral("INR")), QString());
    // The label depends on the number set above; the sample values alone leave it empty.
    EXPECT_EQ(f.value(QStringLiteral("TollFreeTag")), QStringLiteral("or call Toll-free:"));
}

TEST(LetterFields, MissedAppointmentSetsOnlyItsOwn)
{
    const ScopedWorkstationLocale en(QLocale(QLocale::English, QLocale::UnitedStates));
    MissedAppointmentValues m;
    m.missedDate = QDate(2026, 12, 21);
    m.instructions = QStringLiteral("Call us\nBring your pills");
    const auto f = asMap(MissedAppointmentFields(sampleValues(), m));
    EXPECT_EQ(f.value(QStringLiteral("MAppt")), QStringLiteral("Monday, December 21, 2026"));
    // The instructions come with bare \n line ends and are expected in the letter as \r\n.
    EXPECT_EQ(f.value(QStringLiteral("addinfo")), QStringLiteral("Call us\r\nBring your pills"));
    EXPECT_EQ(f.value(QStringLiteral("X")), QStringLiteral("Jane Q. Public"));
    // These names belong to the completed visit letter; finding one here would mean the two field
    // lists had become mixed.
    for (const char *absent : {"INR", "SUNT", "SUNM", "Dose", "addtext", "MNote", "ProvN"})
        EXPECT_FALSE(f.contains(QLatin1String(absent))) << absent;
}
