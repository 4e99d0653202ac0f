// The procedures the program calls while it starts, while the user changes the clinic and
// in the record-unlock utility, run through the registry against the demo clinic, with
// the clock pinned and one session per simulated connection.
#include "app/record/siteparams.h"
#include "app/reports/unlockrecord.h"
#include "app/shell/runvalues.h"
#include "app/shell/startupresults.h"
#include "common/serverdate.h"
#include "server/core/dates.h"
#include "server/core/text.h"
#include "server/patient/clinicdemo.h"
#include "server/patient/clinicstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

// Checks answers piece by piece, with piece() counting from 1, and looks into the store through
// clinics where an effect matters more than the answer. Which Session makes a call is part of many
// tests, because a chart lock belongs to the session that took it, and a lock taken by one call
// changes what the later ones answer. One test passes the same answers to the program's own
// parsers and carries patient, encounter date and provider from call to call in RunValues. The
// last one feeds faulty files to the demo loader.
QString piece(const QString &line, int n, QChar sep = u'^')
{
    // section() counts from 0, hence n - 1. A piece beyond the end of the line is empty, so a line
    // that is too short fails the comparison instead of crashing.
    return line.section(sep, n - 1, n - 1);
}

class StartupProcsTest : public test::ProcedureRig
{
protected:
    void SetUp() override
    {
        // The rig has to be set up first, since the clinic store is built on the store it
        // provides.
        ProcedureRig::SetUp();
        clinics = std::make_unique<ClinicStore>(*store);
    }

    QString first(Session &s, const char *name, const QStringList &literals = {})
    {
        // An answer without lines gives an empty string, so a test fails on its comparison and not
        // on a bad index.
        return lines(s, QString::fromLatin1(name), literals).value(0);
    }

    // Each line is number^name^last four digits of the social security number: patient 1001 with
    // 666014721 is listed with 4721.
    QStringList lockedList(Session &s) { return lines(s, QStringLiteral("QXKT1 GETPT")); }

    std::unique_ptr<ClinicStore> clinics;
};

TEST_F(StartupProcsTest, PatientLineGivesEachPieceTheProgramReads)
{
    // Without this call the clinician's timeout is 300 seconds, as the test with the program's
    // parsers expects, so 900 in piece 9 can only come from the stored setting.
    store->setUserTimeout(admin, duzOf("DEMO,CLINICIAN"), 900);
    Session s = signOn("DEMO1", "DEMO1!");
    const QString day = serverDate(today);
    const QString shortToday = today.toString(QStringLiteral("MM/dd/yy"));
    // The appointment in the patient's home clinic sets the time. Patient 1004 also has one at
    // 0800 in clinic 12, but the home clinic is 27, so 1100 is expected. Blanks around the number
    // are ignored, and an empty parameter gives the same line as 1001.
    const struct
    {
        const char *param;
        const char *id, *name, *sex, *ssn, *clinic, *encounterTime;
    } cases[] = {
        // Today's appointment in the patient's own clinic is the encounter.
        {"1001", "1001", "HARTWELL,MARGARET", "F", "666014721", "12;ANTICOAG CLINIC", "0930"},
        // Only the appointment in the patient's clinic counts, not the one elsewhere.
        {"1004", "1004", "BRANNIGAN,THOMAS", "M", "666045582", "27;CARDIOLOGY WARFARIN", "1100"},
        // No clinic of its own: the user's clinic; no appointment: the clinic's now.
        {"1009", "1009", "MCALLISTER,JOAN", "F", "666094475", "12;ANTICOAG CLINIC", "1605"},
        // No number: the patient selected in the user's name.
        {"", "1001", "HARTWELL,MARGARET", "F", "666014721", "12;ANTICOAG CLINIC", "0930"},
        {" 1002 ", "1002", "OKAFOR,DANIEL", "M", "666028394", "12;ANTICOAG CLINIC", "1015"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.param);
        const QStringList result =
            lines(s, QStringLiteral("QXKT PATIENT"), {QString::fromLatin1(c.param)});
        ASSERT_EQ(result.size(), 1);
        const QString line = result.first();
        EXPECT_EQ(piece(line, 1), QLatin1String(c.id));
        EXPECT_EQ(piece(line, 2), QLatin1String(c.name));
        EXPECT_EQ(piece(line, 3), QLatin1String(c.sex));
        EXPECT_EQ(piece(line, 6), QLatin1String(c.ssn));
        EXPECT_EQ(piece(line, 7), shortToday);
        EXPECT_EQ(piece(line, 8), QLatin1String(c.clinic));
        EXPECT_EQ(piece(line, 9), QStringLiteral("900"));
        // Day and time make one server date: for 22 December 2026 and an appointment at 0930 the
        // piece reads 3261222.0930.
        EXPECT_EQ(piece(line, 10), day + u'.' + QLatin1String(c.encounterTime));
        EXPECT_TRUE(IsServerDate(piece(line, 10)));
    }
    // An unusable number is answered with the line "0" and must not fall back to the selected
    // patient as an empty one does. "1001^2" starts with a valid number and is still refused.
    for (const char *none : {"0", "999999", "abc", "-1001", "1001^2"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(lines(s, QStringLiteral("QXKT PATIENT"), {QString::fromLatin1(none)}),
                  QStringList {QStringLiteral("0")});
    }
    // The nurse has no patient selected.
    EXPECT_EQ(lines(nurse, QStringLiteral("QXKT PATIENT"), {QString()}),
              QStringList {QStringLiteral("0")});
}

TEST_F(StartupProcsTest, PatientCheckTellsKnownNewAndUnreadyApart)
{
    // The answer is a code: 0 for a known patient, 1 for a new one, and 99 when the clinic is not
    // ready to take a new one.
    const auto check = [this](const char *id) {
        return first(clinician, "QXKT1 PTCHECK", {QString::fromLatin1(id)});
    };
    EXPECT_EQ(check("1001"), u"0"); // established
    EXPECT_EQ(check("1005"), u"0"); // inactive, still on file
    EXPECT_EQ(check("1003"), u"1"); // new to the clinic
    EXPECT_EQ(check("1009"), u"1"); // new, seen in the user's clinic
    // A number that is not on file is an error, not one of the codes.
    EXPECT_FALSE(call(clinician, QStringLiteral("QXKT1 PTCHECK"), {QStringLiteral("424242")}).ok);

    // Entered in the clinic, the patient is known from then on.
    clinics->enrol(admin, 1003, 12, now);
    // The same patient was answered with 1 above; enrolling in clinic 12 is what makes the
    // difference.
    EXPECT_EQ(check("1003"), u"0");

    // Without an intake note title the clinic cannot take new patients; a known patient
    // does not need it.
    clinics->setParameter(admin, 12, QStringLiteral("intake_note_title"), QString());
    // Patient 1009 has no home clinic, so the user's clinic 12 is the one whose missing title
    // counts. The next check shows that a known patient is recognised whatever the title is.
    EXPECT_EQ(check("1009"), u"99");
    EXPECT_EQ(check("1001"), u"0");
    // A clinic without any parameter record.
    clinics->addClinic(admin, {40, QStringLiteral("Annex Clinic"), QStringLiteral("ANNEX")});
    // A new patient whose home clinic is 40. That clinic is on file, but it has no parameters at
    // all, which must give the same 99 as an empty title.
    PatientRecord p;
    p.id = 2001;
    p.name = QStringLiteral("TESTER,ANNE");
    p.sex = QStringLiteral("F");
    p.ssn = QStringLiteral("666000001");
    p.birthDate = QDate(1950, 1, 1);
    p.homeClinicId = 40;
    clinics->addPatient(admin, p);
    EXPECT_EQ(check("2001"), u"99");
}

TEST_F(StartupProcsTest, ProviderIsTheSignedOnUser)
{
    // The line is user number^name^initials, and the call takes no parameter from which a provider
    // could be chosen.
    const QString duz = QString::number(duzOf("DEMO,CLINICIAN"));
    EXPECT_EQ(lines(clinician, QStringLiteral("QXKT PROVIDER")),
              QStringList {duz + QStringLiteral("^DEMO,CLINICIAN^CD")});
    // Given names come first and the surname last: "SMITH,ANN B" gives A, B, S, just as
    // "DEMO,CLINICIAN" gives CD above.
    EXPECT_EQ(initialsOf(QStringLiteral("SMITH,ANN B")), u"ABS");
}

TEST_F(StartupProcsTest, ClinicListNamesMatchTheirParameterRecords)
{
    const QStringList list = lines(clinician, QStringLiteral("QXKTSET GETCLINS"));
    // The first line is the number of clinics and each further one is name^location. The order is
    // by name, so clinic 27 comes before clinic 12.
    ASSERT_EQ(
        list,
        (QStringList {QStringLiteral("2"),
                      QStringLiteral("Cardiology Warfarin Service^27;CARDIOLOGY WARFARIN"),
                      QStringLiteral("Riverside Anticoagulation Clinic^12;ANTICOAG CLINIC")}));
    // Starts at 1 to skip the count.
    for (qsizetype i = 1; i < list.size(); ++i) {
        // The location goes back exactly as the list gave it, number and name together, as the
        // program would send it after a choice.
        const QStringList record = lines(clinician, QStringLiteral("QXKTSET GET"),
                                         {piece(list.at(i), 2), serverDate(today) + u".1605"});
        ASSERT_EQ(record.size(), 4);
        EXPECT_EQ(piece(record.at(0), 1), piece(list.at(i), 1));
        EXPECT_FALSE(piece(record.at(1), 5).isEmpty());
    }
    // With no clinics left the answer is the count alone, so a reader always finds a first line.
    db.execScript("DELETE FROM clinics");
    EXPECT_EQ(lines(clinician, QStringLiteral("QXKTSET GETCLINS")),
              QStringList {QStringLiteral("0")});
}

TEST_F(StartupProcsTest, ParameterRecordPutsEachValueInItsPiece)
{
    // The two calls differ on purpose: one sends the location with its name and a date, the other
    // a bare number and an empty date. Both must give a full record.
    const QStringList r12 = lines(clinician, QStringLiteral("QXKTSET GET"),
                                  {QStringLiteral("12;ANTICOAG CLINIC"), serverDate(today)});
    const QStringList r27 =
        lines(clinician, QStringLiteral("QXKTSET GET"), {QStringLiteral("27"), QString()});
    ASSERT_EQ(r12.size(), 4);
    ASSERT_EQ(r27.size(), 4);
    // A line has one piece more than it has carets, so the four lines hold 18, 8, 11 and 2 pieces.
    // Empty values at the end must keep their carets, or the count would fall short for clinic 27,
    // which leaves many blank.
    for (const QStringList &r : {r12, r27}) {
        EXPECT_EQ(r.at(0).count(u'^'), 17);
        EXPECT_EQ(r.at(1).count(u'^'), 7);
        EXPECT_EQ(r.at(2).count(u'^'), 10);
        EXPECT_EQ(r.at(3).count(u'^'), 1);
    }
    // Line and piece are counted from 1. Some pieces pack several values with bars, and a missing
    // one keeps its place: clinic 27 has no third location and sends "27|28|".
    const struct
    {
        int line, piece;
        const char *clinic12, *clinic27;
    } cases[] = {
        {1, 1, "Riverside Anticoagulation Clinic", "Cardiology Warfarin Service"},
        {1, 4, "ANTICOAGULATION INTAKE NOTE", "WARFARIN SERVICE INTAKE"},
        {1, 5, "ANTICOAGULATION INTERIM NOTE", "WARFARIN SERVICE PROGRESS NOTE"},
        {1, 6, "ANTICOAGULATION DISCHARGE NOTE", "WARFARIN SERVICE DISCHARGE"},
        {1, 7, "99441", "99441"},
        {1, 8, "99212", "99211"},
        {1, 9, "99443", "99442"},
        {1, 10, "99078", "99078"},
        {1, 11, "99203", "99202"},
        {1, 12, "1", "0"},
        {1, 13, "1", "0"},
        {1, 14, "99499", "99499"},
        {1, 16, "Riverside Medical Center", "Lakeview Heart Institute"},
        {1, 18, "Springfield, IL 62704", "Springfield, IL 62702"},
        {2, 1, "Laura M. Bennett, PharmD", "Marcus J. Reyes, MD"},
        {2, 3, "Riverside Anticoagulation Clinic", "Lakeview Cardiology Warfarin Service"},
        {2, 4, "(217) 555-0140|(217) 555-0141", "(217) 555-0160|(217) 555-0161"},
        {2, 5, "RIVERSIDE MEDICAL CENTER - ANTICOAGULATION CLINIC",
         "LAKEVIEW HEART INSTITUTE - CARDIOLOGY WARFARIN SERVICE"},
        {2, 6, "5", "2.5"},
        {2, 7, "1", "0"},
        {2, 8, "(800) 555-0142", ""},
        {3, 1, "12|13|14", "27|28|"},
        {3, 2, "4301|4302", "0|0"},
        {3, 5, "ANTICOAG MANAGEMENT", ""},
        {3, 6, "ANTICOAGULATION CONSULT", ""},
        {3, 8, "letters/", "letters/"},
        {3, 9, "Z79.01", ""},
        {3, 10, "Long term (current) use of anticoagulants", ""},
        {3, 11, "1", "1"},
        {4, 1, "Z51.81", ""},
        {4, 2, "Encounter for therapeutic drug level monitoring", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + "." + std::to_string(c.piece));
        // The line number is turned into an index from 0; piece() does the same for the piece.
        EXPECT_EQ(piece(r12.at(c.line - 1), c.piece), QString::fromUtf8(c.clinic12));
        EXPECT_EQ(piece(r27.at(c.line - 1), c.piece), QString::fromUtf8(c.clinic27));
    }
    // No record: one line of exactly 17 carets.
    clinics->addClinic(admin, {40, QStringLiteral("Annex Clinic"), QStringLiteral("ANNEX")});
    // Clinic 40 exists but has no parameters, while the other values lead to no clinic. All of
    // them get the first line of a record with nothing in it, which the program's
    // siteRecordPresent() takes as absent.
    for (const char *location : {"40;ANNEX", "99;NOWHERE", "", "abc;12", "0;ZERO"}) {
        SCOPED_TRACE(location);
        EXPECT_EQ(lines(clinician, QStringLiteral("QXKTSET GET"),
                        {QString::fromLatin1(location), serverDate(today)}),
                  QStringList {QStringLiteral("^^^^^^^^^^^^^^^^^")});
    }
}

TEST_F(StartupProcsTest, IndicationsFollowTheCodeSetOfTheEncounterDay)
{
    // Collects the codes and checks each line's text on the way. These checks are EXPECT because a
    // fatal ASSERT cannot be used in a lambda that returns a value.
    const auto codes = [this](const QString &date) {
        QStringList out;
        for (const QString &l : lines(clinician, QStringLiteral("QXKTSET INDICS"), {date})) {
            EXPECT_FALSE(piece(l, 1).isEmpty()) << l.toStdString();
            // The demo loader refuses an indication with this text as well, so it should never
            // come from the server.
            EXPECT_NE(piece(l, 1), u"Other");
            out.append(piece(l, 2));
        }
        return out;
    };
    const QStringList icd10 = codes(QStringLiteral("3261222.0930"));
    for (const char *code : {"I48.91", "I82.409", "I26.99", "Z95.2"})
        EXPECT_TRUE(icd10.contains(QLatin1String(code))) << code;
    EXPECT_FALSE(icd10.contains(QStringLiteral("427.31")));
    // The first line matters as well as the contents: atrial fibrillation leads the list, and text
    // comes before code.
    EXPECT_EQ(
        lines(clinician, QStringLiteral("QXKTSET INDICS"), {QStringLiteral("3261222")}).value(0),
        QStringLiteral("Atrial fibrillation, unspecified^I48.91"));
    EXPECT_EQ(codes(QString()), icd10); // no date: today
    // 1 October 2015 is the first day on which ICD-10-CM applies. With the day before it, just
    // below, this pins the change to the exact date.
    EXPECT_EQ(codes(QStringLiteral("3151001")), icd10);
    // 30 September 2015 at noon still belongs to the old code set; the time of day plays no part
    // in the choice.
    const QStringList icd9 = codes(QStringLiteral("3150930.1200"));
    EXPECT_TRUE(icd9.contains(QStringLiteral("427.31")));
    EXPECT_FALSE(icd9.contains(QStringLiteral("I48.91")));

    // An empty table is answered with a single "0", as the clinic list does, and not with an empty
    // answer.
    db.execScript("DELETE FROM indications");
    EXPECT_EQ(lines(clinician, QStringLiteral("QXKTSET INDICS"), {QStringLiteral("3261222")}),
              QStringList {QStringLiteral("0")});
}

TEST_F(StartupProcsTest, AppointmentMatchGivesTheEncounterInTheChosenClinic)
{
    const QString day = serverDate(today);
    // The clinic that was chosen decides, not the patient's own. Patient 1004 gets 0800 in clinic
    // 12, although the patient line gives 1100 for the home clinic 27, and 1002 has a different
    // time in each of the two clinics. Without a match, or with an unusable patient or location,
    // the time is the clock's 1605.
    const struct
    {
        const char *patient, *location, *time;
    } cases[] = {
        {"1002", "27;CARDIOLOGY WARFARIN", "1445"},
        {"1002", "12;ANTICOAG CLINIC", "1015"},
        {"1004", "12", "0800"},
        {"1010", "27;CARDIOLOGY WARFARIN", "1605"}, // tomorrow's does not count
        {"1003", "12;ANTICOAG CLINIC", "1605"},
        {"", "", "1605"},
        {"1002", "x;BAD", "1605"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.patient) + " " + c.location);
        // There is one line in every case, so the caller gets a usable date and time even from
        // empty parameters.
        EXPECT_EQ(lines(clinician, QStringLiteral("QXKT APPTMTCH"),
                        {QString::fromLatin1(c.patient), QString::fromLatin1(c.location)}),
                  QStringList {day + u'.' + QLatin1String(c.time)});
    }
}

TEST_F(StartupProcsTest, LockIsSeenByEveryOtherSessionUntilUnlocked)
{
    const QString doctor = QString::number(duzOf("DEMO,CLINICIAN"));
    Session again = signOn("DEMO1", "DEMO1!"); // the same user on another connection
    EXPECT_EQ(chartLockFlag(*clinics, 1001, nurse), u"0");
    // The parameter is patient^provider, and the answer 1 means that the lock is held by the
    // caller.
    EXPECT_EQ(first(clinician, "QXKT1 LOCK", {u"1001^" + doctor}), u"1");

    // The flag is seen from the session asking. The holder's own session reads 0, while any other
    // session here reads 1 and the holder's name, even one of the same user.
    EXPECT_EQ(chartLockFlag(*clinics, 1001, clinician), u"0");
    EXPECT_EQ(chartLockFlag(*clinics, 1001, nurse), u"1|DEMO,CLINICIAN");
    EXPECT_EQ(chartLockFlag(*clinics, 1001, again), u"1|DEMO,CLINICIAN");
    // A second lock does not take the chart from its holder.
    EXPECT_TRUE(first(nurse, "QXKT1 LOCK", {QStringLiteral("1001^0")}).startsWith(u"0^"));
    EXPECT_EQ(chartLockFlag(*clinics, 1001, nurse), u"1|DEMO,CLINICIAN");
    // Locking again from the session that holds the chart succeeds, so a repeated call does no
    // harm to the holder.
    EXPECT_EQ(first(clinician, "QXKT1 LOCK", {u"1001^" + doctor}), u"1");
    EXPECT_TRUE(lockedList(nurse).contains(QStringLiteral("1001^HARTWELL,MARGARET^4721")));

    EXPECT_EQ(first(clinician, "QXKT1 UNLOCK", {QStringLiteral("1001")}), u"1");
    EXPECT_EQ(chartLockFlag(*clinics, 1001, nurse), u"0");
    EXPECT_FALSE(lockedList(nurse).contains(QStringLiteral("1001^HARTWELL,MARGARET^4721")));
    // Unlocking a chart that is not locked answers and changes nothing.
    for (const char *id : {"1001", "424242", "", "abc"}) {
        // Unknown, empty and unreadable numbers are all treated as a chart that is not locked: the
        // call succeeds and answers 0.
        const Outcome o =
            call(clinician, QStringLiteral("QXKT1 UNLOCK"), {QString::fromLatin1(id)});
        EXPECT_TRUE(o.ok) << id;
        EXPECT_EQ(o.lines, QStringList {QStringLiteral("0")}) << id;
    }
    // Locking is stricter than unlocking: a patient who is not on file gives 0^ and a reason.
    EXPECT_TRUE(first(clinician, "QXKT1 LOCK", {QStringLiteral("424242^1")}).startsWith(u"0^"));
}

TEST_F(StartupProcsTest, LockBelongsToTheSignedOnUserWhateverProviderIsSent)
{
    const QString doctor = QString::number(duzOf("DEMO,CLINICIAN"));
    // The nurse sends the clinician's number, and both checks that follow must still name the
    // nurse.
    EXPECT_EQ(first(nurse, "QXKT1 LOCK", {u"1011^" + doctor}), u"1");
    EXPECT_EQ(chartLockFlag(*clinics, 1011, clinician), u"1|DEMO,NURSE");
    EXPECT_EQ(clinics->chartLock(1011)->duz, duzOf("DEMO,NURSE"));
}

TEST_F(StartupProcsTest, LockLeftByAGoneConnectionIsListedAndReleased)
{
    // The demo's chart left locked by a connection of an earlier run.
    EXPECT_EQ(lockedList(clinician), QStringList {QStringLiteral("1006^WHITFIELD,GEORGE^7713")});
    // The nurse asking is the user named in the lock, but the lock came from another session, so
    // the chart still counts as in use.
    EXPECT_EQ(chartLockFlag(*clinics, 1006, nurse), u"1|DEMO,NURSE"); // even its own user
    {
        // The inner block ends this session's life. Its live hold goes with it, but the lock stays
        // in the table.
        Session gone = signOn("PHARM1", "PHARM1!");
        EXPECT_EQ(first(gone, "QXKT1 LOCK", {QStringLiteral("1002^0")}), u"1");
    } // the connection ends without unlocking
    Session back = signOn("PHARM1", "PHARM1!");
    // Signing on again as the same user does not bring the lock back: the new session sees the
    // chart in use under its own user's name.
    EXPECT_EQ(chartLockFlag(*clinics, 1002, back), u"1|DEMO,PHARMACIST");
    EXPECT_EQ(lockedList(nurse),
              (QStringList {QStringLiteral("1002^OKAFOR,DANIEL^8394"),
                            QStringLiteral("1006^WHITFIELD,GEORGE^7713")}));
    // The list is fetched once, before the first pass, so releasing charts inside the loop does
    // not disturb it. The nurse may release both because neither holder's session is live any
    // more.
    for (const QString &l : lockedList(nurse))
        EXPECT_EQ(first(nurse, "QXKT1 UNLOCK", {piece(l, 1)}), u"1");
    EXPECT_TRUE(lockedList(nurse).isEmpty());
    EXPECT_EQ(chartLockFlag(*clinics, 1002, back), u"0");
}

TEST_F(StartupProcsTest, OnlyTheLockAndUnlockWriteAndBothAreAudited)
{
    const QStringList before = store->auditTrail();
    const QString day = serverDate(today) + u".1605";
    // Covers the calls that must leave the audit trail as it is, among them an unlock that finds
    // no lock.
    const struct
    {
        const char *name;
        QStringList params;
    } reads[] = {
        {"QXKT PATIENT", {QStringLiteral("1001")}},
        {"QXKT PATIENT", {QString()}},
        {"QXKT1 PTCHECK", {QStringLiteral("1003")}},
        {"QXKT PROVIDER", {}},
        {"QXKTSET GETCLINS", {}},
        {"QXKTSET GET", {QStringLiteral("12;ANTICOAG CLINIC"), day}},
        {"QXKTSET INDICS", {day}},
        {"QXKT APPTMTCH", {QStringLiteral("1001"), QStringLiteral("27;CARDIOLOGY WARFARIN")}},
        {"QXKT1 GETPT", {}},
        {"QXKT1 UNLOCK", {QStringLiteral("1001")}}, // not locked: nothing to record
    };
    for (const auto &r : reads)
        lines(clinician, QString::fromLatin1(r.name), r.params);
    // Compares the whole trail and not just its length, so a changed row would be noticed too.
    EXPECT_EQ(store->auditTrail(), before);

    const QString doctor = QString::number(duzOf("DEMO,CLINICIAN"));
    const QString nurseDuz = QString::number(duzOf("DEMO,NURSE"));
    first(clinician, "QXKT1 LOCK", {u"1001^" + doctor});
    // Another user's release of a live lock is refused, and recorded as such.
    first(nurse, "QXKT1 UNLOCK", {QStringLiteral("1001")});
    first(clinician, "QXKT1 UNLOCK", {QStringLiteral("1001")});
    // mid() from the old length leaves just the rows added by the three calls above.
    const QStringList added = store->auditTrail().mid(before.size());
    // Rows about an existing lock name its holder and the holder's connection. In the refused
    // attempt the nurse is therefore the one acting, and the clinician the one named here.
    const QString held = u"1001 held by user " + doctor + u" from " + clinician.peer;
    EXPECT_EQ(added,
              (QStringList {doctor + u"^user " + doctor + u" from " + clinician.peer
                                + u"^chart locked^1001",
                            nurseDuz + u"^user " + nurseDuz + u" from " + nurse.peer
                                + u"^chart unlock refused, holder signed on^" + held,
                            doctor + u"^user " + doctor + u" from " + clinician.peer
                                + u"^chart unlocked^" + held}));
}

TEST_F(StartupProcsTest, AnswerOnlyInsideTheClinicContext)
{
    // Two ways to be outside: the clerk is signed on without the clinic context, and the second
    // session is connected but never signed on. Each must get its own error.
    Session clerk = signOn("CLERK1", "CLERK1!", false);
    Session outsider;
    outsider.connected = true;
    // UNLOCK has to follow LOCK in this list. The clinician's accepted calls run in the same loop
    // and really lock 1001, and the unlock frees it again before the final check of the locked
    // charts.
    for (const char *name :
         {"QXKT PATIENT", "QXKT1 PTCHECK", "QXKT PROVIDER", "QXKTSET GETCLINS", "QXKTSET GET",
          "QXKTSET INDICS", "QXKT APPTMTCH", "QXKT1 LOCK", "QXKT1 UNLOCK", "QXKT1 GETPT"}) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        const Outcome inside = call(clerk, n, {QStringLiteral("1001^1")});
        EXPECT_FALSE(inside.ok);
        EXPECT_TRUE(inside.error.contains(u"Application context has not been created"));
        const Outcome before = call(outsider, n, {QStringLiteral("1001^1")});
        EXPECT_FALSE(before.ok);
        EXPECT_TRUE(before.error.contains(u"Not signed on"));
        // The same names succeed for the clinician, even with this one short parameter, so the
        // refusals above come from the session and not from the parameters.
        EXPECT_TRUE(call(clinician, n, {QStringLiteral("1001")}).ok);
    }
    // Nothing was locked by the refused calls.
    EXPECT_EQ(lockedList(clinician), QStringList {QStringLiteral("1006^WHITFIELD,GEORGE^7713")});
}

TEST_F(StartupProcsTest, ServerDatesAndClinicNumbers)
{
    // A server date is the year less 1700, then month and day: 2026 gives 326, and with 1222 that
    // makes 3261222.
    EXPECT_EQ(serverDate(QDate(2026, 12, 22)), u"3261222");
    EXPECT_EQ(serverDate(QDate(1999, 1, 5)), u"2990105");
    // Midnight is written out with four zeros; the time is not dropped.
    EXPECT_EQ(serverDateTime(QDateTime(QDate(2026, 12, 22), QTime(0, 0))), u"3261222.0000");
    EXPECT_EQ(dayOfServerDate(QStringLiteral("3261222.0930")), QDate(2026, 12, 22));
    // These are empty, one digit short, a month 13, a letter in the day, a comma for the point,
    // and a letter in the time. The time does not affect the day returned, but it must still be
    // well formed.
    for (const char *bad : {"", "326122", "3261322", "32612x2", "3261222,1", "3261222.1a"})
        EXPECT_FALSE(dayOfServerDate(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_EQ(shortDate(QDate(2026, 1, 2)), u"01/02/26");
    // Written by hand, the same as the calendar's own "MM/dd/yy".
    for (const QDate &d : {QDate(1, 1, 1), QDate(99, 12, 31), QDate(100, 3, 4), QDate(1899, 12, 30),
                           QDate(1999, 10, 9), QDate(2000, 2, 29), QDate(2009, 11, 30),
                           QDate(9999, 12, 31), QDate(-5, 6, 7), QDate(12345, 1, 1), QDate()})
        EXPECT_EQ(shortDate(d), d.toString(QStringLiteral("MM/dd/yy"))) << d.year();
    // Reads the number in front of the separator. If nothing stands there the result is 0, even
    // when a number follows.
    EXPECT_EQ(leadingNumber(QStringLiteral("12;ANTICOAG CLINIC"), u';'), 12);
    EXPECT_EQ(leadingNumber(QStringLiteral(";12"), u';'), 0);
}

// The program's own readers of these answers, fed with what the server sends: the start-up
// runs its happy path on the demo clinic.
TEST_F(StartupProcsTest, TheProgramReadsTheServersAnswersAsMeant)
{
    // The empty number stands for the patient selected in the user's name, so nothing in the
    // program has to know the patient beforehand.
    const cvn::PatientLine patient =
        cvn::parsePatientLine(first(clinician, "QXKT PATIENT", {QString()}));
    ASSERT_TRUE(patient.identified());
    // Filled step by step by the answers; the later calls take their patient, date and provider
    // from it.
    cvn::RunValues values;
    cvn::applyPatientLine(patient, values);
    EXPECT_EQ(values.PatientId, u"1001");
    // The server sends nine plain digits, and the program's parser puts in the hyphens.
    EXPECT_EQ(patient.SsnText, u"666-01-4721");
    EXPECT_EQ(values.ServerToday, shortDate(today));
    EXPECT_EQ(values.HomeClinicLocation, u"12;ANTICOAG CLINIC");
    EXPECT_EQ(values.TimeoutSeconds, 300);
    EXPECT_TRUE(IsServerDate(values.EncounterDate));
    // The nurse has no selected patient, so the server sends "0", and the parser must not take
    // that for a patient number.
    EXPECT_FALSE(cvn::parsePatientLine(first(nurse, "QXKT PATIENT", {QString()})).identified());

    EXPECT_EQ(cvn::parsePatientCheck(
                  lines(clinician, QStringLiteral("QXKT1 PTCHECK"), {values.PatientId})),
              cvn::PatientCheck::KnownPatient);
    EXPECT_EQ(cvn::parsePatientCheck(
                  lines(clinician, QStringLiteral("QXKT1 PTCHECK"), {QStringLiteral("1003")})),
              cvn::PatientCheck::NewPatient);
    cvn::applyProviderLine(cvn::parseProviderLine(first(clinician, "QXKT PROVIDER")), values);
    EXPECT_EQ(values.ProviderInitials, u"CD");

    const cvn::ClinicList list =
        cvn::parseClinicList(lines(clinician, QStringLiteral("QXKTSET GETCLINS")));
    ASSERT_TRUE(list.configured);
    ASSERT_EQ(list.items.size(), 2);
    EXPECT_EQ(list.preselected, -1); // two clinics: the patient's own is used
    for (const QString &item : list.items) {
        const QStringList record =
            lines(clinician, QStringLiteral("QXKTSET GET"), {piece(item, 2), values.EncounterDate});
        // The record is parsed only if it is present, so an empty one stops the test here with the
        // clinic's name.
        ASSERT_TRUE(cvn::siteRecordPresent(record)) << item.toStdString();
        const cvn::SiteParameters site = cvn::parseSiteParameters(record);
        EXPECT_EQ(site.ClinicName, piece(item, 1));
        EXPECT_TRUE(site.FICD10Active);
        if (piece(item, 2).startsWith(u"27;")) {
            EXPECT_FLOAT_EQ(site.DefaultPillStrength, 2.5f);
            EXPECT_EQ(site.ConsultsEnabled, 0);
            EXPECT_FALSE(site.EncounterDataEnabled);
            // Clinic 27 sends "0|0" for its order items. The program must read 0 as no item, not
            // as an item with the number 0.
            EXPECT_TRUE(site.INROrderItem.isEmpty());
            EXPECT_EQ(site.NoVisitLocation, site.FaceToFaceLocation);
        } else {
            EXPECT_FLOAT_EQ(site.DefaultPillStrength, 5.0f);
            EXPECT_EQ(site.ConsultsEnabled, 1);
            EXPECT_TRUE(site.EncounterDataEnabled);
            EXPECT_TRUE(site.ApptTimeEnabled);
            // Telephone and fax arrive in one piece joined by a bar; the fax is the second half.
            EXPECT_EQ(site.ClinicFax, u"(217) 555-0141");
            EXPECT_EQ(site.CBCOrderItem, u"4302");
            EXPECT_EQ(site.AutoSecondaryIndicCode, u"Z51.81");
        }
    }
    EXPECT_FALSE(cvn::siteRecordPresent(
        lines(clinician, QStringLiteral("QXKTSET GET"), {QStringLiteral("99;NOWHERE")})));

    // From here on 1001 is locked by a live session, next to the demo's old lock on 1006. The
    // unlock utility needs both kinds.
    lines(clinician, QStringLiteral("QXKT1 LOCK"), {cvn::lockParameter(values)});
    EXPECT_EQ(clinics->chartLock(1001)->duz, values.ProviderId.toLongLong());
    // The unlock utility: the nurse releases the stale lock of the demo and is told who
    // holds the live one; the clinician, its holder, releases that.
    QStringList answers;
    for (const QString &item : cvn::parseLockedPatients(lockedList(nurse))) {
        // Turns the text of a list entry into the parameter for the unlock call. It may find none,
        // so the value is checked before it is used.
        const std::optional<QString> param = cvn::unlockParameterFor(item);
        ASSERT_TRUE(param.has_value());
        answers += lines(nurse, QStringLiteral("QXKT1 UNLOCK"), {*param});
    }
    EXPECT_EQ(answers,
              (QStringList {QStringLiteral("0^in use by DEMO,CLINICIAN"), QStringLiteral("1")}));
    // The refused chart is still listed; only the stale lock has gone.
    EXPECT_EQ(lockedList(nurse).size(), 1);
    lines(clinician, QStringLiteral("QXKT1 UNLOCK"), {QStringLiteral("1001")});
    EXPECT_TRUE(lockedList(nurse).isEmpty());
}

TEST_F(StartupProcsTest, DemoFileRefusesLinesThatWouldBreakTheAnswers)
{
    const QString good = QStringLiteral("clinic\t50\tHill Clinic\tHILL\n");
    // Carets and bars separate values in the answers, so stored text may not contain them. Some
    // rows clash with data that the demo has already loaded, such as patient 1001 and the lock on
    // 1006, so the loader must check against the store as well as within the file.
    const struct
    {
        const char *line;
        const char *error;
    } cases[] = {
        {"param\t50\tletter_heading\tHILL ^ CLINIC", "\"^\""},
        {"param\t50\tclinic_phone\t555-0100|555-0101", "\"^\""},
        {"param\t50\tletter_heading; DROP TABLE patients\tX", "unknown clinic parameter"},
        {"param\t51\tletter_heading\tX", "unknown clinic 51"},
        {"clinic\t50\tAgain\tAGAIN", "appears twice"},
        {"patient\t1001\tDUP,PATIENT\tF\t666000001\t1950-01-01\t-\t-\t-\t-\t-\t-\t-\t-\t50\t-",
         "appears twice"},
        {"patient\t3001\tNEW,PATIENT\tF\t66600001\t1950-01-01\t-\t-\t-\t-\t-\t-\t-\t-\t50\t-",
         "nine digits"},
        {"patient\t3001\tNEWPATIENT\tF\t666000001\t1950-01-01\t-\t-\t-\t-\t-\t-\t-\t-\t50\t-",
         "LAST,FIRST"},
        {"indication\tICD-10-CM\tZ99.9\tOther", "\"Other\""},
        {"lock\t1006\tDEMO,CLINICIAN", "locked twice"},
        {"appointment\t1001\t50\t+0\t25:00", "HH:MM"},
        // Offsets carry their sign, as in the records' file.
        {"appointment\t1001\t50\t7\t09:00", "field 4 is not a day offset like +0"},
        {"param\t50\tletter_heading\tHILL\x7f", "control character"},
        {"select\tNOBODY,HERE\t1001", "unknown user"},
        {"patient\t3001", "with all its fields"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Each row gets a file of its own, so no contents are left over from the row before.
        const QString path = dir.filePath(u"bad" + QString::number(++n) + u".tsv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((good + QString::fromUtf8(c.line) + u'\n').toUtf8());
        f.close();
        QString error;
        EXPECT_FALSE(loadClinicDemoData(*store, path, error));
        EXPECT_TRUE(error.contains(u":2: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        db.execScript("DELETE FROM clinics WHERE id = 50");
    }
}

} // namespace
