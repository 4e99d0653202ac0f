// Notes are written in one transaction each with an audit row, and a malformed parameter is
// refused with a clear error and nothing written. The signature code is checked against
// the user's Argon2id hash on the hashing queue, counts against the same lock-out as the
// sign-on codes, and never reaches the log, the audit trail or the database.
#include "server/documents/procs.h"

#include "server/core/dates.h"
#include "server/core/procedures.h"
#include "server/core/scramble.h"
#include "server/core/store.h"
#include "server/core/text.h"
#include "server/documents/documentstore.h"
#include "server/patient/clinicstore.h"

namespace cvn::srv {

namespace {

// Allows 5 attempts when the setting is absent. The signature code reads the limits through these
// two helpers, so reserving and recording an attempt use the same values.
int lockoutAttempts(Store &st)
{
    return st.intSetting(QStringLiteral("lockout_attempts"), 5);
}

// The fallback of 1200 seconds is 20 minutes.
int lockoutSeconds(Store &st)
{
    return st.intSetting(QStringLiteral("lockout_seconds"), 1200);
}

// Whether the code is the signed-on user's signature code. Every path costs one Argon2id
// run; a locked user is refused whatever the code.
bool signatureCodeMatches(CallEnv &env, const QString &code)
{
    Store &st = *env.store;
    const std::optional<UserRecord> user = st.userByDuz(env.session.duz);
    // With nothing to compare against, the code is still run against the dummy hash and the result
    // thrown away. Returning at once would let the response time show that the user has no
    // signature code.
    if (!user || user->esigHash.isEmpty() || code.isEmpty()) {
        verifyCode(code, env.config.dummyHash);
        return false;
    }
    const QDateTime now = env.config.clock();
    const Actor who = sessionActor(env.session);
    // The attempt is reserved before the slow hash check, not after it. When the reservation is
    // refused, the user's real hash is not consulted at all, so even a correct code fails.
    if (!st.reserveSignOnAttempt(who, user->duz, lockoutAttempts(st), lockoutSeconds(st), now)) {
        verifyCode(code, env.config.dummyHash);
        return false;
    }
    if (!verifyCode(code, user->esigHash)) {
        st.recordFailedSignOn(who, user->duz, lockoutAttempts(st), lockoutSeconds(st), now);
        return false;
    }
    // A matching code is not yet the final answer: the store still has to accept the attempt and
    // may say no.
    return st.acceptSignOnAttempt(who, user->duz, now);
}

// Answers "1" or "0" without the reason, so a locked user and a wrong code look the same to the
// caller. The refusal itself is put on record.
Outcome signatureCheck(CallEnv &env)
{
    const bool good = signatureCodeMatches(env, env.param(0));
    if (!good)
        env.store->record(sessionActor(env.session), QStringLiteral("signature code refused"));
    return Outcome::result({good ? QStringLiteral("1") : QStringLiteral("0")});
}

// The subscript of text line k: "TEXT",k,0.
qint64 textLineNumber(const QString &subscript)
{
    // Worked example: "TEXT",12,0 has 11 characters; taking off the head of 7 and the tail of 2
    // leaves "12", so the result is 12. Anything that does not fit gives 0, which is never a valid
    // line number.
    const QString head = QStringLiteral("\"TEXT\",");
    const QString tail = QStringLiteral(",0");
    // The size test catches "TEXT",0 where head and tail share one comma: its 8 characters are
    // fewer than 7 + 2, and the length passed to mid() below would be -1.
    if (!subscript.startsWith(head) || !subscript.endsWith(tail)
        || subscript.size() <= head.size() + tail.size())
        return 0;
    const QString number = subscript.mid(head.size(), subscript.size() - head.size() - tail.size());
    // Digits only, so a subscript with a further level such as "TEXT",1,2,0 is refused: its middle
    // part "1,2" contains a comma.
    for (QChar c : number)
        if (!c.isDigit())
            return 0;
    return positiveNumber(number);
}

// The text parameter's lines in order; why it is refused, or empty text.
QString readNoteText(const Param *param, QStringList &lines)
{
    // An empty text is sent as an empty list, which may arrive as no value at all.
    if (!param || param->kind == ParamKind::Empty
        || (param->kind == ParamKind::Literal && param->value.isEmpty()))
        return {};
    if (param->kind != ParamKind::List)
        return QStringLiteral("The note's text is a list parameter with the subscripts "
                              "\"TEXT\",1,0, \"TEXT\",2,0, ...");
    // Lines must arrive numbered 1, 2, 3 and so on without gaps or repeats. Subscripts 1 and then
    // 3 stop at the second entry with expected at 2. The lines gathered until then stay in the
    // list, so the caller must drop it on a refusal.
    qint64 expected = 1;
    for (const auto &[subscript, value] : param->entries) {
        if (textLineNumber(subscript) != expected)
            return u"The note's text line " + QString::number(expected)
                + u" is missing: the subscript \"" + subscript + u"\" is not \"TEXT\","
                + QString::number(expected) + u",0.";
        // The wire carries an empty list value as SOH: an empty line of the note.
        if (value == QChar(1)) {
            // This case has to come before the control character test below, which would refuse
            // SOH because its code is 1.
            lines.append(QString());
            ++expected;
            continue;
        }
        // The limit of 0x20 refuses tabs and line breaks too, so one entry is one line of the
        // note.
        for (QChar c : value)
            if (c.unicode() < 0x20)
                return u"The note's text line " + QString::number(expected)
                    + u" holds a control character.";
        lines.append(value);
        ++expected;
    }
    return {};
}

// "location;server date;category": the visit the note is written for.
QString readVisit(const QString &text, NoteRecord &note)
{
    // split() keeps empty pieces, so ";3261222;A" still counts as three. The note is filled in as
    // the pieces are read and may be half filled when a reason is returned.
    const QStringList pieces = text.split(u';');
    const QString form = QStringLiteral(" (location;date;category, such as 12;3261222.0930;A).");
    if (pieces.size() != 3)
        return u"The visit \"" + text + u"\" is not three pieces" + form;
    const QString location = pieces.at(0).trimmed();
    note.visitLocation = positiveNumber(location);
    // An empty location is allowed and stands for none; text that is there but is not a positive
    // number is an error.
    if (!location.isEmpty() && note.visitLocation == 0)
        return u"The visit location \"" + location + u"\" is not a location number.";
    if (!dayOfServerDate(pieces.at(1).trimmed()).isValid())
        return u"The visit date \"" + pieces.at(1) + u"\" is not a server date" + form;
    note.visitDate = pieces.at(1).trimmed();
    const QString category = pieces.at(2).trimmed();
    // Any single upper-case letter passes; it is not compared with a list of categories.
    if (category.size() != 1 || !category.at(0).isUpper())
        return u"The service category \"" + pieces.at(2) + u"\" is not one letter" + form;
    note.serviceCategory = category;
    return {};
}

// Every check comes before docs.create(), so a refusal leaves the tables untouched. Refusals here
// are failed outcomes, unlike the "0^reason" results of updating and signing.
Outcome createRecord(CallEnv &env)
{
    NoteRecord note;
    note.patientId = positiveNumber(env.param(0));
    if (note.patientId == 0 || !ClinicStore(*env.store).patient(note.patientId))
        return Outcome::fail(u"There is no patient with the number " + env.param(0) + u'.');
    DocumentStore docs(*env.store);
    note.title = env.param(1).trimmed();
    if (!docs.isNoteTitle(note.title))
        return Outcome::fail(u"\"" + env.param(1) + u"\" is not a note title of the clinics.");
    // The message counts parameters from 1 and the index from 0, so index 2 is reported as
    // parameter 3.
    for (int i = 2; i <= 4; ++i)
        if (!env.param(i).isEmpty())
            return Outcome::fail(u"Parameter " + QString::number(i + 1)
                                 + u" of DQM CREATE RECORD is to be empty.");
    if (QString why = readNoteText(env.paramAt(5), note.lines); !why.isEmpty())
        return Outcome::fail(why);
    if (QString why = readVisit(env.param(6), note); !why.isEmpty())
        return Outcome::fail(why);
    // The author is the signed-on user and is not taken from a parameter. signRecord() and
    // deleteRecord() later compare the session's user with this value.
    note.author = env.session.duz;
    note.createdAt = env.config.clock();
    const qint64 id = docs.create(sessionActor(env.session), note);
    return Outcome::result({QString::number(id)});
}

// A field number of the update list: "1205" or "(1205)".
QString fieldOf(const QString &subscript)
{
    // "(1205)" has 6 characters, so mid(1, 4) gives "1205"; text without both brackets is returned
    // unchanged.
    if (subscript.startsWith(u'(') && subscript.endsWith(u')'))
        return subscript.mid(1, subscript.size() - 2);
    return subscript;
}

// The answers of "DQM UPDATE RECORD": the note's number, or 0 and the reason.
Outcome updateFailed(const QString &why)
{
    return Outcome::result({u"0^" + why});
}

Outcome updateRecord(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    if (id == 0)
        return updateFailed(u"\"" + env.param(0) + u"\" is not a note number.");
    const Param *list = env.paramAt(1);
    if (!list || list->kind != ParamKind::List || list->entries.isEmpty())
        return updateFailed(QStringLiteral("The fields to change are one list parameter "
                                           "(1202 author, 1208 cosigner, 1205/1211 location)."));
    NoteUpdate u;
    Store &st = *env.store;
    // All entries are checked and collected before the store is called, so a bad last entry also
    // keeps the earlier ones from being written.
    for (const auto &[subscript, value] : list->entries) {
        const QString field = fieldOf(subscript);
        const qint64 number = positiveNumber(value);
        // Refusing 0 matters because 0 in NoteUpdate means "leave as it is"; it would otherwise be
        // dropped without a word.
        if (number == 0)
            return updateFailed(u"The value \"" + value + u"\" of field " + field
                                + u" is not a number.");
        if (field == u"1202" || field == u"1208") {
            if (!st.userByDuz(number))
                return updateFailed(u"There is no user with the number " + value + u'.');
            (field == u"1202" ? u.author : u.cosigner) = number;
        } else if (field == u"1205" || field == u"1211") {
            // Both fields fill the one encounter location. 1205 and 1211 may come together if they
            // agree, such as 12 and 12, but 12 and 15 are refused.
            if (u.encounterLocation != 0 && u.encounterLocation != number)
                return updateFailed(QStringLiteral("Fields 1205 and 1211 name two locations."));
            u.encounterLocation = number;
        } else {
            return updateFailed(u"The field \"" + subscript + u"\" cannot be changed here.");
        }
    }
    if (QString why = DocumentStore(st).update(sessionActor(env.session), id, u); !why.isEmpty())
        return updateFailed(why);
    return Outcome::result({QString::number(id)});
}

// The first reason found is kept in why instead of being returned at once, so that every path goes
// through wiping the code and, for a known note, recording the refusal.
Outcome signRecord(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    DocumentStore docs(*env.store);
    const std::optional<NoteRecord> note = id > 0 ? docs.note(id, false) : std::nullopt;
    QString code;
    const bool readable = unscramble(env.param(1), code);
    QString why;
    if (!note)
        why = u"There is no note with the number " + env.param(0) + u'.';
    else if (note->status != u"unsigned")
        why = QStringLiteral("The note is signed already.");
    else if (note->author != env.session.duz)
        why = QStringLiteral("Only the author may sign the note.");
    else if (!readable || code.isEmpty())
        why = QStringLiteral("No signature code was given: the note stays unsigned.");
    // The code is checked only if nothing else stands against signing, so a request for an
    // unknown, signed or foreign note does not use up one of the user's attempts.
    const bool good = why.isEmpty() && signatureCodeMatches(env, code);
    // The plain code is wiped right after its last use, before any audit row or answer is built.
    wipe(code);
    if (why.isEmpty() && !good)
        why = QStringLiteral("The signature code is not correct: the note stays unsigned.");
    // sign() checks the note again in its own transaction, so it can still refuse if the note
    // changed while the code was being hashed.
    if (why.isEmpty())
        why = docs.sign(sessionActor(env.session), id, env.session.duz, env.config.clock());
    if (!why.isEmpty()) {
        // The audit row names a note, so an unknown number gets the answer below but no row.
        if (note)
            docs.recordRefusedSignature(sessionActor(env.session), id, why);
        return Outcome::result({u"0^" + why});
    }
    return Outcome::result({QStringLiteral("1")});
}

// "0" when deleted; "1^reason" when refused.
Outcome deleteRecord(CallEnv &env)
{
    const qint64 id = positiveNumber(env.param(0));
    if (id == 0)
        return Outcome::result({u"1^\"" + env.param(0) + u"\" is not a note number."});
    // The store tests the status and the author, inside the same transaction as the delete.
    const QString why =
        DocumentStore(*env.store).remove(sessionActor(env.session), id, env.session.duz);
    if (!why.isEmpty())
        return Outcome::result({u"1^" + why});
    return Outcome::result({QStringLiteral("0")});
}

} // namespace

// The two procedures that verify a signature code are wrapped in hashing() and flagged as having
// secret parameters. A new procedure that takes the code needs both.
void registerDocumentProcedures(ProcedureRegistry &registry)
{
    // name, handler, access, secret parameters
    registry.add(
        hashing({QStringLiteral("QXKT SIGCHECK"), signatureCheck, Access::InContext, true}));
    registry.add({QStringLiteral("DQM CREATE RECORD"), createRecord});
    registry.add({QStringLiteral("DQM UPDATE RECORD"), updateRecord});
    registry.add(hashing({QStringLiteral("DQM SIGN RECORD"), signRecord, Access::InContext, true}));
    registry.add({QStringLiteral("DQM DELETE RECORD"), deleteRecord});
}

} // namespace cvn::srv
