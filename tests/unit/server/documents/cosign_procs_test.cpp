// Cosigners and consults run through the registry against the demo clinic: whether a note
// needs a cosigner ("DQM REQUIRES COSIGNATURE"), the search ("QXWTPP GETCOS") and the default
// cosigner ("QXWTPP GETDCOS"), the pending consults ("QXKTX CONSULT") and their completion
// ("QXKT CONCOMP") with its audit row; the refusals that leave nothing written, and the demo
// file's checks.
#include "server/core/dates.h"
#include "server/documents/cosigndemo.h"
#include "server/documents/cosignstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

class CosignProcsTest : public test::ProcedureRig
{
protected:
    // Counts the whole trail, so tests take the number before a call and compare it afterwards.
    int auditRows() { return static_cast<int>(store->auditTrail().size()); }
    // The user's number as text, in the form in which procedures take and return it.
    QString duz(const char *name) { return QString::number(duzOf(name)); }
};

TEST_F(CosignProcsTest, ANoteNeedsACosignerByItsTitleAndItsAuthor)
{
    // The rule belongs to a title and an author together: the same title gives 1 for the nurse and
    // 0 for the clinician. The second case shows that letter case and a trailing space in the
    // title do not matter.
    const struct
    {
        const char *title;
        const char *author;
        const char *answer;
    } cases[] = {
        {"ANTICOAGULATION INTAKE NOTE", "DEMO,NURSE", "1"},
        {"Anticoagulation Interim Note ", "DEMO,NURSE", "1"},
        {"ANTICOAGULATION INTAKE NOTE", "DEMO,CLINICIAN", "0"},
        {"WARFARIN SERVICE INTAKE", "DEMO,NURSE", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines(nurse, s("DQM REQUIRES COSIGNATURE"), {s(c.title), s("0"), duz(c.author)}),
                  QStringList {s(c.answer)})
            << c.title << " " << c.author;

    // A rule given with the command line's store takes effect at once, and goes again.
    CosignStore rules(*store);
    EXPECT_TRUE(
        rules.requireCosignature(admin, s("warfarin service intake"), duzOf("DEMO,CLINICIAN")));
    // The rule is there already under another spelling of the title, so nothing is added and the
    // answer is false.
    EXPECT_FALSE(
        rules.requireCosignature(admin, s("WARFARIN SERVICE INTAKE"), duzOf("DEMO,CLINICIAN")));
    EXPECT_EQ(lines(nurse, s("DQM REQUIRES COSIGNATURE"),
                    {s("WARFARIN SERVICE INTAKE"), s("0"), duz("DEMO,CLINICIAN")}),
              QStringList {s("1")});
    EXPECT_TRUE(
        rules.waiveCosignature(admin, s("Warfarin Service Intake"), duzOf("DEMO,CLINICIAN")));
    EXPECT_EQ(lines(nurse, s("DQM REQUIRES COSIGNATURE"),
                    {s("WARFARIN SERVICE INTAKE"), s("0"), duz("DEMO,CLINICIAN")}),
              QStringList {s("0")});
}

TEST_F(CosignProcsTest, MalformedParametersAreRefusedWithWhatIsWrong)
{
    // Taken before the loop, so that one comparison at the end covers all the refused calls.
    const int before = auditRows();
    const struct
    {
        const char *procedure;
        QStringList params;
        const char *says;
    } cases[] = {
        {"DQM REQUIRES COSIGNATURE", {s(" "), s("0"), s("3")}, "title (parameter 1) is empty"},
        {"DQM REQUIRES COSIGNATURE", {s("X"), s("-1"), s("3")}, "parameter 2"},
        {"DQM REQUIRES COSIGNATURE", {s("X"), s("new"), s("3")}, "parameter 2"},
        {"DQM REQUIRES COSIGNATURE", {s("X"), s("0"), s("99999")}, "not a user"},
        {"DQM REQUIRES COSIGNATURE", {s("X"), s("0")}, "not a user"},
        {"QXWTPP GETCOS", {s("DEMO"), s("2"), QString()}, "not 1 (forwards) or -1"},
        {"QXWTPP GETCOS", {s("DEMO"), s("1"), s("12/22/26")}, "parameter 3"},
        {"QXKTX CONSULT", {s("99999"), s("ANTICOAGULATION CONSULT")}, "no patient"},
        {"QXKTX CONSULT", {s("1013x"), s("ANTICOAGULATION CONSULT")}, "no patient"},
        {"QXKT CONCOMP", {s("abc"), s("5"), duz("DEMO,CLINICIAN")}, "consult number"},
        {"QXKT CONCOMP", {s("1"), s("0"), duz("DEMO,CLINICIAN")}, "note number"},
        {"QXKT CONCOMP", {s("1"), s("5"), QString()}, "not the signed-on user"},
        // A consult is completed in the user's own name only.
        {"QXKT CONCOMP", {s("1"), s("5"), duz("DEMO,NURSE")}, "not the signed-on user"},
        {"QXKT CONCOMP", {s("999"), s("5"), duz("DEMO,CLINICIAN")}, "no consult"},
    };
    for (const auto &c : cases) {
        const Outcome o = call(clinician, s(c.procedure), c.params);
        EXPECT_FALSE(o.ok) << c.procedure << " " << c.params.join(u'|').toStdString();
        // Only a part of the message is compared, without regard to case, so the wording around it
        // may change; the part has to say which parameter is wrong.
        EXPECT_TRUE(o.error.contains(s(c.says), Qt::CaseInsensitive))
            << c.procedure << ": " << o.error.toStdString();
    }
    EXPECT_EQ(auditRows(), before);
    // The patient's two demo consults must still be pending, since several of the refused
    // completions named the signed-on clinician correctly and failed on another parameter.
    EXPECT_EQ(CosignStore(*store).pendingConsults(1013, s("ANTICOAGULATION CONSULT")).size(), 2);
}

TEST_F(CosignProcsTest, TheSearchListsProvidersByTheirNamesBeginning)
{
    // Each line found is number^name^title. The expected lines are built from the demo users'
    // numbers, which the test looks up and does not assume.
    const QString clinicianLine = duz("DEMO,CLINICIAN") + s("^DEMO,CLINICIAN^PHYSICIAN");
    const QString travelerLine = duz("DEMO,TRAVELER") + s("^DEMO,TRAVELER^PHYSICIAN");
    const QString expiredLine = duz("DEMO,EXPIRED") + s("^DEMO,EXPIRED^PHYSICIAN");
    // Direction 1 lists by name from A to Z and -1 the other way round, so the same three
    // providers come back reversed for "DEMO,". The text is a beginning to match and not a place
    // to start from: "DEMO,X" finds nobody. The active-on date is empty in all these cases, and
    // DEMO,EXPIRED is then listed too.
    const struct
    {
        const char *from;
        const char *direction;
        QStringList found;
    } cases[] = {
        // DEMO,CLERK and DEMO,NURSE hold no PROVIDER key: they never cosign.
        {"DEMO,C", "1", {clinicianLine}},
        {"demo,c", "1", {clinicianLine}},
        {"", "1", {clinicianLine, expiredLine, travelerLine}},
        {"DEMO,", "-1", {travelerLine, expiredLine, clinicianLine}},
        {"DEMO,X", "1", {}},
        // Wildcards of SQL are letters here.
        {"%", "1", {}},
        {"DEMO_", "1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lines(nurse, s("QXWTPP GETCOS"), {s(c.from), s(c.direction), QString()}), c.found)
            << c.from << " " << c.direction;
    // An active-on date in the server's form is taken.
    EXPECT_EQ(lines(nurse, s("QXWTPP GETCOS"), {s("DEMO,CL"), s("1"), s("3261222")}),
              QStringList {clinicianLine});
}

TEST_F(CosignProcsTest, TheDefaultCosignerIsTheSignedOnUsers)
{
    EXPECT_EQ(lines(nurse, s("QXWTPP GETDCOS")),
              QStringList {duz("DEMO,CLINICIAN") + s("^DEMO,CLINICIAN")});
    // A user without a default cosigner gets an empty answer, not an error.
    EXPECT_TRUE(lines(clinician, s("QXWTPP GETDCOS")).isEmpty());
    // A cosigner number of 0 removes the default again.
    CosignStore(*store).setDefaultCosigner(admin, duzOf("DEMO,NURSE"), 0);
    EXPECT_TRUE(lines(nurse, s("QXWTPP GETDCOS")).isEmpty());
}

TEST_F(CosignProcsTest, PendingConsultsAreCompletedOnceWithTheNote)
{
    // The service is given in mixed case and still matches the stored upper-case name.
    const QStringList pending =
        lines(clinician, s("QXKTX CONSULT"), {s("1013"), s("Anticoagulation Consult")});
    // This has to stop the test, because the lines below index both entries.
    ASSERT_EQ(pending.size(), 2);
    // The older consult, of six days ago, comes first. A line is date^number^service^reason, and
    // the check after this one compares everything from the third piece on.
    EXPECT_EQ(pending[0].section(u'^', 0, 0), shortDate(today.addDays(-6)));
    EXPECT_EQ(pending[0].section(u'^', 2),
              s("ANTICOAGULATION CONSULT^New start of warfarin for "
                "atrial fibrillation, please manage"));
    EXPECT_EQ(pending[1].section(u'^', 0, 0), shortDate(today.addDays(-2)));
    // Other services, an empty service and other patients have none.
    EXPECT_TRUE(lines(clinician, s("QXKTX CONSULT"), {s("1013"), s("CARDIOLOGY")}).isEmpty());
    EXPECT_TRUE(lines(clinician, s("QXKTX CONSULT"), {s("1013"), QString()}).isEmpty());
    EXPECT_TRUE(
        lines(clinician, s("QXKTX CONSULT"), {s("1001"), s("ANTICOAGULATION CONSULT")}).isEmpty());

    // The second piece is the consult number, which the completion takes as its first parameter.
    const QString second = pending[1].section(u'^', 1, 1);
    const int before = auditRows();
    EXPECT_EQ(lines(clinician, s("QXKT CONCOMP"), {second, s("4711"), duz("DEMO,CLINICIAN")}),
              QStringList {s("1")});
    EXPECT_EQ(auditRows(), before + 1);
    EXPECT_TRUE(store->auditTrail().last().contains(s("consult completed^") + second
                                                    + s(" with note 4711")));
    // The record is read again through a store of its own, so the checks see what was written and
    // not only what the procedure answered.
    const std::optional<ConsultRecord> done = CosignStore(*store).consult(second.toLongLong());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, ConsultStatus::Complete);
    EXPECT_EQ(done->noteId, 4711);
    EXPECT_EQ(done->completedBy, duzOf("DEMO,CLINICIAN"));
    EXPECT_EQ(done->completedAt, isoUtc(now));

    // Once is enough: a second completion says so and writes nothing.
    EXPECT_EQ(lines(clinician, s("QXKT CONCOMP"), {second, s("4712"), duz("DEMO,CLINICIAN")}),
              QStringList {s("0^The consult is not pending.")});
    EXPECT_EQ(auditRows(), before + 1);
    EXPECT_EQ(CosignStore(*store).consult(second.toLongLong())->noteId, 4711);
    // Only the completed consult leaves the list; the older one stays with its line unchanged.
    EXPECT_EQ(lines(clinician, s("QXKTX CONSULT"), {s("1013"), s("ANTICOAGULATION CONSULT")}),
              QStringList {pending[0]});
}

TEST_F(CosignProcsTest, ABadDemoLineIsRefusedWithNothingWritten)
{
    const struct
    {
        const char *line;
        const char *says;
    } cases[] = {
        {"cosign\tX NOTE\tNOBODY,HERE", "unknown user"},
        {"cosign\t-\tDEMO,NURSE", "title is empty"},
        {"defaultcosigner\tDEMO,NURSE\tDEMO,NURSE", "own cosigner"},
        {"consult\t4242\tANTICOAGULATION CONSULT\t-1\twhy", "unknown patient"},
        {"consult\t1001\tANTICOAGULATION CONSULT\tyesterday\twhy", "request day"},
        {"consult\t1001\t-\t-1\twhy", "service is empty"},
        {"remark\tx", "unknown line kind"},
    };
    for (const auto &c : cases) {
        // All cases use the same path, and Truncate clears the file of the case before.
        const QString path = dir.filePath(s("bad-cosign.tsv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The good line comes first on purpose: if the loader wrote line by line, this consult
        // would already be stored when the second line fails. Patient 1001 has none otherwise, so
        // an empty list proves that nothing was kept.
        f.write("consult\t1001\tANTICOAGULATION CONSULT\t-1\tfirst, a good line\n");
        f.write(c.line);
        f.write("\n");
        // Closing writes out the buffered lines before the loader opens the file by its path.
        f.close();
        QString error;
        EXPECT_FALSE(loadCosignDemoData(*store, path, error)) << c.line;
        EXPECT_TRUE(error.contains(s(c.says))) << error.toStdString();
        EXPECT_TRUE(CosignStore(*store).consults(1001).isEmpty()) << c.line;
    }
}

} // namespace
