/*
 * Defines the tables for service connections, rated disabilities and encounters, and the
 * statements that fill and read them. Each write opens a WriteTransaction, binds its values by
 * position, adds an audit entry and commits last, so data and audit entry are kept together. The
 * eight questions are handled by index throughout: the tags, the table columns and the arrays in
 * the structs share one order, and a change to it has to reach all of them. Optional values are
 * stored as SQL NULL and come back as an empty optional or as 0.
 */
#include "server/encounter/dsnstore.h"

#include "server/core/dates.h"

namespace cvn::srv {

namespace {

const char *const kTags[kScQuestions] = {"SC", "AO", "IR", "EC", "MST", "HNC", "CV", "SHAD"};

// The answer columns of an encounter: NULL not answered, 0 No, 1 Yes.
void bindAnswer(Statement &st, int index, const ScAnswer &a)
{
    // Tests whether there is an answer at all, not whether it is yes; a given No takes this branch
    // too and is stored as 0.
    if (a)
        st.bind(index, *a ? 1 : 0);
    else
        st.bindNull(index);
}

// Reverse of bindAnswer. The NULL test has to come first, because an unanswered question must not
// turn into a No.
ScAnswer answerAt(const Statement &st, int column)
{
    if (st.isNull(column))
        return std::nullopt;
    return st.integer(column) != 0;
}

} // namespace

const char *encounterSchema()
{
    // Disabilities hang off service_connections, not patients, so that row must exist before they
    // are inserted and deleting it takes them along. The encounters reference to patients has no
    // cascade, unlike that of service_connections. The answer columns carry no CHECK; bindAnswer
    // is what limits them to NULL, 0 and 1.
    return R"sql(
CREATE TABLE service_connections (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id) ON DELETE CASCADE,
    percent INTEGER CHECK (percent IS NULL OR percent BETWEEN 0 AND 100),
    sc_ask INTEGER NOT NULL DEFAULT 0 CHECK (sc_ask BETWEEN 0 AND 2),
    ao_ask INTEGER NOT NULL DEFAULT 0 CHECK (ao_ask BETWEEN 0 AND 2),
    ir_ask INTEGER NOT NULL DEFAULT 0 CHECK (ir_ask BETWEEN 0 AND 2),
    ec_ask INTEGER NOT NULL DEFAULT 0 CHECK (ec_ask BETWEEN 0 AND 2),
    mst_ask INTEGER NOT NULL DEFAULT 0 CHECK (mst_ask BETWEEN 0 AND 2),
    hnc_ask INTEGER NOT NULL DEFAULT 0 CHECK (hnc_ask BETWEEN 0 AND 2),
    cv_ask INTEGER NOT NULL DEFAULT 0 CHECK (cv_ask BETWEEN 0 AND 2),
    shad_ask INTEGER NOT NULL DEFAULT 0 CHECK (shad_ask BETWEEN 0 AND 2));
CREATE TABLE rated_disabilities (
    patient_id INTEGER NOT NULL REFERENCES service_connections(patient_id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    name TEXT NOT NULL,
    percent INTEGER NOT NULL CHECK (percent BETWEEN 0 AND 100),
    PRIMARY KEY (patient_id, seq));
CREATE TABLE encounters (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    provider_duz INTEGER NOT NULL REFERENCES users(duz),
    cosigner_duz INTEGER REFERENCES users(duz),
    extra_item TEXT NOT NULL,
    visit_code TEXT NOT NULL,
    indication_code TEXT NOT NULL,
    sc INTEGER, ao INTEGER, ir INTEGER, ec INTEGER,
    mst INTEGER, hnc INTEGER, cv INTEGER, shad INTEGER,
    location_id INTEGER NOT NULL,
    encounter_date TEXT NOT NULL,
    service_category TEXT NOT NULL,
    indication_text TEXT NOT NULL,
    primary_code TEXT NOT NULL, primary_text TEXT NOT NULL,
    secondary_code TEXT NOT NULL, secondary_text TEXT NOT NULL,
    filed_by INTEGER REFERENCES users(duz),
    filed_at TEXT NOT NULL);
CREATE INDEX encounters_by_patient ON encounters(patient_id, id);
)sql";
}

QString scQuestionTag(int question)
{
    // The range test guards the array read; an index such as -1 or 8 gives a null string.
    return question >= 0 && question < kScQuestions ? QString::fromLatin1(kTags[question])
                                                    : QString();
}

void EncounterStore::setServiceConnection(const Actor &who, const ServiceConnection &sc)
{
    WriteTransaction tx(m_db);
    {
        // Clears the old record, if there is one, so that the plain INSERT below cannot collide
        // with the patient_id primary key. No statement here deletes the old disabilities: that is
        // left to ON DELETE CASCADE.
        Statement del(m_db, "DELETE FROM service_connections WHERE patient_id = ?1");
        del.bind(1, sc.patientId).run();
    }
    {
        Statement st(m_db,
                     "INSERT INTO service_connections(patient_id, percent, sc_ask, ao_ask, ir_ask, "
                     "ec_ask, mst_ask, hnc_ask, cv_ask, shad_ask) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        st.bind(1, sc.patientId);
        // NULL and 0 mean different things: NULL is no rating, while 0 is a rating of zero
        // percent.
        if (sc.percent)
            st.bind(2, *sc.percent);
        else
            st.bindNull(2);
        // Question 0 goes to ?3 and question 7 to ?10, which follows the column list above.
        for (int q = 0; q < kScQuestions; ++q)
            st.bind(3 + q, static_cast<int>(sc.questions.at(q)));
        st.run();
    }
    // Numbers the rows 1, 2, 3 in list order. Being part of the primary key, seq also lets two
    // disabilities share a name.
    int seq = 0;
    for (const RatedDisability &d : sc.disabilities) {
        Statement st(m_db,
                     "INSERT INTO rated_disabilities(patient_id, seq, name, percent) "
                     "VALUES (?1, ?2, ?3, ?4)");
        st.bind(1, sc.patientId).bind(2, ++seq).bind(3, d.name).bind(4, d.percent).run();
    }
    // Called before the commit so that the audit entry belongs to the same transaction.
    m_store.audit(who, QStringLiteral("service connection set"), QString::number(sc.patientId));
    tx.commit();
}

// Reads the record in two steps: the single service_connections row decides whether there is a
// result at all, then the disabilities are appended. A patient with a record but no disabilities
// gets an empty list, not nullopt.
std::optional<ServiceConnection> EncounterStore::serviceConnection(qint64 patientId)
{
    ServiceConnection sc;
    {
        Statement st(m_db,
                     "SELECT percent, sc_ask, ao_ask, ir_ask, ec_ask, mst_ask, hnc_ask, cv_ask, "
                     "shad_ask FROM service_connections WHERE patient_id = ?1");
        st.bind(1, patientId);
        if (!st.next())
            return std::nullopt;
        sc.patientId = patientId;
        // integer() alone could not tell a missing rating from 0, so the column is tested first
        // and percent stays empty for NULL.
        if (!st.isNull(0))
            sc.percent = static_cast<int>(st.integer(0));
        // Column 0 is the percentage, so question q is in column 1 + q. The cast relies on the
        // CHECK constraints, which hold these columns to 0, 1 or 2, the values of ScAsk.
        for (int q = 0; q < kScQuestions; ++q)
            sc.questions.at(q) = static_cast<ScAsk>(st.integer(1 + q));
    }
    // Ordering by seq restores the order of the list that was stored.
    Statement st(m_db,
                 "SELECT name, percent FROM rated_disabilities WHERE patient_id = ?1 ORDER BY seq");
    st.bind(1, patientId);
    while (st.next())
        sc.disabilities.append({st.text(0), static_cast<int>(st.integer(1))});
    return sc;
}

// Inserts one row and returns its new id. The id and filedAt of e are not used: the database
// numbers the row and the time comes from now.
qint64 EncounterStore::addEncounter(const Actor &who, const EncounterRecord &e,
                                    const QDateTime &now)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO encounters(patient_id, provider_duz, cosigner_duz, extra_item, "
                 "visit_code, indication_code, sc, ao, ir, ec, mst, hnc, cv, shad, location_id, "
                 "encounter_date, service_category, indication_text, primary_code, primary_text, "
                 "secondary_code, secondary_text, filed_by, filed_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
                 "?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24)");
    st.bind(1, e.patientId).bind(2, e.providerDuz).bindRowId(3, e.cosignerDuz);
    st.bind(4, e.extraItem).bind(5, e.visitCode).bind(6, e.indicationCode);
    // The eight answers fill ?7 to ?14, so the location continues at ?15. Adding a question would
    // shift each later number.
    for (int q = 0; q < kScQuestions; ++q)
        bindAnswer(st, 7 + q, e.answers.at(q));
    st.bind(15, e.locationId).bind(16, e.encounterDate).bind(17, e.serviceCategory);
    st.bind(18, e.indicationText).bind(19, e.primaryCode).bind(20, e.primaryText);
    st.bind(21, e.secondaryCode).bind(22, e.secondaryText).bindRowId(23, e.filedBy);
    st.bind(24, isoUtc(now)).run();
    // Read before the audit call, which adds a row of its own and could change the last inserted
    // id.
    const qint64 id = m_db.lastInsertId();
    m_store.audit(who, QStringLiteral("encounter filed"),
                  u"patient " + QString::number(e.patientId) + u" encounter "
                      + QString::number(id));
    tx.commit();
    return id;
}

QList<EncounterRecord> EncounterStore::encounters(qint64 patientId)
{
    Statement st(m_db,
                 "SELECT id, provider_duz, cosigner_duz, extra_item, visit_code, indication_code, "
                 "sc, ao, ir, ec, mst, hnc, cv, shad, location_id, encounter_date, "
                 "service_category, indication_text, primary_code, primary_text, secondary_code, "
                 "secondary_text, filed_by, filed_at FROM encounters WHERE patient_id = ?1 "
                 "ORDER BY id");
    st.bind(1, patientId);
    QList<EncounterRecord> out;
    while (st.next()) {
        EncounterRecord e;
        e.id = st.integer(0);
        e.patientId = patientId;
        e.providerDuz = st.integer(1);
        // The column is nullable, and the record expresses no cosigner as 0. The same goes for
        // filedBy below.
        e.cosignerDuz = st.isNull(2) ? 0 : st.integer(2);
        e.extraItem = st.text(3);
        e.visitCode = st.text(4);
        e.indicationCode = st.text(5);
        // Answers take columns 6 to 13, which is why the location is read from 14. These indexes
        // follow the SELECT list, so the two must be changed together.
        for (int q = 0; q < kScQuestions; ++q)
            e.answers.at(q) = answerAt(st, 6 + q);
        e.locationId = st.integer(14);
        e.encounterDate = st.text(15);
        e.serviceCategory = st.text(16);
        e.indicationText = st.text(17);
        e.primaryCode = st.text(18);
        e.primaryText = st.text(19);
        e.secondaryCode = st.text(20);
        e.secondaryText = st.text(21);
        e.filedBy = st.isNull(22) ? 0 : st.integer(22);
        e.filedAt = st.text(23);
        out.append(e);
    }
    return out;
}

} // namespace cvn::srv
