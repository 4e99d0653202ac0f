/*
 * Runs the start-up sequence against a scripted server and recorded message boxes, and checks the
 * order of the calls, the values left in the session and the outcome of each failure. StartupRig
 * holds answers for a known patient with a single clinic; a test changes some of them, calls run()
 * and reads the outcome, calls, boxes and steps. Most steps carry the progress at the time of the
 * hook, because the inactivity timeout goes by it.
 */
#include "app/shell/startup.h"
#include "app/shell/visitsession.h"
#include "msgbox_responder.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A server that answers procedures from a table and records every call.
struct ScriptedServer
{
    // Looked up by procedure name alone, so the parameters do not affect the answer. A name
    // without an entry, such as QXKT1 LOCK in the rig, gets an empty list.
    QMap<QString, QStringList> answers;
    QList<QPair<QString, QStringList>> calls;

    // The function returned keeps a pointer to this server, which must therefore stay in place and
    // outlive the session. Answers are looked up at the time of the call, so a test can change
    // them after the session is built.
    ProcedureCall call()
    {
        return [this](const QString &procedure, const QStringList &parameters) {
            calls.append({procedure, parameters});
            return answers.value(procedure);
        };
    }
    QStringList procedures() const
    {
        QStringList names;
        for (const auto &c : calls)
            names.append(c.first);
        return names;
    }
    // Finds the first call of that name, so calls must be cleared between runs for a later run to
    // be seen.
    QStringList parametersOf(const QString &procedure) const
    {
        for (const auto &c : calls) {
            if (c.first == procedure)
                return c.second;
        }
        // Reported as a failure, because the empty list returned next could otherwise pass for a
        // call without parameters.
        ADD_FAILURE() << "not called: " << procedure.toStdString();
        return {};
    }
};

// The procedures start-up may call before the chart is locked: all of them only read.
const QSet<QString> &readOnlyProcedures()
{
    // QXKT1 LOCK is not in the set, so a failing start that got as far as locking the chart fails
    // the test.
    static const QSet<QString> names {
        s("QXKT PATIENT"), s("QXKT1 PTCHECK"),  s("QXKT PROVIDER"), s("QXKTSET GETCLINS"),
        s("QXKTSET GET"),  s("QXKTSET INDICS"), s("QXKT1 ACDATA")};
    return names;
}

// A complete parameter record. The first piece of line one becomes the clinic name; the fifth
// piece of line two, HEADING, is the letter heading that one failure case empties.
QStringList siteRecord()
{
    return {s("ANTICOAG CLINIC^^^INTAKE^INTERIM^DISCHARGE"),
            s("DR WHO^MD^CLINIC^555|556^HEADING^5"), s("1|2|3^44|55"), s("^")};
}

// The lock field is piece 19 of the fourth line, hence the 18 carets before it. With "0|" the
// chart is free, with "1|JONES,BOB" it is in use by that user.
QStringList anticoagData(const QString &lockPiece)
{
    return {s("^memo"), s("^"), s("^"), QString(18, u'^') + lockPiece, s("^"), s("0^")};
}

struct Box
{
    QString text;
    QString caption;
    unsigned flags;
};

// Records every box and answers each with the rig's answer.
struct RecordingBoxes : MessageBoxPresenter
{
    // The list and the answer belong to the rig and are held by reference, so the boxes can still
    // be read after this presenter is gone.
    QList<Box> &boxes;
    const int &answer;
    MessageBoxPresenter *previous;

    // Takes over as the presenter for its own lifetime and remembers the one before. previous is
    // the last member, so both references are bound by the time the presenter is installed.
    RecordingBoxes(QList<Box> &b, const int &a)
        : boxes(b)
        , answer(a)
        , previous(setMessageBoxPresenter(this))
    { }
    ~RecordingBoxes() override { setMessageBoxPresenter(previous); }
    // A copy would put the previous presenter back a second time when destroyed, so copying is
    // ruled out.
    RecordingBoxes(const RecordingBoxes &) = delete;
    RecordingBoxes &operator=(const RecordingBoxes &) = delete;
    int present(const QString &text, const QString &caption, unsigned flags) override
    {
        // Every box is topmost; the flags the messages choose are the rest.
        boxes.append({text, caption, flags & ~unsigned(MB_TOPMOST)});
        return answer;
    }
};

struct StartupRig
{
    ScriptedServer server;
    QList<Box> boxes;
    int answer = IDYES;
    bool connects = true;
    // Without a value there is no error text to show, and a failed connection ends the program
    // without a box.
    std::optional<QString> lastError;
    // Empty until the hook is called, so a missing call can be told from an interval of 0.
    std::optional<unsigned> interval;
    QStringList steps;
    // The initializer calls server.call(), so server must be declared above it; the reference
    // below needs session in turn.
    VisitSession session {{server.call(), {}, {}}};
    RunValues &values = session.values();

    StartupRig()
    {
        // Piece 8 is the home clinic, piece 9 the timeout of 600 seconds and piece 10 the
        // encounter date, which is passed on to later procedures.
        server.answers[s("QXKT PATIENT")] = {
            s("123^DOE,JANE^F^^^123456789^12/22/26^12;ANTICOAG^600^3261222.0930")};
        server.answers[s("QXKT1 PTCHECK")] = {s("0")};
        server.answers[s("QXKT PROVIDER")] = {s("77^SMITH,ANN^AS")};
        // The first line is a header and the clinics follow, each as name, caret and location. One
        // clinic alone is preselected.
        server.answers[s("QXKTSET GETCLINS")] = {s("1"), s("ANTICOAG CLINIC^14;OTHER")};
        server.answers[s("QXKTSET GET")] = siteRecord();
        server.answers[s("QXKTSET INDICS")] = {s("Atrial fibrillation^I48.91")};
        server.answers[s("QXKT1 ACDATA")] = anticoagData(s("0|"));
    }

    // Builds the hooks, the sequence and the box recorder anew for each call. The session, the
    // calls, the boxes and the steps belong to the rig, so they pile up over several runs unless a
    // test clears them.
    StartupOutcome run(const QStringList &arguments = {s("corvane"), s("D=123")})
    {
        StartupHooks hooks;
        hooks.installTimer = [this] { steps.append(s("timer")); };
        hooks.connectToServer = [this] { return connects; };
        hooks.brokerLastError = [this] { return lastError; };
        // One key is held, and the known patient's outcome then has showBrokerMenu set.
        hooks.hasSecurityKey = [](const QString &key) { return key == u"PBPROGMODE"; };
        hooks.setTimeoutInterval = [this](unsigned ms) { interval = ms; };
        // Makes a hook that records its name with the progress it finds, such as "head@60". Only
        // the pointer to the name is captured, so the name must be a string literal.
        const auto step = [this](const char *name) {
            return [this, name](RunValues &v) {
                steps.append(s(name) + u'@' + QString::number(v.FCreateProgress));
            };
        };
        hooks.loadRecordHead = step("head");
        hooks.applyAnticoagData = [this](RunValues &v, const QStringList &lines) {
            steps.append(s("acdata@") + QString::number(v.FCreateProgress));
            // The hook must receive the server's lines unchanged, in their order.
            EXPECT_EQ(lines, server.answers.value(s("QXKT1 ACDATA")));
        };
        hooks.loadKnownPatientRecord = step("known");
        hooks.presentNewPatient = step("new");
        hooks.loadRecordTail = step("tail");
        StartupSequence sequence(session, hooks);
        // Active only until this function returns; the previous presenter is then back in place.
        RecordingBoxes recording(boxes, answer);
        return sequence.run(arguments);
    }
};

// Inheriting the rig lets the tests use its members by name. GoogleTest builds a new fixture for
// each test, so none sees the changes of another.
struct StartupFixture : ::testing::Test, StartupRig
{ };

TEST_F(StartupFixture, KnownPatientIsLoadedAndLocked)
{
    const StartupOutcome outcome = run();
    EXPECT_FALSE(outcome.endProgram);
    EXPECT_TRUE(boxes.isEmpty());
    // The order matters: the lock comes last, after the QXKT1 ACDATA answer has shown that no one
    // else holds the chart.
    EXPECT_EQ(server.procedures(),
              (QStringList {s("QXKT PATIENT"), s("QXKT1 PTCHECK"), s("QXKT PROVIDER"),
                            s("QXKTSET GETCLINS"), s("QXKTSET GET"), s("QXKTSET INDICS"),
                            s("QXKT1 ACDATA"), s("QXKT1 LOCK")}));
    EXPECT_EQ(server.parametersOf(s("QXKT PATIENT")), QStringList {s("123")});
    EXPECT_EQ(server.parametersOf(s("QXKT1 ACDATA")), (QStringList {s("123"), s("3261222.0930")}));
    EXPECT_EQ(server.parametersOf(s("QXKT1 LOCK")), QStringList {s("123^77")});
    // The lone clinic is preselected and its location is what the parameters are read for.
    EXPECT_EQ(values.ClinicLocation, s("14;OTHER"));
    // Only the working location follows the preselected clinic; the home clinic stays as the
    // patient line gave it.
    EXPECT_EQ(values.HomeClinicLocation, s("12;ANTICOAG"));
    EXPECT_EQ(server.parametersOf(s("QXKTSET GET")),
              (QStringList {s("14;OTHER"), s("3261222.0930")}));
    EXPECT_EQ(outcome.clinics.preselected, 0);
    EXPECT_EQ(outcome.siteLoad.site.ClinicName, s("ANTICOAG CLINIC"));
    ASSERT_TRUE(outcome.siteLoad.indications);
    // "Other" is not in the server's answer; start-up adds it at the end of the list.
    EXPECT_EQ(*outcome.siteLoad.indications,
              (QStringList {s("Atrial fibrillation^I48.91"), s("Other")}));

    // The 600 seconds of the patient line, in milliseconds.
    EXPECT_EQ(interval, 600000U);
    EXPECT_TRUE(outcome.showBrokerMenu);
    EXPECT_EQ(outcome.patient.SsnText, s("123-45-6789"));
    EXPECT_EQ(values.ProviderInitials, s("AS"));
    EXPECT_FALSE(values.IsNewPatient);
    EXPECT_EQ(values.SaveMode, s("SAVE"));
    EXPECT_EQ(values.ServiceCategory, s("A"));
    // The head of the record is loaded at 60, and the progress is 70 from the anticoagulation data
    // on. An expiry would therefore close without asking during the first and ask during the rest.
    EXPECT_EQ(
        steps,
        (QStringList {s("timer"), s("head@60"), s("acdata@70"), s("known@70"), s("tail@70")}));
    EXPECT_EQ(values.FCreateProgress, ProgressComplete);
}

TEST_F(StartupFixture, NewPatientWhoIsAddedIsNeitherCheckedNorLocked)
{
    server.answers[s("QXKT1 PTCHECK")] = {s("1")};
    answer = IDYES;
    const StartupOutcome outcome = run();
    EXPECT_FALSE(outcome.endProgram);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes[0].text,
        s("Patient is NOT in Anticoagulation database.\r\nAdd patient to file and continue?"));
    EXPECT_EQ(boxes[0].caption, s("New Anticoagulation Patient"));
    EXPECT_EQ(boxes[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(values.IsNewPatient);
    // For a patient who is only now being added, no anticoagulation data is read and no lock
    // taken; the "new" step replaces "acdata" and "known".
    EXPECT_FALSE(server.procedures().contains(s("QXKT1 ACDATA")));
    EXPECT_FALSE(server.procedures().contains(s("QXKT1 LOCK")));
    EXPECT_EQ(steps, (QStringList {s("timer"), s("head@60"), s("new@70"), s("tail@70")}));
}

TEST_F(StartupFixture, TwoClinicsLeaveTheHomeClinicAndNoSelection)
{
    server.answers[s("QXKTSET GETCLINS")] = {s("2"), s("B^14"), s("A^12;ANTICOAG")};
    const StartupOutcome outcome = run();
    EXPECT_FALSE(outcome.endProgram);
    // With two clinics none is chosen, even though the second has the home location.
    // ClinicLocation then keeps the value from the patient line.
    EXPECT_EQ(outcome.clinics.preselected, -1);
    EXPECT_EQ(values.ClinicLocation, s("12;ANTICOAG"));
}

TEST_F(StartupFixture, CommandLineReachesThePatientCall)
{
    // Several keys: the last D wins, whatever its case; none at all sends an empty number.
    server.answers[s("QXKT PATIENT")] = {s("0")};
    const struct
    {
        QStringList arguments;
        const char *sent;
    } cases[] = {
        {{s("corvane"), s("D=1"), s("d=55")}, "55"},
        {{s("corvane"), s("S=host"), s("P=9200")}, ""},
    };
    for (const auto &c : cases) {
        // The cases share one rig; without clearing, parametersOf() would find the first case's
        // call again and the box count would grow.
        server.calls.clear();
        boxes.clear();
        run(c.arguments);
        EXPECT_EQ(server.parametersOf(s("QXKT PATIENT")), QStringList {s(c.sent)});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].caption, s("No Patient Selected"));
    }
}

TEST_F(StartupFixture, EveryFailureShowsOneMessageAndWritesNothing)
{
    const struct
    {
        const char *name;
        // Changes one thing in a rig that would otherwise start up normally, so the failure can be
        // put down to that change.
        std::function<void(StartupRig &)> arrange;
        StartupFailure failure;
        const char *text; // nullptr: no message
        const char *caption;
    } cases[] = {
        {"connection refused",
         [](StartupRig &f) {
             f.connects = false;
             f.lastError = s("Connection refused");
         },
         StartupFailure::ConnectFailed, "Connection refused", "Error"},
        {"no broker object", [](StartupRig &f) { f.connects = false; },
         StartupFailure::ConnectFailed, nullptr, nullptr},
        {"patient 0", [](StartupRig &f) { f.server.answers[s("QXKT PATIENT")] = {s("0^X")}; },
         StartupFailure::NoPatient,
         "No patient selected in your name.\r\nPlease sign into Calyx and then activate this tool.",
         "No Patient Selected"},
        {"no patient line", [](StartupRig &f) { f.server.answers[s("QXKT PATIENT")] = {}; },
         StartupFailure::NoPatient,
         "No patient selected in your name.\r\nPlease sign into Calyx and then activate this tool.",
         "No Patient Selected"},
        {"new patient declined",
         [](StartupRig &f) {
             f.server.answers[s("QXKT1 PTCHECK")] = {s("1")};
             f.answer = IDNO;
         },
         StartupFailure::NewPatientDeclined,
         "Patient is NOT in Anticoagulation database.\r\nAdd patient to file and continue?",
         "New Anticoagulation Patient"},
        {"check 99", [](StartupRig &f) { f.server.answers[s("QXKT1 PTCHECK")] = {s("99")}; },
         StartupFailure::NewPatientParametersMissing,
         "Corvane parameters must be set\r\nbefore patient data can be added",
         "Configuration Required"},
        {"no clinic", [](StartupRig &f) { f.server.answers[s("QXKTSET GETCLINS")] = {s("0")}; },
         StartupFailure::NoClinicConfigured,
         "Corvane Parameters must be set\r\nprior to using this program.",
         "Configuration Required"},
        {"empty parameter record",
         [](StartupRig &f) { f.server.answers[s("QXKTSET GET")] = {QString(17, u'^')}; },
         StartupFailure::SiteParametersMissing,
         "Corvane Parameters must be set prior to using this program.", "Configuration Required"},
        {"no letter heading",
         [](StartupRig &f) {
             QStringList record = siteRecord();
             // Only the heading is emptied; the other pieces stay filled, so the heading alone
             // makes the record unusable.
             record[1] = s("DR WHO^MD^CLINIC^555|556^^5");
             f.server.answers[s("QXKTSET GET")] = record;
         },
         StartupFailure::SiteParametersMissing,
         "Corvane Parameters must be set prior to using this program.", "Configuration Required"},
        {"chart in use",
         [](StartupRig &f) {
             // The holder is known only after the chart data has been read, so this is the latest
             // failure in the table. Start-up must still end before it sends QXKT1 LOCK.
             f.server.answers[s("QXKT1 ACDATA")] = anticoagData(s("1|JONES,BOB"));
         },
         StartupFailure::ChartLocked, "Chart for DOE,JANE not accessible; in use by JONES,BOB.",
         "Chart Unavailable"},
    };
    for (const auto &c : cases) {
        // Each case gets a rig of its own, as the session and the records would otherwise carry
        // over.
        StartupRig f;
        c.arrange(f);
        const StartupOutcome outcome = f.run();
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(outcome.endProgram);
        EXPECT_EQ(outcome.failure, c.failure);
        if (c.text) {
            ASSERT_EQ(f.boxes.size(), 1);
            EXPECT_EQ(f.boxes[0].text, s(c.text));
            EXPECT_EQ(f.boxes[0].caption, s(c.caption));
            // Declining a new patient is the one failure that follows from a question; the others
            // only inform and offer OK.
            const unsigned flags = c.failure == StartupFailure::NewPatientDeclined
                ? MB_YESNO | MB_ICONQUESTION
                : MB_OK | MB_ICONSTOP;
            EXPECT_EQ(f.boxes[0].flags, flags);
        } else {
            EXPECT_TRUE(f.boxes.isEmpty());
        }
        for (const QString &procedure : f.server.procedures())
            EXPECT_TRUE(readOnlyProcedures().contains(procedure)) << procedure.toStdString();
        // The rest of start-up is skipped: no part of the record is loaded.
        EXPECT_FALSE(f.steps.contains(s("tail@70")));
        EXPECT_NE(f.values.FCreateProgress, ProgressComplete);
    }
}

TEST_F(StartupFixture, BrokenIndicationListIsReportedAndStartUpGoesOn)
{
    // Unlike the other settings, a broken indication list does not end the program: the box is
    // shown, the indications stay without a value, and the chart is still locked.
    server.answers[s("QXKTSET INDICS")] = {s("0")};
    const StartupOutcome outcome = run();
    EXPECT_FALSE(outcome.endProgram);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, s("QXKT INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."));
    EXPECT_EQ(boxes[0].flags, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_FALSE(outcome.siteLoad.indications.has_value());
    EXPECT_TRUE(server.procedures().contains(s("QXKT1 LOCK")));
}

TEST_F(StartupFixture, ProgressIsBelowSeventyUntilTheAnticoagulationData)
{
    // What the inactivity timer sees at each hook decides whether it asks before closing.
    QList<int> seen;
    // The hooks not set here keep their defaults, connectToServer among them, and the run still
    // reaches 99.
    StartupHooks hooks;
    hooks.installTimer = [&] { seen.append(values.FCreateProgress); };
    hooks.patientIdentified = [&](const RunValues &v, const PatientLine &) {
        seen.append(v.FCreateProgress);
    };
    hooks.clinicsLoaded = [&](const RunValues &v, const ClinicList &) {
        seen.append(v.FCreateProgress);
    };
    hooks.siteParametersLoaded = [&](const RunValues &v, const SiteLoad &) {
        seen.append(v.FCreateProgress);
    };
    hooks.finishWindow = [&](const RunValues &v) { seen.append(v.FCreateProgress); };
    StartupSequence sequence(session, hooks);
    ScriptedMessageBoxes noBoxes;
    sequence.run({s("corvane"), s("D=123")});
    // One value for each of the five hooks, in the order of the calls. The first four are below
    // 70, where an expiry closes the program without asking.
    EXPECT_EQ(seen, (QList<int> {10, 30, 40, 50, 70}));
    EXPECT_EQ(values.FCreateProgress, 99);
}

TEST_F(StartupFixture, MessagesGoThroughTheMessageBoxService)
{
    server.answers[s("QXKT1 PTCHECK")] = {s("99")};
    ScriptedMessageBoxes shown;
    // Only the second line of the message is given here, not the whole text.
    shown.expect(s("before patient data can be added"));
    StartupSequence sequence(session, {});
    // No patient number is passed, yet the scripted answer still names a patient, so the run gets
    // as far as the patient check and its 99.
    const StartupOutcome outcome = sequence.run({s("corvane")});
    EXPECT_TRUE(outcome.endProgram);
    ASSERT_EQ(shown.shown().size(), 1);
    EXPECT_EQ(shown.shown()[0].caption, s("Configuration Required"));
}

} // namespace
