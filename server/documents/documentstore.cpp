/*
 * Keeps notes and their text lines in two SQL tables and guards the life cycle of a note. create()
 * inserts a note as unsigned; update(), sign() and remove() each open a write transaction, load
 * the note through note(), refuse unless its status is still "unsigned", then write, add an audit
 * row through the Store and commit last. A refusal comes back as a sentence for the user and
 * returns before anything is written, while empty text means success. Who may sign and whether the
 * signature code is right are not checked here, so the caller of sign() has to settle both first.
 */
#include "server/documents/documentstore.h"

#include "server/core/dates.h"

namespace cvn::srv {

// Version 8: one row per note and one per text line; the lines go with their note.
const char *documentSchema()
{
    // The CHECK names the same two status words that the methods below write and compare, so a new
    // status needs both changed. The nullable columns are the ones a note may lack. SQLite acts on
    // the cascades only where foreign key enforcement is on for the connection, and remove()
    // depends on that for the text lines.
    return R"sql(
CREATE TABLE notes (
    id INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('unsigned', 'signed')),
    author INTEGER NOT NULL,
    cosigner INTEGER,
    signer INTEGER,
    visit_location INTEGER,
    visit_date TEXT NOT NULL,
    service_category TEXT NOT NULL,
    encounter_location INTEGER,
    created_at TEXT NOT NULL,
    signed_at TEXT);
CREATE INDEX notes_by_patient ON notes(patient_id, id);
CREATE TABLE note_lines (
    note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (note_id, seq)) WITHOUT ROWID;
)sql";
}

namespace {

// Turns NULL into 0, the value NoteRecord uses for "none", so callers never handle NULL ids.
qint64 optionalId(const Statement &st, int column)
{
    return st.isNull(column) ? 0 : st.integer(column);
}

} // namespace

bool DocumentStore::isNoteTitle(const QString &title)
{
    // Without this test an empty title would match a clinic row that has empty text in one of its
    // three title columns.
    if (title.isEmpty())
        return false;
    Statement st(m_db,
                 "SELECT 1 FROM clinic_params WHERE intake_note_title = ?1 "
                 "OR interim_note_title = ?1 OR discharge_note_title = ?1 LIMIT 1");
    st.bind(1, title);
    return st.next();
}

// Status, cosigner, signer, encounter location and signing time in the record are ignored: a new
// note is unsigned and has none of them. Patient and title are expected to have been checked by
// the caller.
qint64 DocumentStore::create(const Actor &who, const NoteRecord &note)
{
    WriteTransaction tx(m_db);
    qint64 id = 0;
    {
        Statement st(m_db,
                     "INSERT INTO notes(patient_id, title, status, author, visit_location, "
                     "visit_date, service_category, created_at) "
                     "VALUES (?1, ?2, 'unsigned', ?3, ?4, ?5, ?6, ?7) RETURNING id");
        st.bind(1, note.patientId)
            .bind(2, note.title)
            .bind(3, note.author)
            .bindRowId(4, note.visitLocation)
            .bind(5, note.visitDate)
            .bind(6, note.serviceCategory)
            .bind(7, isoUtc(note.createdAt));
        // RETURNING delivers the new id as a result row, so the insert is stepped like a query.
        id = st.next() ? st.integer(0) : 0;
        st.run();
    }
    // Lines are numbered from 1 in list order, and note() sorts by this number. After the loop seq
    // is also the line count for the audit row: three lines leave it at 3.
    int seq = 0;
    for (const QString &line : note.lines) {
        Statement ins(m_db, "INSERT INTO note_lines(note_id, seq, text) VALUES (?1, ?2, ?3)");
        ins.bind(1, id).bind(2, ++seq).bind(3, line).run();
    }
    // The audit row is written before the commit, so it belongs to the same transaction as the
    // note. It holds the title and the line count, not the text.
    m_store.audit(who, QStringLiteral("note created"),
                  u"note " + QString::number(id) + u" patient " + QString::number(note.patientId)
                      + u" title " + note.title + u" lines " + QString::number(seq));
    tx.commit();
    return id;
}

std::optional<NoteRecord> DocumentStore::note(qint64 id, bool withLines)
{
    NoteRecord n;
    {
        // The column indexes below follow the order of this SELECT; a column added in the middle
        // shifts all those after it.
        Statement st(m_db,
                     "SELECT id, patient_id, title, status, author, cosigner, signer, "
                     "visit_location, visit_date, service_category, encounter_location, "
                     "created_at, signed_at FROM notes WHERE id = ?1");
        st.bind(1, id);
        if (!st.next())
            return std::nullopt;
        n.id = st.integer(0);
        n.patientId = st.integer(1);
        n.title = st.text(2);
        n.status = st.text(3);
        n.author = st.integer(4);
        n.cosigner = optionalId(st, 5);
        n.signer = optionalId(st, 6);
        n.visitLocation = optionalId(st, 7);
        n.visitDate = st.text(8);
        n.serviceCategory = st.text(9);
        n.encounterLocation = optionalId(st, 10);
        n.createdAt = fromIsoUtc(st.text(11));
        n.signedAt = fromIsoUtc(st.text(12));
    }
    // Callers that need only the status or the author pass false and save this second query.
    if (withLines) {
        Statement st(m_db, "SELECT text FROM note_lines WHERE note_id = ?1 ORDER BY seq");
        st.bind(1, id);
        while (st.next())
            n.lines.append(st.text(0));
    }
    return n;
}

QList<NoteRecord> DocumentStore::notesOf(qint64 patientId)
{
    // The ids are collected first and that statement is closed before note() runs a query of its
    // own for each of them.
    QList<qint64> ids;
    {
        Statement st(m_db, "SELECT id FROM notes WHERE patient_id = ?1 ORDER BY id");
        st.bind(1, patientId);
        while (st.next())
            ids.append(st.integer(0));
    }
    QList<NoteRecord> out;
    // A note that is gone by the time it is loaded is left out rather than returned empty.
    for (qint64 id : std::as_const(ids))
        if (std::optional<NoteRecord> n = note(id, false))
            out.append(*n);
    return out;
}

QString DocumentStore::update(const Actor &who, qint64 id, const NoteUpdate &u)
{
    WriteTransaction tx(m_db);
    const std::optional<NoteRecord> n = note(id, false);
    if (!n)
        return u"There is no note with the number " + QString::number(id) + u'.';
    if (n->status != u"unsigned")
        return QStringLiteral("The note is signed: it cannot be changed.");
    // coalesce keeps the stored value where the bound one is NULL, so this relies on bindRowId()
    // passing 0 as NULL. With cosigner 7 and the other two 0, only the cosigner changes. A field
    // that is set cannot be cleared this way.
    Statement st(m_db,
                 "UPDATE notes SET author = coalesce(?2, author), "
                 "cosigner = coalesce(?3, cosigner), "
                 "encounter_location = coalesce(?4, encounter_location) WHERE id = ?1");
    st.bind(1, id)
        .bindRowId(2, u.author)
        .bindRowId(3, u.cosigner)
        .bindRowId(4, u.encounterLocation);
    st.run();
    // Only the fields that were given are named, for example "note 12 cosigner 7, location 3".
    QStringList changed;
    if (u.author > 0)
        changed << u"author " + QString::number(u.author);
    if (u.cosigner > 0)
        changed << u"cosigner " + QString::number(u.cosigner);
    if (u.encounterLocation > 0)
        changed << u"location " + QString::number(u.encounterLocation);
    m_store.audit(who, QStringLiteral("note updated"),
                  u"note " + QString::number(id) + u' ' + changed.join(QStringLiteral(", ")));
    tx.commit();
    return {};
}

QString DocumentStore::sign(const Actor &who, qint64 id, qint64 signer, const QDateTime &now)
{
    WriteTransaction tx(m_db);
    const std::optional<NoteRecord> n = note(id, false);
    if (!n)
        return u"There is no note with the number " + QString::number(id) + u'.';
    // signRecord() has looked at the status already, but outside this transaction; this test is
    // the one that keeps a note from being signed twice.
    if (n->status != u"unsigned")
        return QStringLiteral("The note is signed already.");
    Statement st(m_db,
                 "UPDATE notes SET status = 'signed', signer = ?2, signed_at = ?3 WHERE id = ?1");
    st.bind(1, id).bind(2, signer).bind(3, isoUtc(now)).run();
    m_store.audit(who, QStringLiteral("note signed"),
                  u"note " + QString::number(id) + u" by " + QString::number(signer));
    tx.commit();
    return {};
}

QString DocumentStore::remove(const Actor &who, qint64 id, qint64 byUser)
{
    WriteTransaction tx(m_db);
    const std::optional<NoteRecord> n = note(id, false);
    if (!n)
        return u"There is no note with the number " + QString::number(id) + u'.';
    if (n->status != u"unsigned")
        return QStringLiteral("A signed note cannot be deleted.");
    // Tested after the status, so a signed note is refused as signed whoever asks.
    if (n->author != byUser)
        return QStringLiteral("Only the author may delete an unsigned note.");
    Statement st(m_db, "DELETE FROM notes WHERE id = ?1");
    st.bind(1, id).run();
    // The patient number comes from the copy loaded before the delete, as the row no longer
    // exists.
    m_store.audit(who, QStringLiteral("note deleted"),
                  u"note " + QString::number(id) + u" patient " + QString::number(n->patientId));
    tx.commit();
    return {};
}

// The reason goes into the record word for word, so it must never contain the code that was typed.
void DocumentStore::recordRefusedSignature(const Actor &who, qint64 id, const QString &why)
{
    m_store.record(who, QStringLiteral("note signature refused"),
                   u"note " + QString::number(id) + u": " + why);
}

} // namespace cvn::srv
