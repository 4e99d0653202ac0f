#include "server/signon/procs.h"

#include "server/core/procedures.h"
#include "server/core/scramble.h"
#include "server/core/store.h"
#include "server/signon/coderules.h"
#include "server/signon/secrets.h"

namespace cvn::srv {

namespace {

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

// Makes the session the user's: division, time-out, and the last sign-on noted.
QStringList completeSignOn(CallEnv &env, const UserRecord &user)
{
    Session &s = env.session;
    s.state = Session::SignOn::SignedOn;
    s.duz = user.duz;
    s.userName = user.name;
    s.userTimeoutSeconds = user.timeoutSeconds;
    s.failedSignOns = 0;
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
        return {u"You last signed on " + user.lastSignOn.toString(Qt::ISODate) + u'.'};
    return {QStringLiteral("This is your first sign-on.")};
}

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
    return Outcome::result(env.store->setting(QStringLiteral("intro")).split(u'\n'));
}

Outcome avCode(CallEnv &env)
{
    Session &s = env.session;
    Store &st = *env.store;
    // A new sign-on ends the previous one on this connection, with its context: whoever
    // signs on next must not inherit what the last user opened.
    s.state = Session::SignOn::None;
    s.duz = 0;
    s.userName.clear();
    s.context.clear();
    s.divisionId = 0;
    s.divisionNumber.clear();
    const int sessionLimit = st.intSetting(QStringLiteral("session_attempts"), 3);
    if (sessionLimit > 0 && s.failedSignOns >= sessionLimit)
        return Outcome::result(avLines(QStringLiteral("0"), true, false,
                                       QStringLiteral("Too many invalid sign-on attempts on this "
                                                      "connection.")));
    QString plain;
    const bool readable = unscramble(env.param(0), plain);
    const qsizetype semi = plain.indexOf(u';');
    QString access = semi < 0 ? plain : plain.left(semi);
    QString verify = semi < 0 ? QString() : plain.mid(semi + 1);
    wipe(plain);

    std::optional<UserRecord> user;
    if (readable && !access.isEmpty())
        user = st.userByAccessLookup(lookupHash(access, st.lookupKey()));
    const QDateTime now = env.config.clock();
    if (!user) {
        // Spend the time a known user costs (two checks), so that timing does not tell
        // known access codes from unknown ones.
        verifyCode(access, env.config.dummyHash);
        verifyCode(verify, env.config.dummyHash);
        wipe(access);
        wipe(verify);
        ++s.failedSignOns;
        st.record(sessionActor(s), QStringLiteral("sign-on failed, unknown access code"));
        return Outcome::result(avLines(QStringLiteral("0"), false, false, kInvalidCodes));
    }
    if (user->disabled) {
        wipe(access);
        wipe(verify);
        return Outcome::result(avLines(QStringLiteral("0"), true, false,
                                       QStringLiteral("This user account is disabled.")));
    }
    if (user->lockedUntil.isValid() && user->lockedUntil > now) {
        wipe(access);
        wipe(verify);
        st.record(sessionActor(s), QStringLiteral("sign-on refused, user locked"),
                  QString::number(user->duz));
        return Outcome::result(avLines(
            QStringLiteral("0"), true, false,
            QStringLiteral("This user is locked out after repeated failed sign-ons. Try again "
                           "later or ask the administrator.")));
    }
    const bool good = verifyCode(access, user->accessHash) && verifyCode(verify, user->verifyHash);
    wipe(access);
    wipe(verify);
    if (!good) {
        ++s.failedSignOns;
        const bool locked = st.recordFailedSignOn(
            sessionActor(s), user->duz, st.intSetting(QStringLiteral("lockout_attempts"), 5),
            st.intSetting(QStringLiteral("lockout_seconds"), 1200), now);
        if (locked)
            return Outcome::result(avLines(
                QStringLiteral("0"), true, false,
                QStringLiteral("Too many invalid sign-on attempts: this user is now locked out.")));
        return Outcome::result(avLines(QStringLiteral("0"), false, false, kInvalidCodes));
    }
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

Outcome changeVerifyCode(CallEnv &env)
{
    Session &s = env.session;
    Store &st = *env.store;
    const auto notChanged = [](const QString &reason) {
        return Outcome::result({QStringLiteral("1"), reason});
    };
    if (s.state == Session::SignOn::None)
        return notChanged(QStringLiteral("You are not signed on."));
    const std::optional<UserRecord> user = st.userByDuz(s.duz);
    if (!user)
        return notChanged(QStringLiteral("You are not signed on."));

    QList<QStringList> candidates = unscrambleCaretTriples(env.param(0));
    if (candidates.isEmpty())
        return notChanged(QStringLiteral("The change request could not be read."));
    // Only the splits that read as old^new^confirmation are tried, and only a few.
    QStringList chosen;
    for (qsizetype i = 0; i < candidates.size() && i < 4 && chosen.isEmpty(); ++i) {
        if (verifyCode(candidates.at(i).at(0), user->verifyHash))
            chosen = candidates.at(i);
    }
    for (QStringList &c : candidates)
        for (QString &part : c)
            wipe(part);
    if (chosen.isEmpty()) {
        ++s.failedSignOns;
        st.recordFailedSignOn(
            sessionActor(s), user->duz, st.intSetting(QStringLiteral("lockout_attempts"), 5),
            st.intSetting(QStringLiteral("lockout_seconds"), 1200), env.config.clock());
        return notChanged(QStringLiteral("The current verify code is not correct."));
    }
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
    if (hash.isEmpty())
        return Outcome::fail(QStringLiteral("The server could not hash the new code."));
    st.setVerifyCode(sessionActor(s), user->duz, hash, false);
    if (s.state == Session::SignOn::MustChangeVerify)
        completeSignOn(env, *user);
    return Outcome::result({QStringLiteral("0")});
}

Outcome userInfo(CallEnv &env)
{
    const std::optional<UserRecord> user = env.store->userByDuz(env.session.duz);
    if (!user)
        return Outcome::fail(QStringLiteral("The signed-on user no longer exists."));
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
    QStringList lines {QString::number(divisions.size())};
    for (const DivisionRecord &d : divisions)
        lines.append(QString::number(d.id) + u'^' + d.name + u'^' + d.number + u'^'
                     + (d.isDefault ? u"1" : u"0"));
    return Outcome::result(lines);
}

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

Outcome hasKey(CallEnv &env)
{
    const bool holds = env.store->hasKey(env.session.duz, env.param(0).trimmed());
    return Outcome::result({holds ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace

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
