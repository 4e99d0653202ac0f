// The progress-note procedures: the signature check with its lock-out, a note created with
// its lines, its cosigner and location, signed with the scrambled code (a wrong or empty
// code leaves it unsigned and says so), a signed note that cannot be deleted, and the
// refusals of malformed parameters with nothing written. No part of the signature code
// reaches the database.
#include "server/documents/documentstore.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

using test::s;

// A literal has a value and no list entries.
Param literal(const QString &value)
{
    return {ParamKind::Literal, value, {}};
}

// Builds the list of note lines, numbered from 1: the first gets the subscript "TEXT",1,0 with the
// quotes included. The numbers must run without a gap, as a refusal further down shows.
Param textList(const QStringList &lines)
{
    Param p;
    p.kind = ParamKind::List;
    // As the wire carries them: an empty value is SOH.
    for (int k = 0; k < lines.size(); ++k)
        p.entries.append({u"\"TEXT\"," + QString::number(k + 1) + u",0",
                          lines.at(k).isEmpty() ? QString(QChar(1)) : lines.at(k)});
    return p;
}

class DocumentProcsTest : public test::ProcedureRig
{
protected:
    const QString kTitle = s("ANTICOAGULATION INTERIM NOTE");

    // Sends the seven parameters of the create call in their fixed order: patient, title, three
    // empty ones, text, visit. An empty title is replaced by kTitle, so a test can change one
    // value and leave the others valid.
    Outcome create(Session &who, const Param &text, const QString &visit = s("12;3261222.0930;A"),
                   const QString &title = {}, const QString &patient = s("1001"))
    {
        return callParams(who, s("DQM CREATE RECORD"),
                          {literal(patient), literal(title.isEmpty() ? kTitle : title), literal({}),
                           literal({}), literal({}), text, literal(visit)});
    }

    // Returns the number of the new note from the first line of the answer. If the note is
    // refused, the check fails and the result is 0, because value(0) of an empty list is an empty
    // string.
    qint64 createNote(const QStringList &lines = {s("Patient continues"), s("INR 2.4")})
    {
        const Outcome o = create(clinician, textList(lines));
        EXPECT_TRUE(o.ok) << o.error.toStdString();
        return o.lines.value(0).toLongLong();
    }

    // Sends the code scrambled from row 2 to row 7, as the signing call expects it. Without a
    // session given, the clinician signs, who is also the author of the notes made by
    // createNote().
    Outcome sign(qint64 id, const QString &code, Session *who = nullptr)
    {
        return call(who ? *who : clinician, s("DQM SIGN RECORD"),
                    {QString::number(id), scramble(code, 2, 7)});
    }

    int rows(const char *table)
    {
        // A table name cannot be bound as an SQL parameter, so it is put into the text; the
        // callers pass fixed names. The text is kept in a variable so that the pointer given to
        // the statement stays valid.
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        Statement st(db, sql.constData());
        return st.next() ? static_cast<int>(st.integer(0)) : -1;
    }
};

TEST_F(DocumentProcsTest, TheSignatureCheckAnswersOneForTheUsersCodeOnly)
{
    EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {s("DEMOSIG1")}), QStringList {s("1")});
    // Codes compare as the sign-on codes do: case-blind.
    EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {s("demosig1")}), QStringList {s("1")});
    // The list has another user's valid code, an empty one, one that is a character short and one
    // that is a character long, so a match of the beginning alone does not count. The next test
    // locks the user after five wrong codes, so adding cases here may lock the clinician.
    for (const QString &wrong : {s("NURSESIG1"), s(""), s("DEMOSIG"), s("DEMOSIG12")})
        EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {wrong}), QStringList {s("0")})
            << wrong.toStdString();
    EXPECT_EQ(lines(nurse, s("QXKT SIGCHECK"), {s("NURSESIG1")}), QStringList {s("1")});
}

TEST_F(DocumentProcsTest, WrongSignatureCodesLockTheUserLikeWrongSignOns)
{
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {s("WRONG")}), QStringList {s("0")});
    // Locked: even the right code is refused until the lock ends or is lifted.
    EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {s("DEMOSIG1")}), QStringList {s("0")});
    // Unlocking by the administrator works at once, without waiting for the lock to run out.
    store->unlock(admin, clinician.duz);
    EXPECT_EQ(lines(clinician, s("QXKT SIGCHECK"), {s("DEMOSIG1")}), QStringList {s("1")});
}

TEST_F(DocumentProcsTest, ANoteIsStoredWithItsLinesTitleAuthorAndVisitThenSigned)
{
    // The empty line travels as SOH and has to come back empty. The spaces around the third line
    // have to stay, since the layout of a note is part of its text.
    const qint64 id = createNote({s("Patient continues"), s(""), s("  INR 2.4 ")});
    ASSERT_GT(id, 0);
    DocumentStore docs(*store);
    std::optional<NoteRecord> n = docs.note(id);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->patientId, 1001);
    EXPECT_EQ(n->title, kTitle);
    EXPECT_EQ(n->status, s("unsigned"));
    EXPECT_EQ(n->author, clinician.duz);
    // The visit "12;3261222.0930;A" is taken apart at its semicolons into location 12, the date
    // and time, and the category A.
    EXPECT_EQ(n->visitLocation, 12);
    EXPECT_EQ(n->visitDate, s("3261222.0930"));
    EXPECT_EQ(n->serviceCategory, s("A"));
    EXPECT_EQ(n->lines, (QStringList {s("Patient continues"), s(""), s("  INR 2.4 ")}));

    // The nurse's number under (1208) is expected back as the cosigner. Location 13 differs from
    // the visit's 12 on purpose, so the check further down shows that the encounter location came
    // from this update.
    Param fields;
    fields.kind = ParamKind::List;
    fields.entries = {{s("(1202)"), QString::number(clinician.duz)},
                      {s("(1208)"), QString::number(nurse.duz)},
                      {s("(1205)"), s("13")},
                      {s("(1211)"), s("13")}};
    const Outcome updated =
        callParams(clinician, s("DQM UPDATE RECORD"), {literal(QString::number(id)), fields});
    // A successful update answers with the number of the note, a refused one with "0^" and a
    // reason.
    EXPECT_EQ(updated.lines, QStringList {QString::number(id)});

    EXPECT_EQ(sign(id, s("DEMOSIG1")).lines, QStringList {s("1")});
    // The record is read again, because the one fetched earlier is a copy from before the update
    // and the signature.
    n = docs.note(id);
    EXPECT_EQ(n->status, s("signed"));
    EXPECT_EQ(n->signer, clinician.duz);
    EXPECT_EQ(n->cosigner, nurse.duz);
    EXPECT_EQ(n->encounterLocation, 13);
    EXPECT_TRUE(n->signedAt.isValid());
    // Signed once: a second signature and any change are refused.
    EXPECT_EQ(sign(id, s("DEMOSIG1")).lines.value(0).section(u'^', 0, 0), s("0"));
    EXPECT_EQ(callParams(clinician, s("DQM UPDATE RECORD"), {literal(QString::number(id)), fields})
                  .lines.value(0)
                  .section(u'^', 0, 0),
              s("0"));
}

TEST_F(DocumentProcsTest, AWrongOrEmptyCodeLeavesTheNoteUnsignedAndSaysSo)
{
    const qint64 id = createNote();
    const struct
    {
        QString code;
        const char *says;
    } cases[] = {
        {s("WRONG1"), "The signature code is not correct: the note stays unsigned."},
        {s("NURSESIG1"), "The signature code is not correct: the note stays unsigned."},
        {s(""), "No signature code was given: the note stays unsigned."},
    };
    for (const auto &c : cases) {
        // A missing code is sent as an empty parameter. Scrambling an empty text would still add
        // the two row marks, and the call would then get a parameter that is not empty.
        const QString scrambled = c.code.isEmpty() ? QString() : scramble(c.code, 2, 7);
        // This calls the procedure directly and not through sign(), which scrambles whatever it is
        // given.
        const Outcome o = call(clinician, s("DQM SIGN RECORD"), {QString::number(id), scrambled});
        EXPECT_EQ(o.lines, QStringList {u"0^" + s(c.says)}) << c.code.toStdString();
        // The status is read after each try, so a case that signed the note by mistake is found at
        // once and not hidden by the next one.
        EXPECT_EQ(DocumentStore(*store).note(id)->status, s("unsigned"));
    }
    // Another user cannot sign the clinician's note, even with a right code of theirs.
    EXPECT_EQ(sign(id, s("NURSESIG1"), &nurse).lines,
              QStringList {s("0^Only the author may sign the note.")});
    EXPECT_EQ(DocumentStore(*store).note(id)->status, s("unsigned"));
}

TEST_F(DocumentProcsTest, AnUnsignedNoteIsDeletedButASignedOneIsNot)
{
    const qint64 kept = createNote();
    const qint64 dropped = createNote();
    // Deleting answers the other way round from signing: "0" is success and "1^" with a reason is
    // a refusal.
    EXPECT_EQ(lines(nurse, s("DQM DELETE RECORD"), {QString::number(dropped)}),
              QStringList {s("1^Only the author may delete an unsigned note.")});
    EXPECT_EQ(lines(clinician, s("DQM DELETE RECORD"), {QString::number(dropped)}),
              QStringList {s("0")});
    EXPECT_FALSE(DocumentStore(*store).note(dropped));
    EXPECT_EQ(rows("note_lines"), 2); // the kept note's two lines

    ASSERT_EQ(sign(kept, s("DEMOSIG1")).lines, QStringList {s("1")});
    EXPECT_EQ(lines(clinician, s("DQM DELETE RECORD"), {QString::number(kept)}),
              QStringList {s("1^A signed note cannot be deleted.")});
    EXPECT_TRUE(DocumentStore(*store).note(kept));
    // A number that belongs to no note is refused as well, and not taken for a note already
    // deleted.
    EXPECT_EQ(lines(clinician, s("DQM DELETE RECORD"), {s("999999")}).value(0).left(2), s("1^"));
}

TEST_F(DocumentProcsTest, MalformedParametersAreRefusedWithNothingWritten)
{
    Param gap = textList({s("one"), s("two")});
    gap.entries[1].first = s("\"TEXT\",3,0");
    // The tab inside the line is the control character that is refused.
    Param control = textList({s("a\tb")});
    Param notAList = literal(s("one line"));
    const struct
    {
        const char *what;
        Param text;
        QString visit;
        QString title;
        QString patient;
        const char *error;
    } cases[] = {
        {"a line missing", gap, s("12;3261222.0930;A"), {}, s("1001"), "line 2 is missing"},
        {"a control character",
         control,
         s("12;3261222.0930;A"),
         {},
         s("1001"),
         "control character"},
        {"text not a list", notAList, s("12;3261222.0930;A"), {}, s("1001"), "list parameter"},
        {"visit of two pieces",
         textList({s("x")}),
         s("12;3261222.0930"),
         {},
         s("1001"),
         "three pieces"},
        {"no server date", textList({s("x")}), s("12;12/22/26;A"), {}, s("1001"), "server date"},
        {"location no number",
         textList({s("x")}),
         s("CLINIC;3261222.0930;A"),
         {},
         s("1001"),
         "location number"},
        {"unknown title", textList({s("x")}), s("12;3261222.0930;A"), s("MY OWN NOTE"), s("1001"),
         "not a note title"},
        {"unknown patient",
         textList({s("x")}),
         s("12;3261222.0930;A"),
         {},
         s("99999"),
         "no patient"},
    };
    // The audit table already has rows from setting up, so it is compared with its earlier count,
    // while the two note tables must still be empty at the end of the loop.
    const int audit = rows("audit");
    for (const auto &c : cases) {
        const Outcome o = create(clinician, c.text, c.visit, c.title, c.patient);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_TRUE(o.error.contains(QLatin1String(c.error)))
            << c.what << ": " << o.error.toStdString();
    }
    EXPECT_EQ(rows("notes"), 0);
    EXPECT_EQ(rows("note_lines"), 0);
    EXPECT_EQ(rows("audit"), audit);

    // An empty text is an empty note; an empty location is a visit without one.
    const Outcome empty = create(clinician, Param {}, s(";3261222.0930;T"));
    EXPECT_TRUE(empty.ok) << empty.error.toStdString();

    const qint64 id = createNote();
    Param unknownField;
    unknownField.kind = ParamKind::List;
    // The permitted field stands first. If fields were written one by one, the location 12 would
    // be stored before "(.01)" is refused; the encounter location must still be 0 afterwards.
    unknownField.entries = {{s("(1205)"), s("12")}, {s("(.01)"), s("5")}};
    EXPECT_EQ(
        callParams(clinician, s("DQM UPDATE RECORD"), {literal(QString::number(id)), unknownField})
            .lines.value(0),
        s("0^The field \"(.01)\" cannot be changed here."));
    EXPECT_EQ(DocumentStore(*store).note(id)->encounterLocation, 0);
}

TEST_F(DocumentProcsTest, NoPartOfTheSignatureCodeIsInTheDatabase)
{
    const QString code = s("DEMOSIG1");
    // Right and wrong codes are sent through both the check and the signing call, so that every
    // path that handles a code, its failures included, has run before the files are read.
    lines(clinician, s("QXKT SIGCHECK"), {code});
    lines(clinician, s("QXKT SIGCHECK"), {s("WRONGSIG7")});
    const qint64 id = createNote();
    sign(id, s("WRONGSIG7"));
    sign(id, code);
    // The database is closed first, so that what was written has reached the files that are read
    // next.
    db.close();
    // In SQLite's write-ahead mode recent changes can stand in the "-wal" file and not yet in the
    // main one. That file is normally removed when the last connection closes, so failing to open
    // it just moves on.
    for (const char *suffix : {"", "-wal"}) {
        QFile f(dir.filePath(QStringLiteral("t.db")) + QLatin1String(suffix));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        // The lower-case form is searched for because codes compare without regard to case and
        // might be stored folded. The wrong code counts too, since a mistyped code is often close
        // to the real one, and "DEMOSIG" would reveal a code stored in part.
        for (const char *secret : {"DEMOSIG1", "demosig1", "WRONGSIG7", "DEMOSIG"})
            EXPECT_FALSE(bytes.contains(secret)) << secret << " in t.db" << suffix;
    }
}

} // namespace
