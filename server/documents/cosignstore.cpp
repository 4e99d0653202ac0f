/*
 * Keeps cosignature rules, default cosigners and consults in three tables. The audit calls go
 * through the same Store whose database the statements use, so a change and its audit row are
 * committed together. Each write opens a transaction, changes the table, adds the audit row and
 * commits last; a write that returns early has committed nothing. Titles are trimmed and
 * upper-cased on every path that writes or looks up a rule, so callers may pass them in any case.
 */
#include "server/documents/cosignstore.h"

#include "server/core/dates.h"

namespace cvn::srv {

namespace {

// Columns are read by position, so each SELECT passed here must list them in the same order, from
// id to completed_at. A NULL note or completing user becomes 0.
ConsultRecord readConsult(const Statement &st)
{
    ConsultRecord c;
    c.id = st.integer(0);
    c.patientId = st.integer(1);
    c.service = st.text(2);
    c.requestedOn = dayOfIso(st.text(3));
    c.reason = st.text(4);
    c.status = st.text(5) == u"complete" ? ConsultStatus::Complete : ConsultStatus::Pending;
    c.noteId = st.isNull(6) ? 0 : st.integer(6);
    c.completedBy = st.isNull(7) ? 0 : st.integer(7);
    c.completedAt = st.text(8);
    return c;
}

} // namespace

// The last CHECK on consults ties the status to the note: a pending row with a note compares 1
// with 0 and is refused, while a complete row with a note compares 0 with 0 and passes. note_id
// has no foreign key, so the database does not check that the note exists. Deleting a user also
// deletes his rules and the default cosigner rows that name him on either side.
const char *cosignSchema()
{
    return R"sql(
CREATE TABLE cosign_rules (
    title TEXT NOT NULL CHECK (title <> '' AND title = upper(title)),
    user_duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    PRIMARY KEY (title, user_duz)) WITHOUT ROWID;
CREATE TABLE default_cosigners (
    user_duz INTEGER PRIMARY KEY REFERENCES users(duz) ON DELETE CASCADE,
    cosigner_duz INTEGER NOT NULL REFERENCES users(duz) ON DELETE CASCADE,
    CHECK (cosigner_duz <> user_duz));
CREATE TABLE consults (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    service TEXT NOT NULL CHECK (service <> ''),
    requested_on TEXT NOT NULL,
    reason TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'complete')),
    note_id INTEGER,
    completed_by INTEGER REFERENCES users(duz),
    completed_at TEXT NOT NULL DEFAULT '',
    CHECK ((status = 'pending') = (note_id IS NULL)));
CREATE INDEX consults_pending ON consults(patient_id, status, service);
)sql";
}

bool CosignStore::requireCosignature(const Actor &who, const QString &title, qint64 userDuz)
{
    WriteTransaction tx(m_db);
    // OR IGNORE turns a repeated rule into zero changed rows instead of an error. A blank title
    // breaks the table's CHECK and is skipped the same way. A user number that does not exist is
    // not covered, since OR IGNORE does not apply to foreign keys.
    Statement st(m_db, "INSERT OR IGNORE INTO cosign_rules(title, user_duz) VALUES (?1, ?2)");
    st.bind(1, title.trimmed().toUpper()).bind(2, userDuz).run();
    // The count is read before the audit call, which writes a row of its own. Leaving here without
    // commit also means no audit row for a rule that was already there.
    if (m_db.changes() == 0)
        return false;
    m_store.audit(who, QStringLiteral("cosignature required"),
                  title.trimmed().toUpper() + u" for " + QString::number(userDuz));
    tx.commit();
    return true;
}

bool CosignStore::waiveCosignature(const Actor &who, const QString &title, qint64 userDuz)
{
    WriteTransaction tx(m_db);
    Statement st(m_db, "DELETE FROM cosign_rules WHERE title = ?1 AND user_duz = ?2");
    st.bind(1, title.trimmed().toUpper()).bind(2, userDuz).run();
    if (m_db.changes() == 0)
        return false;
    m_store.audit(who, QStringLiteral("cosignature waived"),
                  title.trimmed().toUpper() + u" for " + QString::number(userDuz));
    tx.commit();
    return true;
}

bool CosignStore::requiresCosignature(const QString &title, qint64 userDuz)
{
    Statement st(m_db, "SELECT 1 FROM cosign_rules WHERE title = ?1 AND user_duz = ?2");
    st.bind(1, title.trimmed().toUpper()).bind(2, userDuz);
    return st.next();
}

QList<CosignRule> CosignStore::rules()
{
    Statement st(m_db,
                 "SELECT r.title, r.user_duz, u.name FROM cosign_rules r "
                 "JOIN users u ON u.duz = r.user_duz ORDER BY r.title, u.name");
    QList<CosignRule> out;
    while (st.next())
        out.append({st.text(0), st.integer(1), st.text(2)});
    return out;
}

void CosignStore::setDefaultCosigner(const Actor &who, qint64 userDuz, qint64 cosignerDuz)
{
    WriteTransaction tx(m_db);
    // Zero or a negative number removes the entry. The audit row is written even when there was no
    // entry to remove.
    if (cosignerDuz <= 0) {
        Statement st(m_db, "DELETE FROM default_cosigners WHERE user_duz = ?1");
        st.bind(1, userDuz).run();
        m_store.audit(who, QStringLiteral("default cosigner removed"), QString::number(userDuz));
    } else {
        // user_duz is the primary key, so each user has at most one default and a second call
        // replaces it. The table's CHECK refuses a user as his own cosigner.
        Statement st(m_db,
                     "INSERT INTO default_cosigners(user_duz, cosigner_duz) VALUES (?1, ?2) "
                     "ON CONFLICT(user_duz) DO UPDATE SET cosigner_duz = excluded.cosigner_duz");
        st.bind(1, userDuz).bind(2, cosignerDuz).run();
        m_store.audit(who, QStringLiteral("default cosigner set"),
                      QString::number(cosignerDuz) + u" for " + QString::number(userDuz));
    }
    tx.commit();
}

std::optional<CosignerEntry> CosignStore::defaultCosigner(qint64 userDuz)
{
    // A disabled cosigner is filtered out here, not deleted: the entry stays and is found again
    // once that user is enabled.
    Statement st(m_db,
                 "SELECT u.duz, u.name, u.title FROM default_cosigners d "
                 "JOIN users u ON u.duz = d.cosigner_duz "
                 "WHERE d.user_duz = ?1 AND u.disabled = 0");
    st.bind(1, userDuz);
    if (!st.next())
        return std::nullopt;
    return CosignerEntry {st.integer(0), st.text(1), st.text(2)};
}

// The comparison is case-sensitive: "DE" finds "DEMO,CLINICIAN" because its first two letters are
// equal, "de" does not. An empty prefix matches every provider. The query is written out twice
// because a sort direction cannot be a bound parameter. Backwards, the limit keeps the names at
// the end of the alphabet, and duz settles the order of equal names.
QList<CosignerEntry> CosignStore::cosigners(const QString &prefix, bool backwards, int limit)
{
    // The prefix is matched with substr, not LIKE, so that "%" and "_" in a typed name are
    // letters like any other.
    Statement st(m_db,
                 backwards ? "SELECT u.duz, u.name, u.title FROM users u "
                             "JOIN user_keys uk ON uk.duz = u.duz "
                             "JOIN security_keys k ON k.id = uk.key_id AND k.name = 'PROVIDER' "
                             "WHERE u.disabled = 0 AND substr(u.name, 1, length(?1)) = ?1 "
                             "ORDER BY u.name DESC, u.duz DESC LIMIT ?2"
                           : "SELECT u.duz, u.name, u.title FROM users u "
                             "JOIN user_keys uk ON uk.duz = u.duz "
                             "JOIN security_keys k ON k.id = uk.key_id AND k.name = 'PROVIDER' "
                             "WHERE u.disabled = 0 AND substr(u.name, 1, length(?1)) = ?1 "
                             "ORDER BY u.name, u.duz LIMIT ?2");
    st.bind(1, prefix).bind(2, limit);
    QList<CosignerEntry> out;
    while (st.next())
        out.append({st.integer(0), st.text(1), st.text(2)});
    return out;
}

// Applies to one user the same conditions as the cosigners() query: he exists, is not disabled and
// holds the PROVIDER key. Keep the two in step.
bool CosignStore::mayCosign(qint64 duz)
{
    const std::optional<UserRecord> u = m_store.userByDuz(duz);
    return u && !u->disabled && m_store.hasKey(duz, QStringLiteral("PROVIDER"));
}

// Only the patient, service, day and reason are taken from c. Its id, status and completion fields
// are ignored, and the table's defaults make the new consult pending.
qint64 CosignStore::addConsult(const Actor &who, const ConsultRecord &c)
{
    WriteTransaction tx(m_db);
    Statement st(m_db,
                 "INSERT INTO consults(patient_id, service, requested_on, reason) "
                 "VALUES (?1, ?2, ?3, ?4)");
    st.bind(1, c.patientId).bind(2, c.service).bindDay(3, c.requestedOn).bind(4, c.reason).run();
    // The id is read before the audit call, whose own insert would otherwise become the last one.
    const qint64 id = m_db.lastInsertId();
    m_store.audit(who, QStringLiteral("consult requested"),
                  QString::number(id) + u" for " + QString::number(c.patientId));
    tx.commit();
    return id;
}

// Services are compared without regard to ASCII case, because addConsult stores them as given. The
// id puts consults requested on the same day in the order of their numbers.
QList<ConsultRecord> CosignStore::pendingConsults(qint64 patientId, const QString &service)
{
    Statement st(m_db,
                 "SELECT id, patient_id, service, requested_on, reason, status, note_id, "
                 "completed_by, completed_at FROM consults "
                 "WHERE patient_id = ?1 AND status = 'pending' "
                 "AND upper(service) = upper(?2) ORDER BY requested_on, id");
    st.bind(1, patientId).bind(2, service.trimmed());
    QList<ConsultRecord> out;
    while (st.next())
        out.append(readConsult(st));
    return out;
}

QList<ConsultRecord> CosignStore::consults(qint64 patientId)
{
    Statement st(m_db,
                 "SELECT id, patient_id, service, requested_on, reason, status, note_id, "
                 "completed_by, completed_at FROM consults "
                 "WHERE patient_id = ?1 ORDER BY requested_on, id");
    st.bind(1, patientId);
    QList<ConsultRecord> out;
    while (st.next())
        out.append(readConsult(st));
    return out;
}

std::optional<ConsultRecord> CosignStore::consult(qint64 id)
{
    Statement st(m_db,
                 "SELECT id, patient_id, service, requested_on, reason, status, note_id, "
                 "completed_by, completed_at FROM consults WHERE id = ?1");
    st.bind(1, id);
    if (!st.next())
        return std::nullopt;
    return readConsult(st);
}

bool CosignStore::completeConsult(const Actor &who, qint64 id, qint64 noteId, qint64 providerDuz,
                                  const QDateTime &now)
{
    WriteTransaction tx(m_db);
    // The status test sits inside the UPDATE, so checking and completing are one step: a second
    // completion of the same consult changes no row and returns false, and the first note stays.
    // Status and note are set together because the table's CHECK refuses one without the other. An
    // unknown id gives false as well.
    Statement st(m_db,
                 "UPDATE consults SET status = 'complete', note_id = ?2, completed_by = ?3, "
                 "completed_at = ?4 WHERE id = ?1 AND status = 'pending'");
    st.bind(1, id).bind(2, noteId).bind(3, providerDuz).bind(4, isoUtc(now)).run();
    if (m_db.changes() == 0)
        return false;
    m_store.audit(who, QStringLiteral("consult completed"),
                  QString::number(id) + u" with note " + QString::number(noteId));
    tx.commit();
    return true;
}

} // namespace cvn::srv
