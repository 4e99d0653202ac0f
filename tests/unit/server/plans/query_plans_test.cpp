// The query plans of the stores on a clinic of realistic size. Every SQL text a store
// prepares while each procedure runs is recorded (Database::recordStatements) and
// explained against a generated database of 10,000 patients with enrolments,
// appointments, records with their lines, lab results and flowsheet histories, a long audit
// trail and a few chart locks. A full
// scan of a large table, with or without an index (walking a whole index to skip a sort
// reads every row all the same), fails: such a query slows down with every patient.
//
// The SQL is collected from the running procedures rather than listed from the store
// sources: texts built at run time (the parameter columns, the lock queries) are seen as
// they really are, and a new procedure must be called here (the test checks that every
// registered procedure was) before its queries count as checked.
#include "server/core/database.h"
#include "server/core/scramble.h"
#include "server/record/historystore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <sqlite3.h>

namespace cvn::srv::test {
namespace {

// Runs the registered procedures against a generated clinic and asks SQLite for the plan of each
// distinct SQL text prepared meanwhile. The fixture hands the database a pointer to its set of
// texts, pauses that recording while it inserts its own rows, and notes the name of each procedure
// it calls. The test then stops recording, measures which tables are large and passes each text to
// fullScans. A plan row names a table or its alias, so the alias map made from the SQL leads back
// to the table, and the set of large tables decides whether the scan counts.
constexpr int kPatients = 10000;
// Generated ids run from 200000 to 209999, apart from demo ids such as 1001. The tests pick
// patients by offset (17, 99, 4321), so each offset must stay below kPatients.
constexpr qint64 kFirstPatient = 200000;
// The procedure calls further down spell this clinic out as "12;ANTICOAG CLINIC" or "12", so a
// change here has to be made in those texts too.
constexpr qint64 kClinic = 12;
// A table with at least this many rows counts as large.
constexpr qint64 kLargeTable = 1000;

// The rows of EXPLAIN QUERY PLAN for sql (its "detail" column).
QStringList planOf(sqlite3 *db, const QByteArray &sql)
{
    // EXPLAIN QUERY PLAN describes a statement without running it. Parameters such as ?1 can
    // therefore stay unbound, and a recorded INSERT, UPDATE or DELETE changes no row.
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, explain.constData(), -1, &st, nullptr) != SQLITE_OK) {
        // The failure has to be reported here, because the empty list returned next looks to
        // fullScans like a plan without scans. A failed prepare leaves st null, so there is
        // nothing to finalize.
        ADD_FAILURE() << "cannot explain: " << sql.constData() << ": " << sqlite3_errmsg(db);
        return {};
    }
    QStringList rows;
    // Each plan row has the columns id, parent, notused and detail. Columns count from 0, so 3 is
    // the readable text, such as "SEARCH p USING INTEGER PRIMARY KEY (rowid=?)".
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))));
    sqlite3_finalize(st);
    return rows;
}

// Table named by each name or alias that follows FROM, JOIN, UPDATE or INTO in sql.
QHash<QString, QString> tablesByAlias(const QString &sql)
{
    // Group 1 is the table and group 2 the word after it, with or without AS. "FROM chart_locks l
    // JOIN patients p" matches twice and gives l for chart_locks and p for patients.
    static const QRegularExpression source(
        QStringLiteral(R"(\b(?:FROM|JOIN|UPDATE|INTO)\s+(\w+)(?:\s+(?:AS\s+)?(\w+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    // The word after a table may be the next keyword instead of an alias: "FROM patients WHERE id
    // = ?1" captures WHERE as group 2. Words in this set are not taken as aliases. They are stored
    // in upper case, so the captured word is raised to upper case before the lookup.
    static const QSet<QString> keywords {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"),   QStringLiteral("CROSS"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"),   QStringLiteral("ON"),
        QStringLiteral("ORDER"), QStringLiteral("GROUP"),  QStringLiteral("LIMIT"),
        QStringLiteral("SET"),   QStringLiteral("VALUES"), QStringLiteral("RETURNING"),
        QStringLiteral("USING"), QStringLiteral("SELECT"), QStringLiteral("DEFAULT")};
    QHash<QString, QString> out;
    auto it = source.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString table = m.captured(1).toLower();
        // The table also maps to itself, since a plan names a table without an alias by its own
        // name. Keys and values are lower case, so the spelling in the SQL doesn't matter.
        out.insert(table, table);
        const QString alias = m.captured(2);
        if (!alias.isEmpty() && !keywords.contains(alias.toUpper()))
            out.insert(alias.toLower(), table);
    }
    return out;
}

// The plan rows of sql that scan a whole large table; empty when there is none.
QStringList fullScans(sqlite3 *db, const QByteArray &sql, const QSet<QString> &largeTables)
{
    // Matches both "SCAN patients" and the longer "SCAN TABLE patients" that some SQLite releases
    // print. "SCAN patients USING COVERING INDEX ..." matches as well, so walking a whole index
    // counts. A keyed lookup starts with SEARCH and is left out by the anchor.
    static const QRegularExpression scan(QStringLiteral(R"(^SCAN (?:TABLE )?(\w+))"));
    const QHash<QString, QString> tables = tablesByAlias(QString::fromUtf8(sql));
    QStringList bad;
    for (const QString &row : planOf(db, sql)) {
        const QRegularExpressionMatch m = scan.match(row);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).toLower();
        // A name the alias map doesn't know is looked up as it stands. For "SCAN CONSTANT ROW"
        // that is "constant", which is no large table, so the row passes. The caller must supply
        // largeTables in lower case.
        if (largeTables.contains(tables.value(name, name)))
            bad.append(row);
    }
    return bad;
}

// Adds the generated clinic and the statement recording to the procedure rig. googletest builds a
// new fixture for each test, so each one fills its own clinic and starts with empty sets of texts
// and names.
class QueryPlans : public ProcedureRig
{
protected:
    void SetUp() override
    {
        // From the first statement on: sign-on and the demo load are store paths too.
        db.recordStatements(&recorded);
        ProcedureRig::SetUp();
        // A fatal assertion in the rig's SetUp only leaves that function, so it has to be asked
        // for here. Without the check the generator would go on with a half-prepared rig.
        if (HasFatalFailure())
            return;
        // A failed insert becomes a fatal failure with the store's message. googletest then skips
        // the test body, so no plan is judged against an incomplete clinic.
        try {
            generateClinic();
        } catch (const StoreError &e) {
            FAIL() << "generating the clinic: " << e.message().toStdString();
        }
    }

    // The database holds a pointer to recorded, a member of this class that is destroyed before
    // the base class's members. The pointer is taken back here, which also happens when SetUp
    // failed, since googletest still calls TearDown then.
    void TearDown() override { db.recordStatements(nullptr); }

    // 10,000 patients in the clinic, each with a record, record lines and appointments,
    // an audit trail, and three chart locks; one transaction, prepared inserts, outside
    // the recording (these are the test's statements, not a store's).
    void generateClinic()
    {
        // If an insert throws, recording stays off, which does no harm because SetUp then fails
        // and the body doesn't run.
        db.recordStatements(nullptr);
        // Each patient gets 40 rows, 400,000 in all. Without a surrounding transaction SQLite
        // would commit each insert by itself, which is far slower.
        WriteTransaction tx(db);
        // A Statement resets its cached prepared statement when it goes: one per row.
        const auto insert = [this](const char *sql, std::initializer_list<QVariant> values) {
            Statement st(db, sql);
            int i = 0;
            for (const QVariant &v : values) {
                // Raised before the bind, because SQLite numbers its parameters from 1: the first
                // value goes to ?1.
                ++i;
                // Text is bound as text and everything else as a whole number. A value with a
                // fraction would be rounded by toLongLong, so pass it as a string or write it into
                // the SQL, as '2.4' is below.
                if (v.typeId() == QMetaType::QString)
                    st.bind(i, v.toString());
                else
                    st.bind(i, v.toLongLong());
            }
            st.run();
        };
        // The loop over the record lines counts to 5 by hand, so its bound must follow the length
        // of this array.
        const char *const lists[] = {"instructions", "risks", "people", "reminder", "bridging"};
        for (int i = 0; i < kPatients; ++i) {
            const qint64 id = kFirstPatient + i;
            // Five digits with leading zeros: i = 7 gives "00007", the name "PLAN,PATIENT 00007"
            // and the ssn "666000007". The ssn always has nine digits and the names sort in the
            // order of the ids, as long as kPatients is at most 100,000.
            const QString n = QString::number(i).rightJustified(5, u'0');
            insert("INSERT INTO patients(id, name, sex, ssn, birth_date, home_clinic_id) "
                   "VALUES (?1, ?2, ?3, ?4, '1950-01-01', ?5)",
                   {id, QString(u"PLAN,PATIENT " + n), QString(i % 2 ? u'F' : u'M'),
                    QString(u"6660" + n), kClinic});
            insert("INSERT INTO clinic_patients(patient_id, clinic_id, entered_at) "
                   "VALUES (?1, ?2, '2020-01-01')",
                   {id, kClinic});
            // The offsets are -28, 0 and 28 days, so each patient has a past appointment, one
            // today and one to come, whatever day the test takes as today.
            for (int a = 0; a < 3; ++a)
                insert("INSERT INTO appointments(patient_id, clinic_id, at) VALUES (?1, ?2, ?3)",
                       {id, kClinic,
                        QString(today.addDays(a * 28 - 28).toString(Qt::ISODate) + u"T15:00:00Z")});
            insert("INSERT INTO anticoag_records(patient_id, goal_low, goal_high, indication, "
                   "indication_code, start_date, updated_at) VALUES (?1, '2.0', '3.0', "
                   "'Atrial fibrillation', 'I48.91', '2020-01-01', '2026-01-01T00:00:00Z')",
                   {id});
            for (int l = 0; l < 5; ++l)
                insert(
                    "INSERT INTO anticoag_record_lines(patient_id, list, seq, text) "
                    "VALUES (?1, ?2, 1, ?3)",
                    {id, QString::fromLatin1(lists[l]), QString(u"history line of patient " + n)});
            // A history: lab results of each kind and flowsheet entries with their lines.
            for (int v = 0; v < 4; ++v) {
                // The four days lie 28, 56, 84 and 112 days back. With three kinds of lab result
                // on each day, a patient gets 12 results and 4 flowsheet entries.
                const QString day = today.addDays(-28 * (v + 1)).toString(Qt::ISODate);
                for (const char *kind : {"inr", "outside_inr", "hct"})
                    insert("INSERT INTO lab_results(patient_id, kind, taken_at, value) "
                           "VALUES (?1, ?2, ?3, '2.4')",
                           {id, QString::fromLatin1(kind), QString(day + u"T15:00:00")});
                insert("INSERT INTO flowsheet_entries(patient_id, day, inr, filed_at) "
                       "VALUES (?1, ?2, '2.4', ?3)",
                       {id, day, QString(day + u"T15:00:00Z")});
                // last_insert_rowid() is the flowsheet entry inserted just before. Another insert
                // placed between the two would tie the line to the wrong row.
                insert("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
                       "VALUES (last_insert_rowid(), 'comment', 1, 'no change')",
                       {});
            }
            insert("INSERT INTO team_list_patients(clinic_id, patient_id, day) "
                   "VALUES (?1, ?2, '2026-01-01')",
                   {kClinic, id});
            // A veteran's service connection and a filed encounter.
            insert("INSERT INTO service_connections(patient_id, percent, sc_ask, cv_ask) "
                   "VALUES (?1, 30, 1, 1)",
                   {id});
            insert("INSERT INTO rated_disabilities(patient_id, seq, name, percent) "
                   "VALUES (?1, 1, 'TINNITUS', 10)",
                   {id});
            insert("INSERT INTO encounters(patient_id, provider_duz, extra_item, visit_code, "
                   "indication_code, location_id, encounter_date, service_category, "
                   "indication_text, primary_code, primary_text, secondary_code, "
                   "secondary_text, filed_at) VALUES (?1, ?2, '', '99212', 'I48.91', 12, "
                   "'3260101.0900', 'A', 'Atrial fibrillation', '', '', '', '', "
                   "'2026-01-01T15:00:00Z')",
                   {id, clinician.duz});
            insert("INSERT INTO notes(patient_id, title, status, author, signer, visit_date, "
                   "service_category, created_at) VALUES (?1, 'ANTICOAGULATION INTERIM NOTE', "
                   "'signed', ?2, ?2, '3260101.0900', 'A', '2026-01-01T15:00:00Z')",
                   {id, clinician.duz});
            // This relies on the same order as the flowsheet lines: it must directly follow the
            // insert of its note.
            insert("INSERT INTO note_lines(note_id, seq, text) "
                   "VALUES (last_insert_rowid(), 1, 'Patient continues to be followed')",
                   {});
            // A consult the clinic completed, and one still pending.
            insert("INSERT INTO consults(patient_id, service, requested_on, reason, status, "
                   "note_id, completed_by, completed_at) VALUES (?1, 'ANTICOAGULATION CONSULT', "
                   "'2025-06-01', 'start', 'complete', 1, ?2, '2025-06-02T15:00:00Z')",
                   {id, clinician.duz});
            // Status is left out, so the column takes its default. This has to stay the only open
            // consult of a generated patient, because callEveryProcedure expects exactly one line
            // from "QXKTX CONSULT".
            insert("INSERT INTO consults(patient_id, service, requested_on, reason) "
                   "VALUES (?1, 'ANTICOAGULATION CONSULT', '2026-01-01', 'review')",
                   {id});
            insert("INSERT INTO audit(at, duz, actor, action, detail) "
                   "VALUES ('2026-01-01T00:00:00Z', ?1, 'generated', 'visit', ?2)",
                   {clinician.duz, QString(u"patient " + QString::number(id))});
        }
        // The locks fall on patients 200017, 203018 and 206019. They carry the nurse's duz but
        // session keys of another run, and none is a patient whose chart the procedures below
        // lock.
        for (int k = 0; k < 3; ++k)
            insert("INSERT INTO chart_locks(patient_id, duz, session_key, peer, locked_at) "
                   "VALUES (?1, ?2, ?3, '127.0.0.1:4999', '2026-01-01T00:00:00Z')",
                   {kFirstPatient + 17 + k * 3001, nurse.duz,
                    QString(u"other-run/" + QString::number(k))});
        tx.commit();
        // Recording goes on into the same set, so the texts of the procedures join those of the
        // sign-on and the demo load.
        db.recordStatements(&recorded);
    }

    Outcome run(Session &s, const char *name, const QStringList &literals = {})
    {
        // The name is noted before the call and whatever its outcome: it means that the procedure
        // was tried, not that it succeeded. Calls made through callParams bypass this function and
        // must insert their name themselves, or the coverage check reports them as not called.
        called.insert(QString::fromLatin1(name));
        return call(s, QString::fromLatin1(name), literals);
    }

    // Every procedure, on the main paths a clinic uses, for a demo and a generated patient.
    void callEveryProcedure()
    {
        // The sign-on procedures get a connection of their own, while the rest use the rig's
        // clinician and nurse sessions. Most answers are ignored on purpose, since what counts is
        // the SQL prepared on the way. Outcomes are checked where a refusal would leave the main
        // path unvisited.
        Session fresh = connect();
        run(fresh, "ZRQ GET BROKER INFO");
        run(fresh, "ZRQ IM HERE");
        run(fresh, "PBS SIGNON SETUP", {QString(), QStringLiteral("1")});
        run(fresh, "PBS INTRO MSG");
        run(fresh, "PBS AV HELP");
        run(fresh, "PBS ESSO VALIDATE", {QStringLiteral("token")});
        run(fresh, "PBS AV CODE", {scramble(QStringLiteral("DEMO1;WRONG1!"), 4, 11)});
        run(fresh, "PBS AV CODE", {scramble(QStringLiteral("NOBODY1;WRONG1!"), 4, 11)});
        run(fresh, "ZRQ CREATE CONTEXT", {scramble(QString::fromLatin1(kClinicContext), 6, 13)});
        run(clinician, "PBS CVC", {scramble(QStringLiteral("WRONG1!^NEWCODE1!^NEWCODE1!"), 2, 9)});
        run(clinician, "PBS GET USER INFO");
        run(clinician, "PBS DIVISION GET");
        run(clinician, "PBS DIVISION SET", {QStringLiteral("501")});
        run(clinician, "QXWU HASKEY", {QStringLiteral("PROVIDER")});
        run(clinician, "QXKT PROVIDER");
        run(clinician, "QXKTSET GETCLINS");
        run(clinician, "QXKTSET GET", {QStringLiteral("12;ANTICOAG CLINIC"), QString()});
        run(clinician, "QXKTSET INDICS", {QStringLiteral("3261222")});
        run(nurse, "QXKT PATIENT", {QString()});
        // This is patient 204321, who has the full generated history. The whole sequence runs for
        // both patients, but a text prepared twice is kept once in the set.
        const qint64 generated = kFirstPatient + 4321;
        for (const qint64 id : {qint64 {1001}, generated}) {
            const QString patient = QString::number(id);
            run(clinician, "QXKT PATIENT", {patient});
            run(clinician, "QXKT1 PTCHECK", {patient});
            run(clinician, "QXKT APPTMTCH", {patient, QStringLiteral("12;ANTICOAG CLINIC")});
            run(clinician, "QXKT HCT", {patient});
            run(clinician, "QXKT INR", {patient});
            run(clinician, "QXKT3 PTADR", {patient});
            run(clinician, "QXKT3 PTFONE", {patient});
            run(clinician, "QXKT1 ACDATA", {patient});
            run(clinician, "QXKT1 FLOWTT", {patient});
            run(clinician, "QXKT1 OUTINR", {QStringLiteral("^")});
            run(clinician, "QXKT1 PCGOAL", {patient, QStringLiteral("1")});
            run(clinician, "QXKT1 PCGOAL", {patient, QString()});
            run(clinician, "QXKT2 SHOWRATE", {patient});
            // The clinician asks for the chart first and the nurse right after, before the unlock
            // further down, so that the second request meets a chart already asked for by someone
            // else.
            run(clinician, "QXKT1 LOCK", {patient + u'^' + QString::number(clinician.duz)});
            run(nurse, "QXKT1 LOCK", {patient + u'^' + QString::number(nurse.duz)});
            // Complications filed alone: into the entry of their period, and older than
            // every visit (the first entry).
            for (const int daysBack : {2, 4000}) {
                // Two days back falls after the newest generated entry, which is 28 days old. 4000
                // days back lies well before the oldest, at 112 days.
                const Outcome filed =
                    run(clinician, "QXKT3 COMPENT",
                        {patient, QString::number(clinician.duz), QStringLiteral("101"),
                         QStringLiteral("MB:Death^Thrombotic event^^         entered: today -CD"),
                         today.addDays(-daysBack).toString(QStringLiteral("MM/dd/yy"))});
                EXPECT_TRUE(filed.ok) << filed.error.toStdString();
            }
            run(clinician, "QXKT1 GETPT");
            run(clinician, "QXKT1 UNLOCK", {patient});
            // Twenty pieces, most left empty, joined with ^ below. The empty ones must stay,
            // because the receiver can tell the pieces only by position: heading[17] is the
            // eighteenth piece.
            QStringList heading(20);
            heading[0] = patient;
            heading[1] = QStringLiteral("2.0-3.0");
            heading[2] = QStringLiteral("DVT=I82.409");
            heading[3] = QStringLiteral("12/29/26@2:30 PM");
            for (const int flag : {9, 10, 11, 13, 18, 19})
                heading[flag] = QStringLiteral("0");
            heading[17] = QStringLiteral("1/15/27");
            Param list;
            list.kind = ParamKind::List;
            const QString values[9] = {patient,
                                       heading.join(u'^'),
                                       QStringLiteral("call first"),
                                       QString(),
                                       QStringLiteral("wife"),
                                       QStringLiteral("ask about the knee"),
                                       QStringLiteral("1"),
                                       QStringLiteral("enoxaparin"),
                                       QString::number(kClinic)};
            // The list is keyed "0" to "8" in the order of values, so both the order of the array
            // and the bound of 9 belong to the call.
            for (int k = 0; k < 9; ++k)
                list.entries.append({QString::number(k), values[k]});
            called.insert(QStringLiteral("QXKT1 ADDTOP"));
            const Outcome filed = callParams(clinician, QStringLiteral("QXKT1 ADDTOP"), {list});
            EXPECT_TRUE(filed.ok) << filed.error.toStdString();
            run(clinician, "QXKT1 TERASE",
                {patient, QStringLiteral("Riverside Anticoagulation Clinic")});
            run(clinician, "QXWDSN SCDIS", {patient});
            run(clinician, "QXWDSN SCSEL",
                {patient, QStringLiteral("3261222.0930"), QStringLiteral("12")});
            const Outcome encounterFiled = run(
                clinician, "QXKTX DSNSET",
                {patient,
                 QString::number(nurse.duz) + u'~' + QString::number(clinician.duz)
                     + u"|ANTICOAG MANAGEMENT|99212|I48.91|^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~",
                 QStringLiteral("12"), QStringLiteral("3261222.0930"), QStringLiteral("A"),
                 QStringLiteral("Atrial fibrillation"), QStringLiteral("^"), QStringLiteral("^")});
            EXPECT_TRUE(encounterFiled.ok) << encounterFiled.error.toStdString();
            callNoteProcedures(patient);
            // The visit: the patient entered, an order, a temp save replaced by the save.
            run(clinician, "QXKT1 PTENTER", {patient});
            const QString day = today.toString(QStringLiteral("MM/dd/yy"));
            const Outcome ordered =
                run(clinician, "QXKT ORDER",
                    {patient, QString::number(clinician.duz), QStringLiteral("12"),
                     QStringLiteral("INR ITEM"), day + QStringLiteral("@14:30")});
            // value(0) gives an empty string when no line came back. The check then fails with a
            // message, where at(0) would stop the program.
            EXPECT_TRUE(ordered.lines.value(0).startsWith(u'1'))
                << ordered.lines.join(u'|').toStdString();
            for (const char *mode : {"TEMPSAVE", "SAVE"}) {
                Param visit;
                visit.kind = ParamKind::List;
                // Eight entries keyed "0" to "7". Only the third, the mode, differs between the
                // two rounds, so the save carries the same visit as the temp save before it.
                const QString entry[] = {patient,
                                         day + u"^^2.5^QNMC^5^35^5|5|5|5|5|5|5^^3261222.0930^"
                                             + QString::number(clinician.duz) + u"^AF^2.0-3.0^0",
                                         QString::fromLatin1(mode),
                                         u"3^" + QString::number(kClinic) + u"^^38|" + day
                                             + u"|QNMC",
                                         u"10|" + day + u"^Minor bleed",
                                         QStringLiteral("1"),
                                         QStringLiteral("Next draw: 12/29/26 -CD"),
                                         QStringLiteral("0")};
                for (int k = 0; k < 8; ++k)
                    visit.entries.append({QString::number(k), entry[k]});
                called.insert(QStringLiteral("QXKT1 COMPTEST"));
                const Outcome visitFiled =
                    callParams(clinician, QStringLiteral("QXKT1 COMPTEST"), {visit});
                EXPECT_TRUE(visitFiled.ok) << visitFiled.error.toStdString();
            }
            // Comes after the visit has been saved, because it needs at least two flowsheet
            // entries and then changes one and deletes another.
            callCorrectionProcedures(patient, day);
        }
        // The clinic reports over the clinic of 10,000 patients.
        run(clinician, "QXKT2 ALLGOAL",
            {QStringLiteral("30"), QStringLiteral("12;ANTICOAG CLINIC")});
        // The same report with a first argument that is no number and a clinic given without its
        // name.
        run(clinician, "QXKT2 ALLGOAL", {QStringLiteral("abc"), QStringLiteral("12")});
        run(clinician, "QXKT2 PTAPPT", {QStringLiteral("12;ANTICOAG CLINIC")});
        run(clinician, "QXKT2 NOACT", {QStringLiteral("30"), QStringLiteral("12;ANTICOAG CLINIC")});
        // Patient 200017 carries a generated lock with the nurse's duz and another session's key,
        // so here the clinician asks to release a lock that is not the clinician's own.
        run(clinician, "QXKT1 UNLOCK", {QString::number(kFirstPatient + 17)});
        // The lexicon: a word search, a category's members, the concept and extended
        // searches, and the code of an entry.
        const QString day = QStringLiteral("3261222");
        run(clinician, "QXWLEX GETFREQ", {QStringLiteral("atrial fib")});
        run(clinician, "QXWLEX GETI10DX", {QStringLiteral("atrial fib"), day});
        run(clinician, "QXWLEX GETI10DX", {QStringLiteral("I48"), day});
        run(clinician, "QXWDSN4 LEX",
            {QStringLiteral("atrial fibrillation"), QStringLiteral("ICD"), day, QStringLiteral("0"),
             QStringLiteral("1")});
        run(clinician, "QXWDSN4 LEX",
            {QStringLiteral("atrial fibrillation"), QStringLiteral("ICD"), day, QStringLiteral("1"),
             QStringLiteral("1")});
        run(clinician, "QXWDSN LEXCODE", {QStringLiteral("1"), QStringLiteral("ICD"), day});

        // Cosigners and consults.
        run(nurse, "DQM REQUIRES COSIGNATURE",
            {QStringLiteral("ANTICOAGULATION INTAKE NOTE"), QStringLiteral("0"),
             QString::number(nurse.duz)});
        run(nurse, "QXWTPP GETDCOS");
        run(nurse, "QXWTPP GETCOS", {QStringLiteral("DEMO,C"), QStringLiteral("1"), QString()});
        run(nurse, "QXWTPP GETCOS", {QStringLiteral("DEMO,C"), QStringLiteral("-1"), QString()});
        // Patient 200099 is touched by no earlier call, so the pending consult from the generator
        // is still open.
        const QString consulted = QString::number(kFirstPatient + 99);
        const QStringList pending =
            run(clinician, "QXKTX CONSULT", {consulted, QStringLiteral("ANTICOAGULATION CONSULT")})
                .lines;
        EXPECT_EQ(pending.size(), 1);
        const Outcome completed = run(clinician, "QXKT CONCOMP",
                                      {pending.value(0).section(u'^', 1, 1), QStringLiteral("5"),
                                       QString::number(clinician.duz)});
        EXPECT_EQ(completed.lines, QStringList {QStringLiteral("1")})
            << completed.error.toStdString();
    }

    // A correction of the patient's first flowsheet entry, the removal of its
    // complications, the deletion of the second, and a reminder set and cleared.
    void callCorrectionProcedures(const QString &patient, const QString &day)
    {
        // The entries are read through the store itself to learn their ids. Recording is on, so
        // the text of this query is explained along with the others.
        const QList<FlowsheetEntry> entries = HistoryStore(*store).flowsheet(patient.toLongLong());
        // A failed assertion leaves only this helper; the caller goes on. "QXKT1 LOG" and "QXKT2
        // REMIND" are then not called for this patient.
        ASSERT_GE(entries.size(), 2);
        // Builds the nine-entry list of "QXKT1 LOG" plus a second, literal parameter. An empty inr
        // also empties the two entries after it ("Phone" and "35"), which is the form used for a
        // deletion.
        const auto log = [&](qint64 entry, const QString &inr, const QString &comment,
                             const QString &removal) {
            Param list;
            list.kind = ParamKind::List;
            const QString values[] = {patient,
                                      QString::number(entry),
                                      day,
                                      inr,
                                      inr.isEmpty() ? QString() : QStringLiteral("Phone"),
                                      inr.isEmpty() ? QString() : QStringLiteral("35"),
                                      QString::number(clinician.duz),
                                      QStringLiteral("1"),
                                      comment};
            for (int k = 0; k < 9; ++k)
                list.entries.append({QString::number(k), values[k]});
            called.insert(QStringLiteral("QXKT1 LOG"));
            const Outcome o = callParams(clinician, QStringLiteral("QXKT1 LOG"),
                                         {list, {ParamKind::Literal, removal, {}}});
            EXPECT_TRUE(o.ok) << o.error.toStdString();
        };
        log(entries.at(0).id, QStringLiteral("2.6"), QStringLiteral("Edited by: CD"), QString());
        log(entries.at(0).id, QStringLiteral("2.6"), QStringLiteral("Edited by: CD"),
            QStringLiteral("0"));
        // Entries are addressed by the ids read at the start, so the two corrections before this
        // one don't shift which entry is deleted.
        log(entries.at(1).id, QString(), QStringLiteral("Entry deleted by: CD on ") + day,
            QString());
        run(clinician, "QXKT2 REMIND",
            {patient, today.addDays(7).toString(QStringLiteral("MM/dd/yy")),
             QStringLiteral("Check the knee^Call the daughter")});
        run(clinician, "QXKT2 REMIND", {patient, QString(), QString()});
    }

    // A note's life: the signature check, creation, the cosigner and the location, a wrong
    // and the right signature, and the deletion of a second note.
    void callNoteProcedures(const QString &patient)
    {
        run(clinician, "QXKT SIGCHECK", {QStringLiteral("DEMOSIG1")});
        run(clinician, "QXKT SIGCHECK", {QStringLiteral("WRONG")});
        Param text;
        text.kind = ParamKind::List;
        text.entries = {{QStringLiteral("\"TEXT\",1,0"), QStringLiteral("Patient continues")}};
        const QList<Param> create {
            {ParamKind::Literal, patient, {}},
            {ParamKind::Literal, QStringLiteral("ANTICOAGULATION INTERIM NOTE"), {}},
            {ParamKind::Literal, QString(), {}},
            {ParamKind::Literal, QString(), {}},
            {ParamKind::Literal, QString(), {}},
            text,
            {ParamKind::Literal, QStringLiteral("12;3261222.0930;A"), {}}};
        // Both notes are made from the same parameters. The first is updated and signed, the
        // second deleted. A missing answer adds an empty string, so at(0) and at(1) below always
        // exist.
        QStringList ids;
        for (int k = 0; k < 2; ++k) {
            called.insert(QStringLiteral("DQM CREATE RECORD"));
            const Outcome made = callParams(clinician, QStringLiteral("DQM CREATE RECORD"), create);
            EXPECT_TRUE(made.ok) << made.error.toStdString();
            ids << made.lines.value(0);
        }
        Param fields;
        fields.kind = ParamKind::List;
        fields.entries = {{QStringLiteral("(1202)"), QString::number(clinician.duz)},
                          {QStringLiteral("(1208)"), QString::number(nurse.duz)},
                          {QStringLiteral("(1205)"), QStringLiteral("12")}};
        called.insert(QStringLiteral("DQM UPDATE RECORD"));
        callParams(clinician, QStringLiteral("DQM UPDATE RECORD"),
                   {{ParamKind::Literal, ids.at(0), {}}, fields});
        // The wrong signature goes first, while the note is still unsigned. After the right one it
        // would meet a signed note and take another path.
        run(clinician, "DQM SIGN RECORD", {ids.at(0), scramble(QStringLiteral("WRONG"), 3, 8)});
        run(clinician, "DQM SIGN RECORD", {ids.at(0), scramble(QStringLiteral("DEMOSIG1"), 3, 8)});
        run(clinician, "DQM DELETE RECORD", {ids.at(1)});
    }

    // The distinct SQL texts. The database writes to this set through the pointer given to
    // recordStatements, so it must live as long as recording is on.
    QSet<QByteArray> recorded;
    // Names of the procedures tried so far, compared with the registry at the end of the run.
    QSet<QString> called;
};

TEST_F(QueryPlans, NoStoreQueryScansALargeTable)
{
    callEveryProcedure();
    // Recording must stop before the test's own queries. The count(*) of each table below walks
    // the whole table and would otherwise be reported as a store's full scan.
    db.recordStatements(nullptr);
    for (const QString &name : registry.names())
        EXPECT_TRUE(called.contains(name))
            << "\"" << name.toStdString() << "\" is not called here: its queries go unchecked";

    // The tables that are large here; the demo's own tables stay small.
    QSet<QString> large;
    {
        QStringList tables;
        Statement st(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.next())
            tables.append(st.text(0));
        for (const QString &t : tables) {
            // A table name can't be bound as a parameter, so it is put into the text in double
            // quotes. Sizes are counted after the procedures ran, so a table filled by the
            // generator, such as team_list_patients with 10,000 rows, is covered without being
            // listed anywhere.
            const QByteArray count = "SELECT count(*) FROM \"" + t.toUtf8() + '"';
            Statement c(db, count.constData());
            if (c.next() && c.integer(0) >= kLargeTable)
                large.insert(t.toLower());
        }
    }
    // Guards against passing for the wrong reason: if the generator or the demo load stopped
    // filling one of these tables, it would drop out of large and scans of it would go unnoticed.
    for (const char *t :
         {"patients", "clinic_patients", "appointments", "anticoag_records",
          "anticoag_record_lines", "audit", "service_connections", "rated_disabilities",
          "encounters", "lexicon_words", "notes", "note_lines", "consults", "flowsheet_entries",
          "flowsheet_lines", "lab_results"})
        EXPECT_TRUE(large.contains(QString::fromLatin1(t))) << t;

    // If recording broke, the loop below would have nothing to explain and the test would pass.
    // This lower bound makes that case fail.
    EXPECT_GT(recorded.size(), 30) << "the procedures ran fewer store queries than expected";
    std::printf("explaining %lld store queries against %d patients\n",
                static_cast<long long>(recorded.size()), kPatients);
    // as_const keeps the range loop from detaching the Qt container. Each query is checked with
    // EXPECT, so one run reports all offending texts with their plan rows.
    for (const QByteArray &sql : std::as_const(recorded)) {
        const QStringList scans = fullScans(db.handle(), sql, large);
        EXPECT_TRUE(scans.isEmpty())
            << sql.constData() << "\n  " << scans.join(u"\n  ").toStdString();
    }
}

// The check itself: it must see a whole-table scan, also one through an index, and through
// an alias; and a keyed lookup is no scan.
TEST_F(QueryPlans, CheckerSeesFullScans)
{
    // A fixed set in place of counted sizes, so the outcome depends only on the plans and on
    // finding the right table name.
    const QSet<QString> large {QStringLiteral("patients"), QStringLiteral("appointments")};
    sqlite3 *h = db.handle();
    EXPECT_FALSE(fullScans(h, "SELECT name FROM patients WHERE sex = 'F'", large).isEmpty());
    EXPECT_FALSE(fullScans(h, "SELECT p.name FROM patients p ORDER BY p.name", large).isEmpty());
    // chart_locks is not in the set, so only a scan of patients, shown in the plan as p, can make
    // this pass. It covers an alias that follows JOIN.
    EXPECT_FALSE(fullScans(h,
                           "SELECT l.patient_id FROM chart_locks l JOIN patients p "
                           "ON p.id = l.patient_id ORDER BY p.name",
                           large)
                     .isEmpty());
    // A lookup by key appears as SEARCH, which the pattern doesn't match. The unbound ?1 makes no
    // difference to that.
    EXPECT_TRUE(fullScans(h, "SELECT name FROM patients WHERE id = ?1", large).isEmpty());
    EXPECT_TRUE(fullScans(h,
                          "SELECT at FROM appointments a WHERE a.patient_id = ?1 "
                          "AND a.clinic_id = ?2",
                          large)
                    .isEmpty());
}

// "QXKT1 GETPT" lists every lock (the demo's and the three generated ones) by name; its
// time a call is recorded for comparison with the demo database.
TEST_F(QueryPlans, LockedChartList)
{
    // Counted instead of written down, so a change in the demo's locks doesn't break the test. The
    // inner block ends the statement before the procedure runs.
    qint64 locks = 0;
    {
        Statement st(db, "SELECT count(*) FROM chart_locks");
        ASSERT_TRUE(st.next());
        locks = st.integer(0);
    }
    const QStringList first = lines(clinician, QStringLiteral("QXKT1 GETPT"));
    ASSERT_EQ(first.size(), locks);
    QStringList names;
    for (const QString &line : first)
        names.append(line.section(u'^', 1, 1));
    QStringList sorted = names;
    // QString compares by code unit, not by the rules of a locale, so the procedure has to deliver
    // its names in that plain order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    QElapsedTimer timer;
    timer.start();
    constexpr int kCalls = 200;
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(lines(clinician, QStringLiteral("QXKT1 GETPT")).size(), locks);
    // Nanoseconds for all calls, divided by the calls and then by 1000, give microseconds a call:
    // 20,000,000 ns over 200 calls is 100 us. The size check in each round is part of the time.
    const double perCall = static_cast<double>(timer.nsecsElapsed()) / kCalls / 1000.0;
    // Goes into googletest's report as a property of this test. No limit is set, so a slow call
    // doesn't fail.
    RecordProperty("getpt_microseconds", QString::number(perCall, 'f', 1).toStdString());
    std::printf("QXKT1 GETPT with %lld locks among %d patients: %.1f us a call\n",
                static_cast<long long>(locks), kPatients, perCall);
}

} // namespace
} // namespace cvn::srv::test
