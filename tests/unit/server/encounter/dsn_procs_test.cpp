// Service connection and the encounter of a completed visit, run through the registry
// against the demo clinic: which questions apply ("QXWDSN SCSEL", read back with the
// program's own reader), the disability lines ("QXWDSN SCDIS"), the encounter filed from the
// program's own parameters ("QXKTX DSNSET"), the refusals that leave nothing written, and
// the demo file's checks.
#include "encounter/dsndata.h"
#include "server/core/dates.h"
#include "server/encounter/dsnprocs.h"
#include "server/encounter/encounterdemo.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

// Calls registered procedures by name as the signed-on clinician and checks both the answer and
// what reached the store. Requests are built with the program's dsnSetParameters() and one answer
// is read back with its scConditionsFromLine(), so a change of format on either side shows up
// here. visit() supplies one well-formed encounter, which the filing test sends whole and the
// refusal test alters one parameter at a time. Audit rows counted before and after tell whether a
// call wrote anything.
class DsnProcsTest : public test::ProcedureRig
{
protected:
    // The day follows the fixture's today. The fraction has three digits, unlike the .0930 written
    // elsewhere, and the filing test expects it to be stored exactly as sent.
    QString encounterDate() const { return serverDate(today) + s(".093"); }

    // What the program files for a subsequent office visit of patient 1004.
    cvn::DSNSetValues visit() const
    {
        // The cosigner and the automatic primary indication stay unset. A test that needs them
        // sets them on the copy it gets back, so the other tests are not affected.
        cvn::DSNSetValues v;
        v.PatientId = s("1004");
        v.ProviderId = QString::number(clinician.duz);
        v.EncounterExtraItem = s("ANTICOAG MANAGEMENT");
        v.VisitTypeCode = s("99212");
        // The blanks are deliberate: the filing test expects plain "Z95.2" in the record, so they
        // must be trimmed on the way to the store.
        v.IndicationCode = s(" Z95.2 ");
        v.EncounterLocation = s("12");
        v.EncounterDate = encounterDate();
        v.ServiceCategory = s("A");
        v.IndicationText = s("Presence of prosthetic heart valve (mechanical)");
        return v;
    }

    // Tests compare two of these counts, so rows written before the test's own calls do not
    // matter.
    int auditRows() { return static_cast<int>(store->auditTrail().size()); }
};

TEST_F(DsnProcsTest, QuestionsApplyAsStoredPerPatient)
{
    // A line holds eight pairs split by semicolons, each "may be asked^default answer". Patient
    // 1008 is not service connected, yet the second and seventh questions still apply, so the
    // questions do not depend on the first pair.
    const struct
    {
        const char *patient;
        const char *line;
        bool askAny;
    } cases[] = {
        {"1001", "1^0;0^0;0^0;0^0;1^0;0^0;0^0;0^0", true},
        {"1004", "1^0;1^1;0^0;0^0;0^0;0^0;1^0;0^0", true},
        {"1008", "0^0;1^1;0^0;0^0;0^0;0^0;1^0;0^0", true},
        // No veteran data: nothing is asked.
        {"1003", "0^0;0^0;0^0;0^0;0^0;0^0;0^0;0^0", false},
    };
    for (const auto &c : cases) {
        // The local list hides the fixture's method of the same name, so the call needs this->.
        const QStringList lines =
            this->lines(clinician, s("QXWDSN SCSEL"), {s(c.patient), encounterDate(), s("12")});
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(lines.size(), 1) << c.patient;
        EXPECT_EQ(lines.first(), s(c.line)) << c.patient;
        EXPECT_EQ(cvn::scConditionsFromLine(lines.first()).AskAny, c.askAny) << c.patient;
    }
    // The program's reader puts each flag where the server meant it.
    const TSCConditions read = cvn::scConditionsFromLine(
        lines(clinician, s("QXWDSN SCSEL"), {s("1004"), encounterDate(), s("12")}).first());
    // Patient 1004's line starts "1^0;1^1" and its seventh pair is "1^0". Pair 1 therefore sets
    // SCAllow but not SCDflt, pair 2 sets both AO flags and pair 7 sets CVAllow; the other pairs
    // are 0^0.
    EXPECT_TRUE(read.SCAllow && read.AOAllow && read.AODflt && read.CVAllow);
    EXPECT_FALSE(read.SCDflt || read.IRAllow || read.MSTAllow || read.SHDAllow);
}

TEST_F(DsnProcsTest, QuestionsRefuseWhatIsNoPatientDateOrLocation)
{
    // Parameters are patient, date and location, and each row spoils just one of them. An empty
    // date is refused like a badly written one; it does not fall back to today.
    const struct
    {
        QStringList params;
        const char *why;
    } cases[] = {
        {{s("999999"), s("3261222.0930"), s("12")}, "no patient with the number 999999"},
        {{s("ABC"), s("3261222.0930"), s("12")}, "no patient"},
        {{s("1001"), s("12/22/26"), s("12")}, "not a server date"},
        {{s("1001"), QString(), s("12")}, "not a server date"},
        {{s("1001"), s("3261222.0930"), s("CLINIC")}, "not a location number"},
    };
    for (const auto &c : cases) {
        const Outcome o = call(s("QXWDSN SCSEL"), c.params);
        EXPECT_FALSE(o.ok) << c.why;
        EXPECT_TRUE(o.error.contains(s(c.why))) << o.error.toStdString();
    }
    // The disability lines refuse an unknown patient as well, rather than answering that there is
    // no data on file.
    const Outcome unknown = call(s("QXWDSN SCDIS"), {s("999999")});
    EXPECT_FALSE(unknown.ok);
}

TEST_F(DsnProcsTest, DisabilitiesAreLinesForTheUser)
{
    // Three states must stay apart: a rated veteran gets the total and then one line for each
    // disability, a veteran without service connection gets a single NO line, and a patient
    // without veteran data gets a sentence instead of an empty answer.
    EXPECT_EQ(lines(clinician, s("QXWDSN SCDIS"), {s("1004")}),
              (QStringList {s("Service Connected: 70%"), s("TRAUMATIC ARTHRITIS (50% SC)"),
                            s("LOSS OF MOTION OF THUMB (20% SC)")}));
    EXPECT_EQ(lines(clinician, s("QXWDSN SCDIS"), {s("1008")}),
              QStringList {s("Service Connected: NO")});
    EXPECT_EQ(lines(clinician, s("QXWDSN SCDIS"), {s("1003")}),
              QStringList {s("No service-connection data on file.")});
}

TEST_F(DsnProcsTest, TheProgramsEncounterIsFiledWithItsParsedFields)
{
    // Only the three questions that apply to patient 1004 are answered; the other five are left
    // untouched to show that they are filed as unanswered.
    TDSNData answers;
    answers.setSCRelated(cvn::kAnswerNo);
    answers.setAORelated(cvn::kAnswerYes);
    answers.setCVRelated(cvn::kAnswerNo);
    cvn::DSNSetValues v = visit();
    v.CosignerId = QString::number(nurse.duz);
    v.AutoPrimaryIndicCode = s("Z79.01");
    v.AutoPrimaryIndicText = s("Long term (current) use of anticoagulants");
    const int before = auditRows();
    const QStringList result =
        lines(clinician, s("QXKTX DSNSET"), cvn::dsnSetParameters(v, answers));
    ASSERT_EQ(result.size(), 1);

    const QList<EncounterRecord> filed = EncounterStore(*store).encounters(1004);
    ASSERT_EQ(filed.size(), 1);
    const EncounterRecord &e = filed.first();
    // The procedure's single answer line is the number of the new record.
    EXPECT_EQ(QString::number(e.id), result.first());
    EXPECT_EQ(e.providerDuz, clinician.duz);
    EXPECT_EQ(e.cosignerDuz, nurse.duz);
    EXPECT_EQ(e.extraItem, s("ANTICOAG MANAGEMENT"));
    EXPECT_EQ(e.visitCode, s("99212"));
    EXPECT_EQ(e.indicationCode, s("Z95.2"));
    // Positions follow the order of the tags SC, AO, IR, EC, MST, HNC, CV, SHAD. The answers No,
    // Yes and No land at indexes 0, 1 and 6, while an unanswered question is nullopt and must not
    // turn into false.
    const std::array<ScAnswer, kScQuestions> expected {
        false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt};
    EXPECT_EQ(e.answers, expected);
    EXPECT_EQ(e.locationId, 12);
    EXPECT_EQ(e.encounterDate, encounterDate());
    EXPECT_EQ(e.serviceCategory, s("A"));
    EXPECT_EQ(e.indicationText, s("Presence of prosthetic heart valve (mechanical)"));
    EXPECT_EQ(e.primaryCode, s("Z79.01"));
    EXPECT_EQ(e.primaryText, s("Long term (current) use of anticoagulants"));
    EXPECT_TRUE(e.secondaryCode.isEmpty() && e.secondaryText.isEmpty());
    EXPECT_EQ(e.filedBy, clinician.duz);
    // One filing adds exactly one audit row.
    EXPECT_EQ(auditRows(), before + 1);
    EXPECT_TRUE(store->auditTrail().last().contains(s("encounter filed")));

    // Without a cosigner the provider is the user alone.
    lines(clinician, s("QXKTX DSNSET"), cvn::dsnSetParameters(visit(), TDSNData()));
    // The second call adds a record and leaves the first in place, although patient and date are
    // the same. last() relies on the newest record coming last.
    const QList<EncounterRecord> two = EncounterStore(*store).encounters(1004);
    ASSERT_EQ(two.size(), 2);
    // A missing cosigner is stored as 0.
    EXPECT_EQ(two.last().cosignerDuz, 0);
    EXPECT_EQ(two.last().answers, (std::array<ScAnswer, kScQuestions> {}));
}

TEST_F(DsnProcsTest, AMalformedEncounterIsRefusedAndNothingWritten)
{
    const QStringList good = cvn::dsnSetParameters(visit(), TDSNData());
    // The string for eight unanswered questions. It completes the handmade rows below, so that
    // they fail for the field they name and not for this one.
    const QString sc = TDSNData().GetSCString();
    const QString duz = QString::number(clinician.duz);
    // Works on a copy, so good stays whole for every row and for the final call. The index must
    // lie within the list, because p[index] does not extend it.
    const auto with = [&good](int index, const QString &value) {
        QStringList p = good;
        p[index] = value;
        return p;
    };
    // Parameter 1 packs five fields with bars: provider, extra item, visit code, indication code
    // and answers. The provider field is one user number or two joined by "~", and each must be
    // known. Parameters 6 and 7 are code^text pairs that need their caret even when they have
    // nothing to say, so an empty string and a list cut to six parameters are both refused.
    const struct
    {
        QStringList params;
        const char *why;
    } cases[] = {
        {with(0, s("999999")), "no patient"},
        {with(1, duz + s("|X|99212|Z95.2")), "has 4 fields"},
        {with(1, duz + s("|X|99212|Z95.2|") + sc + s("|")), "has 6 fields"},
        {with(1, s("|X|99212|Z95.2|") + sc), "provider field"},
        {with(1, s("1~2~3|X|99212|Z95.2|") + sc), "provider field"},
        {with(1, s("~") + duz + s("|X|99212|Z95.2|") + sc), "provider field"},
        {with(1, s("424242|X|99212|Z95.2|") + sc), "not a user of this server"},
        {with(1, s("424242~") + duz + s("|X|99212|Z95.2|") + sc), "not a user of this server"},
        {with(1, duz + s("|X||Z95.2|") + sc), "no visit code"},
        {with(1, duz + s("|X|99212| |") + sc), "no indication code"},
        // The service-connection string: every tag, in order, answers 1, 0 or nothing.
        {with(1, duz + s("|X|99212|Z95.2|SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~")), "not ^SC~a"},
        {with(1, duz + s("|X|99212|Z95.2|^SC~^AO~^IR~^EC~^MST~^HNC~^CV~")), "not ^SC~a"},
        {with(1, duz + s("|X|99212|Z95.2|^AO~^SC~^IR~^EC~^MST~^HNC~^CV~^SHAD~")), "not ^SC~a"},
        {with(1, duz + s("|X|99212|Z95.2|^SC~2^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~")), "not ^SC~a"},
        {with(1, duz + s("|X|99212|Z95.2|^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~^X~")), "not ^SC~a"},
        {with(2, s("PHONE")), "not a location number"},
        {with(3, s("12/22/26")), "not a server date"},
        {with(4, s("Z")), "service category"},
        {with(6, s("Z79.01")), "not code^text"},
        {with(7, QString()), "not code^text"},
        {good.mid(0, 6), "not code^text"},
    };
    const int before = auditRows();
    for (const auto &c : cases) {
        const Outcome o = call(s("QXKTX DSNSET"), c.params);
        EXPECT_FALSE(o.ok) << c.why;
        EXPECT_TRUE(o.error.contains(s(c.why))) << c.why << ": " << o.error.toStdString();
    }
    // Checked once after all the rows, so a single refused call that wrote something would fail
    // here.
    EXPECT_TRUE(EncounterStore(*store).encounters(1004).isEmpty());
    EXPECT_EQ(auditRows(), before);
    // The same call with its parameters whole is filed.
    EXPECT_TRUE(call(s("QXKTX DSNSET"), good).ok);
    // The unaltered call succeeds, which shows that the rows above were refused for their
    // alteration and not for something in the shared values.
    EXPECT_EQ(EncounterStore(*store).encounters(1004).size(), 1);
}

TEST_F(DsnProcsTest, EncounterProceduresNeedTheClinicsContext)
{
    // The third argument leaves the clinic context uncreated, so the user is signed on but outside
    // it.
    Session outside = signOn("DEMO1", "DEMO1!", false);
    for (const char *name : {"QXWDSN SCSEL", "QXWDSN SCDIS", "QXKTX DSNSET"}) {
        // One parameter is too few for two of these procedures. The error must still be about the
        // context, so that check has to come before any look at the parameters.
        const Outcome o = call(outside, s(name), {s("1004")});
        EXPECT_FALSE(o.ok) << name;
        EXPECT_TRUE(o.error.contains(s("context"))) << o.error.toStdString();
    }
}

TEST_F(DsnProcsTest, DemoFileNamesTheBadLine)
{
    // A valid line of patient, percentage and eight flags. Rows that start with it get past line
    // checks of their own, so the second line is what fails.
    const QString veteran = s("veteran\t1001\t40\t10001000");
    // A flag may not be 3, and seven flags are too few. A disability needs a veteran line for its
    // patient before it, and that line must carry a percentage: "-" stands for not service
    // connected.
    const struct
    {
        QString text;
        const char *why;
    } cases[] = {
        {s("veteran\t4242\t40\t10001000"), "unknown patient"},
        {s("veteran\t1001\t140\t10001000"), "not a percentage"},
        {s("veteran\t1001\t40\t1000100"), "eight digits"},
        {s("veteran\t1001\t40\t10003000"), "eight digits"},
        {veteran + u'\n' + veteran, "appears twice"},
        {s("disability\t1001\tTINNITUS\t10"), "no veteran line"},
        {s("veteran\t1001\t-\t10001000\ndisability\t1001\tTINNITUS\t10"), "not service connected"},
        {veteran + s("\ndisability\t1001\tTINNITUS\tten"), "not a percentage"},
        {veteran + s("\nrating\t1001"), "unknown line kind"},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(s("encounter.tsv"));
        QFile f(path);
        // Every row writes to the same path, so the previous contents must be cut off first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((s("# a comment\n") + c.text + u'\n').toUtf8());
        // Closing flushes the buffered text; the loader opens the file by its path and would
        // otherwise not be sure to see it.
        f.close();
        QString error;
        EXPECT_FALSE(loadEncounterDemoData(*store, path, error)) << c.why;
        EXPECT_TRUE(error.contains(s("encounter.tsv:"))) << error.toStdString();
        EXPECT_TRUE(error.contains(s(c.why))) << c.why << ": " << error.toStdString();
    }
    // Nothing of a refused file is stored: 1001 keeps the demo's rating.
    EXPECT_EQ(lines(clinician, s("QXWDSN SCDIS"), {s("1001")}).first(),
              s("Service Connected: 40%"));
}

} // namespace
