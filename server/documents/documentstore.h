// Progress notes kept by the clinical document procedures ("DQM ..."): each note with its
// patient, title, status, author, cosigner, signer, the visit it was written for and its
// text lines in order. A note is created unsigned, may get a cosigner and its encounter
// location while it is unsigned, and is signed once; a signed note is never deleted.
#pragma once

#include "server/core/store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn::srv {

// The notes tables, schema version 8 (core/store.cpp runs the steps in order).
const char *documentSchema();

struct NoteRecord
{
    qint64 id = 0;
    qint64 patientId = 0;
    QString title;
    QString status; // "unsigned" or "signed"
    qint64 author = 0;
    qint64 cosigner = 0; // 0: none
    qint64 signer = 0; // 0: not signed
    qint64 visitLocation = 0; // 0: none given
    QString visitDate; // a server date
    QString serviceCategory;
    qint64 encounterLocation = 0; // fields 1205/1211, 0 until set
    QDateTime createdAt;
    QDateTime signedAt;
    QStringList lines;
};

// What "DQM UPDATE RECORD" may change on an unsigned note; 0 leaves a field as it is.
struct NoteUpdate
{
    qint64 author = 0; // 1202
    qint64 cosigner = 0; // 1208
    qint64 encounterLocation = 0; // 1205 and 1211
};

class DocumentStore
{
public:
    explicit DocumentStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Whether the title is one of the clinics' note titles (intake, interim, discharge).
    bool isNoteTitle(const QString &title);

    // Creates an unsigned note with its lines in one transaction with its audit row; its
    // number.
    qint64 create(const Actor &who, const NoteRecord &note);
    std::optional<NoteRecord> note(qint64 id, bool withLines = true);
    // The patient's notes, oldest first, without their lines.
    QList<NoteRecord> notesOf(qint64 patientId);

    // Why the note cannot be changed (unknown, signed), or empty text after the change.
    QString update(const Actor &who, qint64 id, const NoteUpdate &update);
    // Marks the note signed by the user; why not (unknown, signed already), or empty text.
    QString sign(const Actor &who, qint64 id, qint64 signer, const QDateTime &now);
    // Deletes an unsigned note with its lines; why not, or empty text.
    QString remove(const Actor &who, qint64 id, qint64 byUser);
    // An audit row of a refused signature (the code itself is never recorded).
    void recordRefusedSignature(const Actor &who, qint64 id, const QString &why);

private:
    Store &m_store;
    Database &m_db;
};

} // namespace cvn::srv
