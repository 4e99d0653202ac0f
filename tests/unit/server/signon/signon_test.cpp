// The broker and sign-on procedures run through the registry against a demo database,
// one session per simulated connection.
#include "server/core/listener.h"
#include "server/signon/signondemo.h"
#include "tests/unit/server/procedure_rig.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <gtest/gtest.h>

using namespace cvn::srv;

namespace {

// The helpers send what a client would, with codes and context names scrambled. A Session stands
// for one connection and keeps its state, such as the user, the division and the open context,
// between calls, so a test that needs a clean start calls connect() again.
class SignOnTest : public test::ProcedureRig
{
protected:
    SignOnTest()
        : ProcedureRig(Start::Bare)
    { }

    void SetUp() override
    {
        ProcedureRig::SetUp();
        if (HasFatalFailure())
            return;
        // A clinic procedure, as the clinic's areas will register theirs.
        registry.add({QStringLiteral("QXKT PROBE"),
                      [](CallEnv &env) { return Outcome::result({env.session.divisionNumber}); }});
    }

    QStringList avCode(Session &s, const QString &access, const QString &verify)
    {
        return lines(s, QStringLiteral("PBS AV CODE"), {scramble(access + u';' + verify, 4, 11)});
    }

    QStringList changeVerify(Session &s, const QString &old, const QString &next,
                             const QString &confirm)
    {
        // The three codes are scrambled one by one and then joined by "^", where the sign-on
        // scrambles its two codes as a single text joined by ";".
        return lines(
            s, QStringLiteral("PBS CVC"),
            {scramble(old, 2, 9) + u'^' + scramble(next, 5, 1) + u'^' + scramble(confirm, 17, 0)});
    }

    Session signedOn(const QString &access, const QString &verify)
    {
        Session s = connect();
        const QStringList r = avCode(s, access, verify);
        // Compared as text: an empty answer and "0" both fail, and a user number such as "12"
        // passes. This is EXPECT because ASSERT needs a function that returns nothing, so the
        // session comes back even when the sign-on failed.
        EXPECT_GT(r.value(0), QStringLiteral("0")) << r.join(u'|').toStdString();
        return s;
    }

    QString context(Session &s, const QString &name)
    {
        const Outcome o = call(s, QStringLiteral("ZRQ CREATE CONTEXT"), {scramble(name, 6, 13)});
        // A refusal comes back in the same kind of text as a good answer, with "error: " in front,
        // so a test can check either with one comparison.
        return o.ok ? o.lines.join(u'|') : u"error: " + o.error;
    }
};

} // namespace

TEST_F(SignOnTest, OnlyBrokerAndSignOnProceduresAnswerBeforeSignOn)
{
    Session s = connect();
    const struct
    {
        const char *name;
        bool answers;
        const char *error;
    } cases[] = {
        {"ZRQ IM HERE", true, ""},
        {"ZRQ GET BROKER INFO", true, ""},
        {"PBS SIGNON SETUP", true, ""},
        {"PBS INTRO MSG", true, ""},
        {"PBS AV HELP", true, ""},
        {"QXWU HASKEY", false, "Not signed on"},
        {"PBS GET USER INFO", false, "Not signed on"},
        {"PBS DIVISION GET", false, "Not signed on"},
        {"PBS DIVISION SET", false, "Not signed on"},
        {"QXKT PROBE", false, "Not signed on"},
        {"NO SUCH THING", false, "Remote procedure not registered: NO SUCH THING"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = call(s, QString::fromLatin1(c.name));
        EXPECT_EQ(o.ok, c.answers);
        EXPECT_TRUE(o.error.contains(QString::fromLatin1(c.error)));
    }
    EXPECT_EQ(lines(s, QStringLiteral("ZRQ GET BROKER INFO")), QStringList {QStringLiteral("180")});
    // A session that never went through connect() is refused even a procedure that needs no
    // sign-on.
    Session unconnected;
    EXPECT_FALSE(call(unconnected, QStringLiteral("ZRQ IM HERE")).ok);
}

TEST_F(SignOnTest, AccessAndVerifyCodes)
{
    const struct
    {
        const char *access;
        const char *verify;
        bool success;
        const char *line3;
        const char *message;
    } cases[] = {
        {"DEMO1", "DEMO1!", true, "0", ""},
        {"demo1", "demo1!", true, "0", ""}, // the sign-on window upper-cases; others may not
        {"DEMO1", "WRONG1!", false, "0", "Not a valid ACCESS CODE/VERIFY CODE pair."},
        {"NOBODY", "DEMO1!", false, "0", "Not a valid ACCESS CODE/VERIFY CODE pair."},
        {"", "", false, "0", "Not a valid ACCESS CODE/VERIFY CODE pair."},
        {"EXPIRED1", "EXPIRED1!", false, "1", "VERIFY CODE must be changed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.access);
        Session s = connect();
        const QStringList r =
            avCode(s, QString::fromLatin1(c.access), QString::fromLatin1(c.verify));
        // The six fixed lines must be there before at() reads them. The sixth gives the number of
        // text lines that follow, so an answer with "2" there has eight lines.
        ASSERT_GE(r.size(), 6);
        EXPECT_EQ(r.at(0) > QStringLiteral("0"), c.success) << r.join(u'|').toStdString();
        EXPECT_EQ(r.at(1), QStringLiteral("0"));
        // The third line is "1" when the codes were right but the verify code has expired. The
        // user is not signed on then either, so the first line is still "0".
        EXPECT_EQ(r.at(2), QString::fromLatin1(c.line3));
        EXPECT_EQ(r.at(3).left(int(std::strlen(c.message))), QString::fromLatin1(c.message));
        EXPECT_EQ(r.size(), 6 + r.at(5).toInt());
        EXPECT_EQ(s.signedOn(), c.success);
    }
    // Text that was never scrambled reads as no codes at all.
    Session s = connect();
    EXPECT_EQ(lines(s, QStringLiteral("PBS AV CODE"), {QStringLiteral("DEMO1;DEMO1!")}).value(0),
              QStringLiteral("0"));
}

TEST_F(SignOnTest, RepeatedFailuresRefuseTheConnectionAndLockTheUser)
{
    Session s = connect();
    // The second line is the refusal flag. It stays "0" through three failures and is "1" on the
    // fourth attempt, although that one brings the right codes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(avCode(s, QStringLiteral("NOBODY"), QStringLiteral("X")).value(1), u"0");
    // The connection is refused now, even with the right codes.
    EXPECT_EQ(avCode(s, QStringLiteral("DEMO1"), QStringLiteral("DEMO1!")).mid(0, 2),
              (QStringList {QStringLiteral("0"), QStringLiteral("1")}));

    // Five wrong verify codes for one user, over several connections, lock that user. The
    // answers say no more than those to an unknown access code.
    const QStringList unknown =
        avCode(s = connect(), QStringLiteral("NOBODY"), QStringLiteral("X"));
    // Each attempt has its own connection, so the limit of a single connection does not interfere
    // and only the user's own count of five is reached. The answer to compare with was taken on a
    // new connection too, as the refused one answers differently.
    for (int i = 0; i < 5; ++i) {
        Session t = connect();
        EXPECT_EQ(avCode(t, QStringLiteral("NURSE1"), QStringLiteral("BAD")), unknown);
    }
    EXPECT_TRUE(store->userByName(QStringLiteral("DEMO,NURSE"))->lockedUntil.isValid());
    Session locked = connect();
    EXPECT_EQ(avCode(locked, QStringLiteral("NURSE1"), QStringLiteral("NURSE1!")), unknown);
    EXPECT_FALSE(locked.signedOn());
    // Other users are not affected; the lock ends with its time.
    signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    // Sign-on goes by the rig's clock, so moving it 1201 seconds on passes the end of the lock
    // without waiting.
    now = now.addSecs(1201);
    signedOn(QStringLiteral("NURSE1"), QStringLiteral("NURSE1!"));
}

TEST_F(SignOnTest, ExpiredVerifyCodeMustBeChangedBeforeAnythingElse)
{
    Session s = connect();
    // The session is not signed on but remembers whose code has expired: the PBS CVC calls below
    // name no user and rely on that.
    ASSERT_EQ(avCode(s, QStringLiteral("EXPIRED1"), QStringLiteral("EXPIRED1!")).value(2), u"1");
    EXPECT_FALSE(call(s, QStringLiteral("PBS GET USER INFO")).ok);

    const QString old = QStringLiteral("EXPIRED1!");
    // Each row breaks one rule and keeps the others: "SH0RT!" has letters, a digit and punctuation
    // but only six characters, "NOPUNCT123" is long enough but has no punctuation, and
    // "CARET^CODE1" fails for its "^".
    const struct
    {
        const char *old;
        const char *next;
        const char *confirm;
        const char *reason;
    } refused[] = {
        {"WRONG", "GOOD2CODE!", "GOOD2CODE!", "The current verify code is not correct."},
        {"EXPIRED1!", "GOOD2CODE!", "GOOD3CODE!",
         "The new code and its confirmation do not match."},
        {"EXPIRED1!", "EXPIRED1!", "EXPIRED1!", "The new code is the same as the current one."},
        {"EXPIRED1!", "SH0RT!", "SH0RT!", "8 to 20 characters"},
        {"EXPIRED1!", "NOPUNCT123", "NOPUNCT123", "letters, digits and punctuation"},
        {"EXPIRED1!", "CARET^CODE1", "CARET^CODE1", "must not contain"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.next);
        const QStringList r =
            changeVerify(s, QString::fromLatin1(c.old), QString::fromLatin1(c.next),
                         QString::fromLatin1(c.confirm));
        ASSERT_EQ(r.size(), 2);
        EXPECT_NE(r.at(0), QStringLiteral("0"));
        EXPECT_TRUE(r.at(1).contains(QString::fromLatin1(c.reason))) << r.at(1).toStdString();
        EXPECT_FALSE(s.signedOn());
    }
    // Here "0" means success, the opposite of the first line of PBS AV CODE. The refusals before
    // it left the change pending on this session, so it still goes through and completes the
    // sign-on.
    EXPECT_EQ(changeVerify(s, old, QStringLiteral("FRESH2CODE!"), QStringLiteral("FRESH2CODE!")),
              QStringList {QStringLiteral("0")});
    EXPECT_TRUE(s.signedOn());
    EXPECT_TRUE(call(s, QStringLiteral("PBS GET USER INFO")).ok);

    // The next sign-on takes the new code and no longer asks for a change.
    Session again = connect();
    const QStringList r = avCode(again, QStringLiteral("EXPIRED1"), QStringLiteral("FRESH2CODE!"));
    EXPECT_GT(r.value(0), QStringLiteral("0"));
    EXPECT_EQ(r.value(2), QStringLiteral("0"));
    Session stale = connect();
    EXPECT_EQ(avCode(stale, QStringLiteral("EXPIRED1"), old).value(0), QStringLiteral("0"));
}

TEST_F(SignOnTest, VerifyCodeMayNotBecomeTheAccessCode)
{
    Session s = signedOn(QStringLiteral("PROG1"), QStringLiteral("PROG1!"));
    // The access code is too short for the rules anyway; give the user a longer one.
    const LookupKey key = store->lookupKey();
    const qint64 duz = s.duz;
    // The store is given two hashes: the lookup hash made with the store's key, by which a user is
    // found, and a separate one of the code. The new code has eleven characters with letters, a
    // digit and punctuation, so as a verify code it can be refused only for being the access code.
    ASSERT_TRUE(store->setAccessCode({0, QStringLiteral("test")}, duz,
                                     lookupHash(QStringLiteral("LONGACC3SS!"), key),
                                     hashCode(QStringLiteral("LONGACC3SS!"), HashCost::Minimum)));
    const QStringList r = changeVerify(s, QStringLiteral("PROG1!"), QStringLiteral("LONGACC3SS!"),
                                       QStringLiteral("LONGACC3SS!"));
    EXPECT_EQ(r.value(1), QStringLiteral("The verify code must differ from the access code."));
    // With neither a sign-on nor an expired code behind it, this connection has no user whose code
    // could be changed, and the answer is a failure.
    Session none = connect();
    EXPECT_EQ(
        changeVerify(none, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")).value(0),
        QStringLiteral("1"));
}

TEST_F(SignOnTest, SignedOnSessionKnowsUserDivisionAndKeys)
{
    Session s = signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    const QStringList info = lines(s, QStringLiteral("PBS GET USER INFO"));
    ASSERT_EQ(info.size(), 9);
    EXPECT_EQ(info.at(0), QString::number(s.duz));
    EXPECT_EQ(info.at(1), QStringLiteral("DEMO,CLINICIAN"));
    EXPECT_EQ(info.at(2), QStringLiteral("Clinician Demo"));
    EXPECT_TRUE(info.at(3).endsWith(QStringLiteral("^500")));
    EXPECT_EQ(info.at(4), QStringLiteral("PHYSICIAN"));
    EXPECT_EQ(info.at(7), QStringLiteral("300"));
    EXPECT_EQ(
        lines(s, QStringLiteral("PBS SIGNON SETUP"), {QString(), QStringLiteral("1")}).value(5),
        QStringLiteral("1"));
    // One division is no choice.
    EXPECT_EQ(lines(s, QStringLiteral("PBS DIVISION GET")), QStringList {QStringLiteral("0")});

    // The rows pair keys a user holds with keys a user lacks. The last key name contains a quote
    // and must be taken as plain text that matches no key.
    const struct
    {
        const char *access, *verify, *key;
        const char *holds;
    } keys[] = {
        {"DEMO1", "DEMO1!", "PROVIDER", "1"},   {"DEMO1", "DEMO1!", "PBPROGMODE", "0"},
        {"PROG1", "PROG1!", "PBPROGMODE", "1"}, {"PHARM1", "PHARM1!", "QXES", "1"},
        {"NURSE1", "NURSE1!", "PROVIDER", "0"}, {"DEMO1", "DEMO1!", "' OR 1=1 --", "0"},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        Session u = signedOn(QString::fromLatin1(k.access), QString::fromLatin1(k.verify));
        EXPECT_EQ(lines(u, QStringLiteral("QXWU HASKEY"), {QString::fromLatin1(k.key)}),
                  QStringList {QString::fromLatin1(k.holds)});
    }
}

TEST_F(SignOnTest, UserOfTwoDivisionsChoosesOne)
{
    Session s = signedOn(QStringLiteral("TRAVEL1"), QStringLiteral("TRAVEL1!"));
    const QStringList list = lines(s, QStringLiteral("PBS DIVISION GET"));
    ASSERT_EQ(list.size(), 3);
    // The first line is the number of divisions. Each line after it ends in the division number
    // and a flag, "1" for the default and "0" for the other.
    EXPECT_EQ(list.at(0), QStringLiteral("2"));
    EXPECT_TRUE(list.at(1).endsWith(QStringLiteral("^500^1"))) << list.at(1).toStdString();
    EXPECT_TRUE(list.at(2).endsWith(QStringLiteral("^501^0"))) << list.at(2).toStdString();
    EXPECT_EQ(s.divisionNumber, QStringLiteral("500")); // the default until one is chosen

    // 999 is not one of the user's divisions: the answer is "0", and the session can still choose
    // afterwards.
    EXPECT_EQ(lines(s, QStringLiteral("PBS DIVISION SET"), {QStringLiteral("999")}),
              QStringList {QStringLiteral("0")});
    EXPECT_EQ(lines(s, QStringLiteral("PBS DIVISION SET"), {QStringLiteral("501")}),
              QStringList {QStringLiteral("1")});
    EXPECT_TRUE(lines(s, QStringLiteral("PBS GET USER INFO")).value(3).endsWith(u"^501"));
    // The probe is a clinic procedure and needs the open context. Its answer shows that the choice
    // reached the session it runs in, not only the user info.
    ASSERT_EQ(context(s, QString::fromLatin1(kClinicContext)), QStringLiteral("1"));
    EXPECT_EQ(lines(s, QStringLiteral("QXKT PROBE")), QStringList {QStringLiteral("501")});
}

TEST_F(SignOnTest, ContextsOpenOnlyForUsersAllowedThem)
{
    const QString clinic = QString::fromLatin1(kClinicContext);
    Session anonymous = connect();
    // The empty name opens for a session that is not signed on as well as for the clerk, but it
    // gives no way to the clinic's procedures, as the clerk's probe shows.
    EXPECT_EQ(context(anonymous, QString()), QStringLiteral("1"));
    EXPECT_TRUE(context(anonymous, clinic).contains(u"does not have access to option"));

    Session clerk = signedOn(QStringLiteral("CLERK1"), QStringLiteral("CLERK1!"));
    EXPECT_EQ(context(clerk, QString()), QStringLiteral("1"));
    EXPECT_TRUE(context(clerk, clinic).contains(u"does not have access to option"));
    EXPECT_TRUE(call(clerk, QStringLiteral("QXKT PROBE")).error.contains(u"context"));

    Session doc = signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    // Being signed on is not enough: the same call fails here, succeeds once the context is open,
    // and fails again after an attempt at another context.
    EXPECT_FALSE(call(doc, QStringLiteral("QXKT PROBE")).ok);
    EXPECT_EQ(context(doc, clinic), QStringLiteral("1"));
    EXPECT_TRUE(call(doc, QStringLiteral("QXKT PROBE")).ok);
    EXPECT_TRUE(context(doc, QStringLiteral("NO SUCH CONTEXT")).startsWith(u"error"));
    // A failed attempt leaves no context open.
    EXPECT_FALSE(call(doc, QStringLiteral("QXKT PROBE")).ok);
    const Outcome unreadable =
        call(doc, QStringLiteral("ZRQ CREATE CONTEXT"), {QStringLiteral("plain text")});
    EXPECT_FALSE(unreadable.ok);
}

TEST_F(SignOnTest, TokensAreRefusedAndHelpIsOneLine)
{
    Session s = connect();
    const QStringList r = lines(s, QStringLiteral("PBS ESSO VALIDATE"), {QStringLiteral("token")});
    EXPECT_EQ(r.value(0), QStringLiteral("0"));
    EXPECT_FALSE(r.value(3).isEmpty());
    const QStringList help = lines(s, QStringLiteral("PBS AV HELP"));
    ASSERT_EQ(help.size(), 1);
    EXPECT_TRUE(help.at(0).contains(u"8 to 20"));
    EXPECT_GE(lines(s, QStringLiteral("PBS INTRO MSG")).size(), 1);
}

TEST_F(SignOnTest, WritesAreAuditedWithoutCodes)
{
    Session bad = connect();
    avCode(bad, QStringLiteral("DEMO1"), QStringLiteral("NOTIT!"));
    Session s = signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    const QString trail = store->auditTrail().join(u'\n');
    EXPECT_TRUE(trail.contains(QString::number(s.duz) + u"^user " + QString::number(s.duz)
                               + u" from " + s.peer + u"^signed on"));
    EXPECT_TRUE(trail.contains(u"sign-on failed"));
    // A failed and a successful sign-on both went before this, so the trail is searched for the
    // mistyped code as well as the right one. A mistyped code is often nearly the real one.
    for (const char *code : {"DEMO1!", "NOTIT!", "DEMOSIG1"})
        EXPECT_FALSE(trail.contains(QString::fromLatin1(code))) << code;
}

TEST_F(SignOnTest, UsersFileRefusesFieldsThatWouldBreakTheAnswers)
{
    // Division names and titles go into "^"-separated result lines.
    const char *const cases[] = {
        "division\t502\tANNEX^TWO",
        "user\tNEW,USER\tNEW1\tNEW1!\t-\tCLERK|TEMP\t-\t-\t500\t-\t-",
    };
    int n = 0;
    for (const char *line : cases) {
        SCOPED_TRACE(line);
        const QString path = dir.filePath(u"users" + QString::number(++n) + u".tsv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The comment line on top makes the bad line the second, which the ":2: " in the message
        // must show.
        f.write(QByteArray("# users\n") + line + '\n');
        f.close();
        QString error;
        EXPECT_FALSE(loadSignonDemoData(*store, path, HashCost::Minimum, error));
        EXPECT_TRUE(error.contains(u":2: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(u"\"^\"")) << error.toStdString();
        EXPECT_FALSE(store->userByName(QStringLiteral("NEW,USER")));
    }
}

TEST_F(SignOnTest, SchemaVersionIsKeptAndANewerFileRefused)
{
    EXPECT_EQ(db.userVersion(), kSchemaVersion);
    store->migrate(); // again: nothing to do
    EXPECT_EQ(db.userVersion(), kSchemaVersion);
    // Stands for a database written by a newer server. migrate() must throw, since it cannot know
    // what that schema holds.
    db.setUserVersion(kSchemaVersion + 1);
    EXPECT_THROW(store->migrate(), StoreError);
}

TEST_F(SignOnTest, ANewSignOnEndsThePreviousUsersSession)
{
    Session s = signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    ASSERT_EQ(context(s, QString::fromLatin1(kClinicContext)), QStringLiteral("1"));
    ASSERT_TRUE(call(s, QStringLiteral("QXKT PROBE")).ok);
    // The clerk may not use the clinic's context and must not inherit it.
    ASSERT_GT(avCode(s, QStringLiteral("CLERK1"), QStringLiteral("CLERK1!")).value(0), u"0");
    // The session object is the same, so its open context and its keys have to go when the user
    // changes. DEMO1 holds PROVIDER, the clerk does not.
    EXPECT_FALSE(call(s, QStringLiteral("QXKT PROBE")).ok);
    EXPECT_EQ(lines(s, QStringLiteral("QXWU HASKEY"), {QStringLiteral("PROVIDER")}),
              QStringList {QStringLiteral("0")});
    // A failed attempt leaves nobody signed on.
    avCode(s, QStringLiteral("DEMO1"), QStringLiteral("WRONG"));
    EXPECT_FALSE(s.signedOn());
    // With nobody signed on the question about a key fails as a call, where the clerk got a proper
    // answer of "0".
    EXPECT_FALSE(call(s, QStringLiteral("QXWU HASKEY"), {QStringLiteral("PROVIDER")}).ok);
}

TEST_F(SignOnTest, SignOnParametersStayOutOfTheLog)
{
    Request r;
    r.params.append({ParamKind::Literal, QStringLiteral("VISIBLE"), {}});
    // Goes over the whole registry, so a new procedure with secret parameters fails here until its
    // name is added to the condition below, and so does a listed one that loses its marking.
    for (const QString &name : registry.names()) {
        SCOPED_TRACE(name.toStdString());
        const Procedure *p = registry.find(name);
        // The sign-on codes, the context name, and the electronic signature code.
        const bool secret = name.startsWith(u"PBS ") || name == u"ZRQ CREATE CONTEXT"
            || name == u"QXKT SIGCHECK" || name == u"DQM SIGN RECORD";
        EXPECT_EQ(p->secretParams, secret);
        EXPECT_EQ(describeParams(p, r).contains(u"VISIBLE"), !secret);
    }
    // With no procedure there is no marking to go by, so the parameters are left out.
    EXPECT_FALSE(describeParams(nullptr, r).contains(u"VISIBLE"));
}

TEST_F(SignOnTest, EveryRefusedCodePairAnswersAlikeAndCostsTheSameHashing)
{
    const qint64 nurseDuz = duzOf("DEMO,NURSE");
    // Measures one sign-on by the growth of the slow-hash counter. Each attempt opens its own
    // connection, so the limit for one connection cannot change the answers.
    const auto attempt = [this](const char *access, const char *verify, quint64 &runs) {
        Session t = connect();
        const quint64 before = slowHashRuns();
        const QStringList r = avCode(t, QString::fromLatin1(access), QString::fromLatin1(verify));
        runs = slowHashRuns() - before;
        EXPECT_FALSE(t.signedOn());
        return r;
    };
    quint64 unknownRuns = 0;
    const QStringList unknown = attempt("NOBODY", "NOBODY!", unknownRuns);
    EXPECT_EQ(unknown.value(3), QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair."));
    // The lookup and one check of the verify code: the same slow work on every path.
    EXPECT_EQ(unknownRuns, 2U);
    const struct
    {
        const char *what, *access, *verify;
    } cases[] = {
        {"empty", "", ""},
        {"wrong verify code", "NURSE1", "BAD1"},
        {"wrong verify code, limit reached", "NURSE1", "BAD2"},
        {"locked, wrong codes", "NURSE1", "BAD3"},
        {"locked, right codes", "NURSE1", "NURSE1!"},
    };
    // The limit is two attempts here, so the third attempt finds the user locked.
    store->setSetting(admin, QStringLiteral("lockout_attempts"), QStringLiteral("2"));
    // The order of the rows matters, since they add up on the same user: BAD1 is the first
    // failure, BAD2 the second and reaches the limit, BAD3 finds the lock, and then even the right
    // codes are refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        quint64 runs = 0;
        EXPECT_EQ(attempt(c.access, c.verify, runs), unknown);
        // Unequal work would make the answers take unequal time, and so tell them apart even
        // though their text is the same.
        EXPECT_EQ(runs, unknownRuns);
    }
    EXPECT_TRUE(store->userByDuz(nurseDuz)->lockedUntil.isValid());
}

TEST_F(SignOnTest, AttemptsAreCountedBeforeTheirCheckSoABurstGetsNoMoreThanTheLimit)
{
    // Attempts of one burst interleave: each is reserved, then checked, then finished. The
    // store's steps are run here in the order a burst of parallel attempts gives them.
    const qint64 duz = duzOf("DEMO,NURSE");
    const Actor who {0, QStringLiteral("peer test")};
    int admitted = 0;
    // Reserving counts the attempt before a code is checked. Calls 1 to 5 are let in, the fifth
    // brings on the lock, and calls 6 to 15 are turned away. Counting only after the check would
    // have let all fifteen through.
    for (int i = 0; i < 15; ++i)
        admitted += store->reserveSignOnAttempt(who, duz, 5, 1200, now) ? 1 : 0;
    EXPECT_EQ(admitted, 5); // no more codes are checked than the limit allows
    EXPECT_TRUE(store->userByDuz(duz)->lockedUntil.isValid());
    // One of the five had the right codes: it does not end the lock the others earned.
    EXPECT_FALSE(store->acceptSignOnAttempt(who, duz, now));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(store->recordFailedSignOn(who, duz, 5, 1200, now));
    Session s = connect();
    avCode(s, QStringLiteral("NURSE1"), QStringLiteral("NURSE1!"));
    EXPECT_FALSE(s.signedOn());

    // With the lock over, counting starts again; a right code resets the count.
    now = now.addSecs(1201);
    // One second after the 1200-second lock a reservation is granted again. Accepting the attempt
    // clears the failure that was counted in advance, so the count is 0 and not 1.
    EXPECT_TRUE(store->reserveSignOnAttempt(who, duz, 5, 1200, now));
    EXPECT_TRUE(store->acceptSignOnAttempt(who, duz, now));
    EXPECT_EQ(store->userByDuz(duz)->failedAttempts, 0);
    signedOn(QStringLiteral("NURSE1"), QStringLiteral("NURSE1!"));

    // A wrong current code in a verify-code change counts the same way.
    Session changing = signedOn(QStringLiteral("NURSE1"), QStringLiteral("NURSE1!"));
    // The sign-on has just reset the count and the limit is now 2, so the three wrong codes lock
    // the user. The right current code then gets the same refusal as a wrong one.
    store->setSetting(admin, QStringLiteral("lockout_attempts"), QStringLiteral("2"));
    for (int i = 0; i < 3; ++i)
        changeVerify(changing, QStringLiteral("WRONG1!"), QStringLiteral("GOOD2CODE!"),
                     QStringLiteral("GOOD2CODE!"));
    EXPECT_EQ(changeVerify(changing, QStringLiteral("NURSE1!"), QStringLiteral("GOOD2CODE!"),
                           QStringLiteral("GOOD2CODE!"))
                  .value(1),
              QStringLiteral("The current verify code is not correct."));
}

TEST_F(SignOnTest, TheLookupKeyStaysOutOfTheDatabase)
{
    const LookupKey key = store->lookupKey();
    ASSERT_TRUE(key.isValid());
    EXPECT_EQ(key.cost, HashCost::Minimum);
    EXPECT_EQ(store->lookupCost(), HashCost::Minimum);
    EXPECT_FALSE(store->keepsLookupKeyInside());
    // In WAL mode recent writes stay in the "-wal" file until a checkpoint. This one copies them
    // into the database file and empties the log, so the search below sees them.
    db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(dir.filePath(QStringLiteral("t.db")) + suffix);
        // The "-wal" file may be missing, but the main file has to open, or the search would pass
        // on no bytes at all.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) || !suffix.isEmpty());
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(key.secret));
        EXPECT_FALSE(bytes.contains(key.secret.toHex()));
    }
    // A lookup is one Argon2id run keyed with the secret: another key finds nobody.
    const quint64 before = slowHashRuns();
    // Lower and upper case must give the same hash, so that a client which does not upper-case the
    // code still finds the user.
    const QByteArray lookup = lookupHash(QStringLiteral("demo1"), key);
    EXPECT_EQ(slowHashRuns() - before, 1U);
    EXPECT_EQ(lookup, lookupHash(QStringLiteral("DEMO1"), key));
    EXPECT_TRUE(store->userByAccessLookup(lookup).has_value());
    LookupKey other = key;
    // One flipped bit is enough to make it another key. Writing through [] first detaches the
    // shared bytes, so the original key keeps its secret.
    other.secret[0] = static_cast<char>(other.secret.at(0) ^ 1);
    EXPECT_NE(lookupHash(QStringLiteral("DEMO1"), other), lookup);
    EXPECT_TRUE(lookupHash(QStringLiteral("DEMO1"), LookupKey {}).isEmpty());

    // A database of an earlier server kept its key inside: replacing it drops the key and
    // every access code made with it.
    db.execScript("INSERT INTO meta(name, value) VALUES ('lookup_key', x'00112233')");
    EXPECT_TRUE(store->keepsLookupKeyInside());
    store->replaceLookupKey(admin, newLookupKey(HashCost::Minimum));
    EXPECT_FALSE(store->keepsLookupKeyInside());
    // This hash was made with the key now dropped, and the access code stored under it went too,
    // so it finds nobody.
    EXPECT_FALSE(store->userByAccessLookup(lookup).has_value());
    EXPECT_TRUE(store->auditTrail().last().contains(u"lookup key replaced"));
}

TEST_F(SignOnTest, SecretParametersAreWipedInEveryCopyAfterTheCall)
{
    registry.add({QStringLiteral("QXKT OPEN PROBE"),
                  [](CallEnv &env) { return Outcome::result({env.param(0)}); }, Access::Open, false,
                  false});
    // A name that is not registered is treated like a secret procedure, since nothing says how its
    // parameters may be handled. Only the open probe keeps them.
    const struct
    {
        const char *procedure;
        bool wiped;
    } cases[] = {{"PBS AV CODE", true},
                 {"PBS CVC", true},
                 {"ZRQ CREATE CONTEXT", true},
                 {"NO SUCH PROCEDURE", true},
                 {"QXKT OPEN PROBE", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.procedure);
        Session s = connect();
        Request r;
        r.name = QString::fromLatin1(c.procedure);
        // Built at run time like a decoded parameter, and kept in a second copy as the
        // decoder's and the worker's copies are.
        const QString code = scramble(QStringLiteral("DEMO1;DEMO1!"), 4, 11);
        QString value = code;
        // detach() gives the parameter a buffer of its own. If it still shared one with the
        // original text, the wipe would overwrite what the checks compare with.
        value.detach();
        QString entry = code;
        entry.detach();
        r.params.append({ParamKind::Literal, value, {}});
        r.params.append({ParamKind::List, {}, {{QStringLiteral("1"), entry}}});
        value.clear();
        entry.clear();
        // This copy shares the request's buffer. It reads as null characters afterwards only if
        // the wipe wrote into that buffer; clearing the request's own string would leave the code
        // in memory here.
        const QString copy = r.params.at(0).value;
        CallEnv env {s, r, store.get(), config};
        callProcedure(registry.find(r.name), env);
        EXPECT_EQ(copy == code, !c.wiped);
        EXPECT_EQ(copy.count(QChar(u'\0')) == copy.size(), c.wiped);
        EXPECT_EQ(r.params.at(1).entries.at(0).second.count(QChar(u'\0')) == code.size(), c.wiped);
    }
    // Text without an allocation of its own (a literal) is left alone, not written to.
    wipeShared(QStringLiteral("LITERAL"));
    wipeShared(QByteArrayLiteral("LITERAL"));
}

// The texts a clinician reads: the last sign-on as a local date and time, and a refused
// option as a sentence that says whom to ask.
TEST_F(SignOnTest, TextsTheClinicianReadsArePlainSentences)
{
    signedOn(QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    Session again = connect();
    const QStringList r = avCode(again, QStringLiteral("DEMO1"), QStringLiteral("DEMO1!"));
    const QString said = r.mid(6).join(u' ');
    EXPECT_TRUE(said.contains(u"You last signed on ")) << said.toStdString();
    EXPECT_TRUE(said.contains(u" at ")) << said.toStdString();
    // Four digits, two, two and a "T" would mean that the time went out in its ISO form and not as
    // text for a reader.
    EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT"))))
        << said.toStdString();

    Session clerk = signedOn(QStringLiteral("CLERK1"), QStringLiteral("CLERK1!"));
    const QString refused = context(clerk, QString::fromLatin1(kClinicContext));
    EXPECT_TRUE(refused.contains(u"Ask the clinic's Tessel administrator"))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(u"^PBTER")) << refused.toStdString();
}
