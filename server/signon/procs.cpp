/*
 * Answers the sign-on calls of a connection and keeps its Session up to date. avCode first ends
 * any earlier sign-on, then checks the code pair and leaves the session in one of three states:
 * None, MustChangeVerify when the verify code has expired, or SignedOn. From MustChangeVerify only
 * a successful changeVerifyCode leads on to SignedOn, and both routes finish in completeSignOn.
 * Failures are counted twice, per connection in the session and per user in the store. The
 * remaining handlers read or set the signed-on user's details, divisions and keys.
 */
#include "server/signon/procs.h"

#include "server/core/procedures.h"
#include "server/core/scramble.h"
#include "server/core/store.h"
#include "server/patient/clinicstore.h"
#include "server/signon/coderules.h"
#include "server/signon/secrets.h"

#include <QLocale>

namespace cvn::srv {

namespace {

// Builds the reply by position: user number, refused, must change, message, a fixed "0", the count
// of notes, then the notes. The count has to stay directly before the notes.
QStringList avLines(const QString &duz, bool refused, bool mustChange, const QString &message,
                    const QStringList &notes = {})
{
    QStringList lines {duz,
                       refused ? QStringLiteral("1") : QStringLiteral("0"),
                       mustChange ? QStringLiteral("1") : QStringLiteral("0"),
                       message,
                       QStringLiteral("0"),
                       QString::number(notes.size())};
    return lines + notes;
}

const QString kInvalidCodes = QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair.");

// The clinician reads the last sign-on as a local date and time in the place's own form
// ("Tuesday, December 22, 2026 at 4:23 AM"), not as a UTC time stamp.
QString lastSignOnText(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    const QLocale locale = QLocale::system();
    return locale.toString(local.date(), QLocale::LongFormat) + u" at "
        + locale.toString(local.time(), QLocale::ShortFormat);
}

// Makes the session the user's: division, time-out, and the last sign-on noted.
QStringList completeSignOn(CallEnv &env, const UserRecord &user)
{
    // The session is filled in before recordSignOn, because sessionActor(s) is taken from it. The
    // user record was read earlier and is a copy, so its lastSignOn is still the previous sign-on
    // when the note is written.
    Session &s = env.session;
    s.state = Session::SignOn::SignedOn;
    s.duz = user.duz;
    s.userName = user.name;
    s.userTimeoutSeconds = user.timeoutSeconds;
    s.failedSignOns = 0;
    // The division is chosen only when it is the user's default or the only one. With two
    // divisions and no default it stays 0 with an empty number, until divisionSet picks one.
    s.divisionId = 0;
    s.divisionNumber.clear();
    const QList<DivisionRecord> divisions = env.store->divisions(user.duz);
    for (const DivisionRecord &d : divisions) {
        if (d.isDefault || divisions.size() == 1) {
            s.divisionId = d.id;
            s.divisionNumber = d.number;
        }
    }
    env.store->recordSignOn(sessionActor(s), user.duz, env.config.clock());
    if (user.lastSignOn.isValid())
        return {u"You last signed on " + lastSignOnText(user.lastSignOn) + u'.'};
    return {QStringLiteral("This is your first sign-on.")};
}

// Can be called before sign-on. The fallback of 3 for session_attempts is repeated in avCode; the
// two must agree, or the limit announced here is not the one applied.
Outcome signonSetup(CallEnv &env)
{
    Store &st = *env.store;
    return Outcome::result({
        st.setting(QStringLiteral("server_name")),
        st.setting(QStringLiteral("volume")),
        st.setting(QStringLiteral("uci")),
        env.session.peer,
        QString::number(st.intSetting(QStringLiteral("session_attempts"), 3)),
        env.session.signedOn() ? QStringLiteral("1") : QStringLiteral("0"),
        st.setting(QStringLiteral("domain")),
        st.setting(QStringLiteral("production"), QStringLiteral("0")),
    });
}

Outcome introMessage(CallEnv &env)
{
    // An empty setting still gives one empty line, since split keeps empty parts.
    return Outcome::result(env.store->setting(QStringLiteral("intro")).split(u'\n'));
}

// Ends the session of the user signed on so far on this connection: the next user must
// inherit neither its context nor its chart locks.
void endPreviousSignOn(CallEnv &env)
{
    Session &s = env.session;
    // A user held in MustChangeVerify also has a duz and passes this test. The locks are released
    // while the session still names its user; after the fields below are cleared, the actor would
    // no longer be that user.
    if (s.duz > 0) {
        ClinicStore clinics(*env.store);
        clinics.releaseSessionLocks(sessionActor(s), sessionKey(s),
                                    QStringLiteral("the user's session ended by a new sign-on"));
    }
    // failedSignOns is left alone on purpose of the limit: avCode calls this first and then tests
    // the counter, so clearing it here would mean the limit is never reached.
    s.state = Session::SignOn::None;
    s.duz = 0;
    s.userName.clear();
    s.context.clear();
    s.divisionId = 0;
    s.divisionNumber.clear();
    s.liveHold.reset();
    // Goes up with every avCode call, also one that is then refused.
    ++s.signOnNumber;
}

// This limit and the lock-out time are read from the settings at each use, so a changed setting
// applies from the next attempt on. Both are passed alike to reserving an attempt and to recording
// a failed one.
int lockoutAttempts(Store &st)
{
    return st.intSetting(QStringLiteral("lockout_attempts"), 5);
}

// The fallback of 1200 seconds is 20 minutes.
int lockoutSeconds(Store &st)
{
    return st.intSetting(QStringLiteral("lockout_seconds"), 1200);
}

// Every refused code pair gets the same answer, whether the access code is unknown, the
// verify code wrong or the user locked out, and each path costs the same two Argon2id runs
// (the lookup and one check): neither the text nor the time tells which codes are real.
Outcome invalidCodes(Session &s)
{
    // Only the connection's counter is raised here; what is held against the user is written by
    // the store calls in avCode.
    ++s.failedSignOns;
    return Outcome::result(avLines(QStringLiteral("0"), false, false, kInvalidCodes));
}

// The order of steps matters: the old session ends, the connection limit is tested, the access
// code is looked up, the attempt is reserved, the verify code is checked, the attempt is accepted,
// and only then are the disabled and expired marks looked at.
Outcome avCode(CallEnv &env)
{
    Session &s = env.session;
    Store &st = *env.store;
    endPreviousSignOn(env);
    // A limit of 0 or less turns this test off. With 3, the fourth call after three refused pairs
    // is turned away before any code is read, with the refused mark set to 1.
    const int sessionLimit = st.intSetting(QStringLiteral("session_attempts"), 3);
    if (sessionLimit > 0 && s.failedSignOns >= sessionLimit)
        return Outcome::result(avLines(QStringLiteral("0"), true, false,
                                       QStringLiteral("Too many invalid sign-on attempts on this "
                                                      "connection.")));
    QString plain;
    const bool readable = unscramble(env.param(0), plain);
    // Splits at the first ";": "AB;CD" gives access "AB" and verify "CD". Without one the whole
    // text is the access code and the verify code is empty.
    const qsizetype semi = plain.indexOf(u';');
    QString access = semi < 0 ? plain : plain.left(semi);
    QString verify = semi < 0 ? QString() : plain.mid(semi + 1);
    wipe(plain);

    // The lookup runs for every attempt, also for an empty or unreadable access code.
    const QByteArray lookup = lookupHash(access, env.config.lookupKey);
    wipe(access);
    std::optional<UserRecord> user;
    // When the text was unreadable or the lookup hash is empty, user stays unset and the call
    // takes the same path as an unknown access code.
    if (readable && !lookup.isEmpty())
        user = st.userByAccessLookup(lookup);
    const QDateTime now = env.config.clock();
    if (!user) {
        // The result is not used. The run stands in for the check a known user's verify code would
        // get, so leaving it out would make unknown access codes answer sooner.
        verifyCode(verify, env.config.dummyHash);
        wipe(verify);
        st.record(sessionActor(s), QStringLiteral("sign-on failed, unknown access code"));
        return invalidCodes(s);
    }
    // The attempt is counted before the slow check: parallel attempts cannot all pass a
    // lock-out test made before any of them was counted.
    if (!st.reserveSignOnAttempt(sessionActor(s), user->duz, lockoutAttempts(st),
                                 lockoutSeconds(st), now)) {
        // While the attempt cannot be reserved, even the right verify code gets the answer for a
        // wrong pair; it is not compared with the user's own hash.
        verifyCode(verify, env.config.dummyHash);
        wipe(verify);
        return invalidCodes(s);
    }
    const bool good = verifyCode(verify, user->verifyHash);
    wipe(verify);
    if (!good) {
        st.recordFailedSignOn(sessionActor(s), user->duz, lockoutAttempts(st), lockoutSeconds(st),
                              now);
        return invalidCodes(s);
    }
    // Right codes do not end a lock-out that attempts of the same burst brought about.
    if (!st.acceptSignOnAttempt(sessionActor(s), user->duz, now))
        return invalidCodes(s);
    // Tested only after both codes proved right, so the message that an account is disabled goes
    // only to someone who knows them. The session stays at None with duz 0.
    if (user->disabled)
        return Outcome::result(avLines(QStringLiteral("0"), true, false,
                                       QStringLiteral("This user account is disabled.")));
    // The session is given the user's duz so that changeVerifyCode can find the record, but the
    // reply carries "0" and the must-change mark. Division, time-out and last sign-on wait for
    // completeSignOn.
    if (user->verifyExpired) {
        s.state = Session::SignOn::MustChangeVerify;
        s.duz = user->duz;
        s.userName = user->name;
        s.failedSignOns = 0;
        st.record(sessionActor(s), QStringLiteral("sign-on held, verify code expired"),
                  QString::number(user->duz));
        return Outcome::result(avLines(QStringLiteral("0"), false, true,
                                       QStringLiteral("VERIFY CODE must be changed before "
                                                      "continued use.")));
    }
    const QStringList notes = completeSignOn(env, *user);
    return Outcome::result(avLines(QString::number(user->duz), false, false, {}, notes));
}

// Serves a signed-on user as well as one held for an expired code. The reply is "0" for a change
// made, or "1" with the reason; Outcome::fail is used only when hashing fails.
Outcome changeVerifyCode(CallEnv &env)
{
    Session &s = env.session;
    Store &st = *env.store;
    const auto notChanged = [](const QString &reason) {
        return Outcome::result({QStringLiteral("1"), reason});
    };
    // The procedure is registered as open, since a session in MustChangeVerify is not yet signed
    // on. This test is therefore what turns away a connection without a user.
    if (s.state == Session::SignOn::None)
        return notChanged(QStringLiteral("You are not signed on."));
    const std::optional<UserRecord> user = st.userByDuz(s.duz);
    if (!user)
        return notChanged(QStringLiteral("You are not signed on."));

    // One request can read as several triples. Later code takes indexes 0, 1 and 2 of each without
    // checking, so each candidate must have three parts.
    QList<QStringList> candidates = unscrambleCaretTriples(env.param(0));
    if (candidates.isEmpty())
        return notChanged(QStringLiteral("The change request could not be read."));
    const auto wipeAll = [](QList<QStringList> &lists) {
        for (QStringList &c : lists)
            for (QString &part : c)
                wipe(part);
    };
    const QDateTime now = env.config.clock();
    // A check of the current code is a sign-on attempt: counted first, as in "PBS AV CODE".
    if (!st.reserveSignOnAttempt(sessionActor(s), user->duz, lockoutAttempts(st),
                                 lockoutSeconds(st), now)) {
        wipeAll(candidates);
        ++s.failedSignOns;
        return notChanged(QStringLiteral("The current verify code is not correct."));
    }
    // Only the splits that read as old^new^confirmation are tried, and only a few.
    QStringList chosen;
    // Stops at the first triple whose old code matches. Each try costs a slow hash check, at most
    // four per request, and all of them count as the one attempt reserved above.
    for (qsizetype i = 0; i < candidates.size() && i < 4 && chosen.isEmpty(); ++i) {
        if (verifyCode(candidates.at(i).at(0), user->verifyHash))
            chosen = candidates.at(i);
    }
    wipeAll(candidates);
    // acceptSignOnAttempt is called only when a triple matched. If it refuses, the answer is the
    // same as for a wrong code, but only a wrong code is recorded as a failed sign-on.
    if (chosen.isEmpty() || !st.acceptSignOnAttempt(sessionActor(s), user->duz, now)) {
        if (!chosen.isEmpty())
            for (QString &part : chosen)
                wipe(part);
        else
            st.recordFailedSignOn(sessionActor(s), user->duz, lockoutAttempts(st),
                                  lockoutSeconds(st), now);
        ++s.failedSignOns;
        return notChanged(QStringLiteral("The current verify code is not correct."));
    }
    // The new code is compared and hashed in upper case, so a change of case alone is no new code:
    // "Abcd123!" and "ABCD123!" are the same here.
    QString next = chosen.at(1).toUpper();
    const QString confirm = chosen.at(2).toUpper();
    const QString old = chosen.at(0).toUpper();
    QString reason;
    if (next != confirm)
        reason = QStringLiteral("The new code and its confirmation do not match.");
    else if (next == old)
        reason = QStringLiteral("The new code is the same as the current one.");
    else
        reason = verifyCodeProblem(next);
    // Only the hash of the access code is at hand, so the new code is checked against that. As a
    // slow check it runs last, once the cheaper rules have passed.
    if (reason.isEmpty() && verifyCode(next, user->accessHash))
        reason = QStringLiteral("The verify code must differ from the access code.");
    for (QString &part : chosen)
        wipe(part);
    if (!reason.isEmpty()) {
        wipe(next);
        return notChanged(reason);
    }
    const QByteArray hash = hashCode(next, env.config.hashCost);
    wipe(next);
    // An empty hash means hashing failed. Returning before setVerifyCode keeps the user's present
    // code in force.
    if (hash.isEmpty())
        return Outcome::fail(QStringLiteral("The server could not hash the new code."));
    st.setVerifyCode(sessionActor(s), user->duz, hash, false);
    // A held user becomes signed on here, without sending the codes again; the last sign-on note
    // is dropped, as the reply has no place for it. A user already signed on keeps the session and
    // its chosen division.
    if (s.state == Session::SignOn::MustChangeVerify)
        completeSignOn(env, *user);
    return Outcome::result({QStringLiteral("0")});
}

Outcome userInfo(CallEnv &env)
{
    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    if (!user)
        return Outcome::fail(QStringLiteral("The signed-on user no longer exists."));
    // Stays empty when the session has no division yet, or when its division is no longer among
    // the user's.
    QString division;
    for (const DivisionRecord &d : env.store->divisions(user->duz)) {
        if (d.id == env.session.divisionId)
            division = QString::number(d.id) + u'^' + d.name + u'^' + d.number;
    }
    return Outcome::result({QString::number(user->duz), user->name, user->standardName, division,
                            user->title, user->service, user->language,
                            QString::number(user->timeoutSeconds), QString()});
}

Outcome divisionGet(CallEnv &env)
{
    const QList<DivisionRecord> divisions = env.store->divisions(env.session.duz);
    // One division needs no choice: the user works there.
    if (divisions.size() < 2)
        return Outcome::result({QStringLiteral("0")});
    // The count comes first, then one line per division as id^name^number^default, where the last
    // part is "1" or "0".
    QStringList lines {QString::number(divisions.size())};
    for (const DivisionRecord &d : divisions)
        lines.append(QString::number(d.id) + u'^' + d.name + u'^' + d.number + u'^'
                     + (d.isDefault ? u"1" : u"0"));
    return Outcome::result(lines);
}

// Matches the division's number, not its id, and only among the user's own divisions. An unknown
// number answers "0" and leaves the session's division as it was.
Outcome divisionSet(CallEnv &env)
{
    const QString wanted = env.param(0).trimmed();
    for (const DivisionRecord &d : env.store->divisions(env.session.duz)) {
        if (d.number == wanted) {
            env.session.divisionId = d.id;
            env.session.divisionNumber = d.number;
            return Outcome::result({QStringLiteral("1")});
        }
    }
    return Outcome::result({QStringLiteral("0")});
}

// Always asks about the session's own user; the caller names only the key.
Outcome hasKey(CallEnv &env)
{
    const bool holds = env.store->hasKey(env.session.duz, env.param(0).trimmed());
    return Outcome::result({holds ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace

// Calls needed before a sign-on is complete are Access::Open and must check the session themselves
// if they depend on it. The two that run the slow code checks are wrapped in hashing(). The two
// lambdas pass false as the last value, as they never touch the store.
void registerSignonProcedures(ProcedureRegistry &registry)
{
    // name, handler, access, secret parameters, uses the store
    registry.add({QStringLiteral("PBS SIGNON SETUP"), signonSetup, Access::Open, true});
    registry.add({QStringLiteral("PBS INTRO MSG"), introMessage, Access::Open, true});
    registry.add(hashing({QStringLiteral("PBS AV CODE"), avCode, Access::Open, true}));
    registry.add({QStringLiteral("PBS ESSO VALIDATE"),
                  [](CallEnv &) {
                      return Outcome::result(
                          avLines(QStringLiteral("0"), false, false,
                                  QStringLiteral("Single sign-on tokens are not accepted by "
                                                 "this server.")));
                  },
                  Access::Open, true, false});
    registry.add(hashing({QStringLiteral("PBS CVC"), changeVerifyCode, Access::Open, true}));
    registry.add({QStringLiteral("PBS AV HELP"),
                  [](CallEnv &) { return Outcome::result({verifyCodeRules()}); }, Access::Open,
                  true, false});
    registry.add({QStringLiteral("PBS GET USER INFO"), userInfo, Access::SignedOn, true});
    registry.add({QStringLiteral("PBS DIVISION GET"), divisionGet, Access::SignedOn, true});
    registry.add({QStringLiteral("PBS DIVISION SET"), divisionSet, Access::SignedOn, true});
    registry.add({QStringLiteral("QXWU HASKEY"), hasKey, Access::SignedOn, false});
}

} // namespace cvn::srv
