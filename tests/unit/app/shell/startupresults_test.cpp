/*
 * Checks how start-up reads its input: the command line, the patient, provider and clinic lines,
 * the patient check and the chart lock. A record is a line cut into pieces at its carets. The
 * parsers turn such lines into small result types, and the apply functions copy a result into
 * RunValues, where lockParameter() finds the numbers it needs. Many cases are short, empty or
 * malformed input, for which the parsers must still give a defined result.
 */
#include "app/shell/startupresults.h"
#include "common/pieces.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(CommandLineTest, PatientFromTheLastDArgument)
{
    // The key is the text before the first equals sign and must be D or d as a whole, so DEBUG and
    // DD do not match, while D=a=b gives a=b. A bare D counts too: coming last, it replaces 123
    // with an empty number.
    const struct
    {
        QStringList arguments;
        const char *expected;
    } cases[] = {
        {{s("corvane")}, ""},
        {{s("corvane"), s("D=123")}, "123"},
        {{s("corvane"), s("d=123")}, "123"},
        {{s("corvane"), s("D=1"), s("S=host"), s("d=2")}, "2"},
        {{s("corvane"), s("D=123"), s("D")}, ""},
        {{s("corvane"), s("D=a=b")}, "a=b"},
        {{s("corvane"), s("DEBUG"), s("DD=5"), s("P=9200")}, ""},
        // The program's own path is never read as an argument.
        {{s("D=9")}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patientIdFromArguments(c.arguments), s(c.expected))
            << c.arguments.join(u' ').toStdString();
}

TEST(SsnTest, DashesWhereTheTextReaches)
{
    // A dash is written only when a digit follows it: 123 stays as it is, 1234 becomes 123-4, and
    // 12345 gets no dash at its end.
    const struct
    {
        const char *ssn;
        const char *shown;
    } cases[] = {
        {"123456789", "123-45-6789"},
        {"", ""},
        {"12", "12"},
        {"123", "123"},
        {"1234", "123-4"},
        {"12345", "123-45"},
        {"123456", "123-45-6"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatSsn(s(c.ssn)), s(c.shown)) << c.ssn;
}

TEST(PatientLineTest, ReadsItsPieces)
{
    // Pieces 4 and 5 are skipped, and so is the text after piece 10.
    const PatientLine p = parsePatientLine(
        s("123^DOE,JANE^F^unused^unused^123456789^12/22/2026^12;ANTICOAG^600^3261222.0930^extra"));
    EXPECT_TRUE(p.identified());
    EXPECT_EQ(p.PatientId, s("123"));
    EXPECT_EQ(p.PatientName, s("DOE,JANE"));
    EXPECT_EQ(p.PatientSex, s("F"));
    EXPECT_EQ(p.SsnText, s("123-45-6789"));
    // The date keeps its first eight characters, so 12/22/2026 is cut to 12/22/20.
    EXPECT_EQ(p.ServerToday, s("12/22/20"));
    EXPECT_EQ(p.ClinicLocation, s("12;ANTICOAG"));
    EXPECT_EQ(p.TimeoutSeconds, 600);
    EXPECT_EQ(p.EncounterDate, s("3261222.0930"));

    RunValues values;
    values.PatientId = s("999");
    applyPatientLine(p, values);
    EXPECT_EQ(values.PatientId, s("123"));
    EXPECT_EQ(values.HomeClinicLocation, s("12;ANTICOAG"));
    // Both locations start out equal; choosing a clinic later changes only ClinicLocation.
    EXPECT_EQ(values.ClinicLocation, values.HomeClinicLocation);
    EXPECT_EQ(values.TimeoutSeconds, 600);
}

TEST(PatientLineTest, NoPatientWritesOnlyTheNumber)
{
    // A number of 0, an empty line and an empty first piece all mean that there is no patient,
    // whatever the other pieces hold.
    for (const char *line : {"0^DOE,JANE^F^^^1^12/22/26^5^60^3261222", "", "^DOE,JANE"}) {
        const PatientLine p = parsePatientLine(s(line));
        EXPECT_FALSE(p.identified()) << line;
        RunValues values;
        values.PatientId = s("42");
        applyPatientLine(p, values);
        // The number is written even so, which keeps the earlier 42 from staying behind as the
        // current patient.
        EXPECT_EQ(values.PatientId, Piece(s(line), 1)) << line;
        EXPECT_TRUE(values.PatientName.isEmpty()) << line;
        EXPECT_TRUE(values.HomeClinicLocation.isEmpty()) << line;
    }
}

TEST(PatientLineTest, ShortLineGivesDefaults)
{
    const PatientLine p = parsePatientLine(s("7^DOE,J"));
    EXPECT_TRUE(p.identified());
    EXPECT_EQ(p.SsnText, QString());
    EXPECT_EQ(p.ServerToday, QString());
    // The line has no ninth piece, so the default of 300 seconds applies.
    EXPECT_EQ(p.TimeoutSeconds, 300);
    EXPECT_EQ(p.EncounterDate, QString());
}

TEST(PatientLineTest, TimeoutSecondsOnlyFromAUsableNumber)
{
    // The text must be a whole positive number; a leading blank is allowed, while 12x and 1.5 are
    // refused entirely. The upper limit comes from the milliseconds: 4294967 gives 4294967000,
    // which fits in 32 unsigned bits, but 4294968000 exceeds 4294967295 and falls back to 300.
    const struct
    {
        const char *text;
        int seconds;
    } cases[] = {
        {"", 300},        {"abc", 300},         {"60", 60},
        {" 90", 90},      {"12x", 300},         {"1.5", 300},
        {"0", 300},       {"-30", 300},         {"4294967", 4294967},
        {"4294968", 300}, {"99999999999", 300},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeoutSecondsFromText(s(c.text)), c.seconds) << c.text;
}

TEST(PatientCheckTest, Classification)
{
    // Only the exact texts 1 and 99 have a meaning of their own. The whole line is compared, so
    // 1^x counts as a known patient, and so does an empty answer.
    const struct
    {
        QStringList lines;
        PatientCheck check;
    } cases[] = {
        {{s("1")}, PatientCheck::NewPatient},     {{s("99")}, PatientCheck::ParametersMissing},
        {{s("0")}, PatientCheck::KnownPatient},   {{s("2")}, PatientCheck::KnownPatient},
        {{s("yes")}, PatientCheck::KnownPatient}, {{s("1^x")}, PatientCheck::KnownPatient},
        {{}, PatientCheck::KnownPatient},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parsePatientCheck(c.lines), c.check) << c.lines.join(u'|').toStdString();
}

TEST(ProviderLineTest, ThreePieces)
{
    RunValues values;
    applyProviderLine(parseProviderLine(s("77^SMITH,ANN^AS")), values);
    EXPECT_EQ(values.ProviderId, s("77"));
    EXPECT_EQ(values.ProviderName, s("SMITH,ANN"));
    EXPECT_EQ(values.ProviderInitials, s("AS"));
}

TEST(ClinicListTest, HeaderItemsAndPreselection)
{
    const ClinicList none = parseClinicList({s("0")});
    EXPECT_FALSE(none.configured);
    EXPECT_FALSE(parseClinicList({}).configured);

    // The empty last line is dropped, which leaves one item, and a lone item is preselected. Items
    // keep their full text, extra pieces included.
    const ClinicList one = parseClinicList({s("1"), s("ANTICOAG^12;ANTICOAG^x"), s("")});
    ASSERT_TRUE(one.configured);
    EXPECT_EQ(one.items, QStringList {s("ANTICOAG^12;ANTICOAG^x")});
    EXPECT_EQ(one.preselected, 0);

    const ClinicList two = parseClinicList({s("2"), s("B CLINIC^14"), s("A CLINIC^12")});
    EXPECT_EQ(two.items.size(), 2);
    EXPECT_EQ(two.preselected, -1);

    // Only a header of exactly 0, or no header at all, means that nothing is configured. This one
    // passes, with an empty list and no preselection.
    const ClinicList headerOnly = parseClinicList({s("0 clinics")});
    EXPECT_TRUE(headerOnly.configured);
    EXPECT_TRUE(headerOnly.items.isEmpty());
    EXPECT_EQ(headerOnly.preselected, -1);
}

TEST(ChartLockTest, FlagAndHolderOfLineFourPieceNineteen)
{
    const QString before = QString(18, u'^'); // pieces 1..18 empty
    // Piece 19 is split at the bar into flag and holder, and the next caret ends it, so ^^0 is not
    // part of the name. The holder is returned even when the flag is 0, so only lockedByOther
    // tells whether the chart is in use. Missing lines or pieces count as not locked.
    const struct
    {
        QStringList lines;
        bool locked;
        const char *holder;
    } cases[] = {
        {{s("a"), s("b"), s("c"), s("x") + before + s("1|JONES,BOB^^0")}, true, "JONES,BOB"},
        {{s("a"), s("b"), s("c"), before + s("1|JONES,BOB")}, true, "JONES,BOB"},
        {{s("a"), s("b"), s("c"), before + s("0|JONES,BOB")}, false, "JONES,BOB"},
        {{s("a"), s("b"), s("c"), before + s("|")}, false, ""},
        {{s("a"), s("b"), s("c"), s("1|X")}, false, ""},
        {{s("a"), s("b"), s("c")}, false, ""},
        {{}, false, ""},
    };
    for (const auto &c : cases) {
        const ChartLock lock = parseChartLock(c.lines);
        EXPECT_EQ(lock.lockedByOther, c.locked) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(lock.holder, s(c.holder));
    }
}

TEST(ChartLockTest, LockParameterIsPatientCaretUser)
{
    RunValues values;
    values.PatientId = s("123");
    values.ProviderId = s("77");
    // Start-up sends this text as the single parameter of QXKT1 LOCK.
    EXPECT_EQ(lockParameter(values), s("123^77"));
}

} // namespace
