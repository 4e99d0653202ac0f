// The rig of the server's procedure tests: a fresh demo database in a temporary folder,
// the registry with every area's procedures, a pinned clock, and sessions signed on
// through the real sign-on procedures, so that a test calls a procedure as one
// connection would.
#pragma once

#include "server/core/demodata.h"
#include "server/core/procedures.h"
#include "server/core/scramble.h"
#include "server/core/store.h"
#include "server/signon/secrets.h"
#include "testpaths.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <memory>

namespace cvn::srv::test {

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Piece n (from 1) of a caret line.
inline QString piece(const QString &line, int n)
{
    return line.section(u'^', n - 1, n - 1);
}

class ProcedureRig : public ::testing::Test
{
protected:
    enum class Start {
        // The clinic's zone is America/Chicago and the clock stands at 16:05 of today
        // there; DEMO,CLINICIAN (clinician) and DEMO,NURSE (nurse) are signed on in the
        // clinic's context.
        ClinicDay,
        // The demo database alone: no zone set, the clock at the real time (tests move
        // it), nobody signed on.
        Bare,
    };

    explicit ProcedureRig(Start start = Start::ClinicDay)
        : m_start(start)
    { }

    void SetUp() override
    {
        ASSERT_TRUE(initSecrets());
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("t.db")), true, error))
            << error.toStdString();
        store = std::make_unique<Store>(db);
        store->initialise(HashCost::Minimum);
        const QTimeZone chicago("America/Chicago");
        // Before the demo loads: its days count from the day of init in the clinic's zone.
        if (m_start == Start::ClinicDay)
            store->setSetting(admin, QStringLiteral("time_zone"),
                              QString::fromLatin1(chicago.id()));
        ASSERT_TRUE(loadDemoData(*store,
                                 QStringLiteral(CORVANE_SOURCE_DIR "/server/demo/demo-users.tsv"),
                                 HashCost::Minimum, error))
            << error.toStdString();
        registerAllProcedures(registry);
        config.hashCost = HashCost::Minimum;
        config.dummyHash = hashCode(QStringLiteral("dummy"), HashCost::Minimum);
        config.lookupKey = store->lookupKey();
        config.clock = [this] { return now; };
        if (m_start == Start::Bare) {
            now = QDateTime::currentDateTimeUtc();
            today = now.date();
            return;
        }
        today = QDateTime::currentDateTimeUtc().toTimeZone(chicago).date();
        now = QDateTime(today, QTime(16, 5), chicago).toUTC();
        clinician = signOn("DEMO1", "DEMO1!");
        nurse = signOn("NURSE1", "NURSE1!");
    }

    // A new connection that has sent its connect message; each has its own number and port.
    Session connect()
    {
        Session s;
        s.connected = true;
        s.connectionId = ++m_connections;
        s.peer = u"127.0.0.1:" + QString::number(4000 + m_connections);
        return s;
    }

    // A connection signed on with the codes, in the clinic's context unless told otherwise.
    Session signOn(const char *access, const char *verify, bool openContext = true)
    {
        Session s = connect();
        const QString codes = QString::fromLatin1(access) + u';' + QString::fromLatin1(verify);
        const Outcome av = call(s, QStringLiteral("PBS AV CODE"), {scramble(codes, 4, 11)});
        EXPECT_GT(av.lines.value(0).toLongLong(), 0)
            << access << ": " << av.lines.join(u'|').toStdString() << av.error.toStdString();
        if (openContext) {
            const Outcome o = call(s, QStringLiteral("ZRQ CREATE CONTEXT"),
                                   {scramble(QString::fromLatin1(kClinicContext), 6, 13)});
            EXPECT_EQ(o.lines, QStringList {QStringLiteral("1")}) << o.error.toStdString();
        }
        return s;
    }

    // The procedure as the dispatcher runs it for the session, literal parameters only.
    Outcome call(Session &s, const QString &name, const QStringList &literals = {})
    {
        Request r;
        r.name = name;
        for (const QString &v : literals)
            r.params.append({ParamKind::Literal, v, {}});
        CallEnv env {s, r, store.get(), config};
        return callProcedure(registry.find(name), env);
    }

    // The procedure with parameters of any kind (a list parameter: ParamKind::List with
    // its subscripts and values).
    Outcome callParams(Session &s, const QString &name, const QList<Param> &params)
    {
        Request r;
        r.name = name;
        r.params = params;
        CallEnv env {s, r, store.get(), config};
        return callProcedure(registry.find(name), env);
    }

    // The same for the clinician's session.
    Outcome call(const QString &name, const QStringList &literals = {})
    {
        return call(clinician, name, literals);
    }

    // The result lines of a call that must succeed.
    QStringList lines(Session &s, const QString &name, const QStringList &literals = {})
    {
        const Outcome o = call(s, name, literals);
        EXPECT_TRUE(o.ok) << name.toStdString() << ": " << o.error.toStdString();
        return o.lines;
    }

    qint64 duzOf(const char *name) { return store->userByName(QString::fromLatin1(name))->duz; }

    QTemporaryDir dir;
    Database db;
    std::unique_ptr<Store> store;
    ProcedureRegistry registry;
    ServerConfig config;
    const Actor admin {0, QStringLiteral("test")};
    QDate today;
    QDateTime now;
    Session clinician;
    Session nurse;

private:
    Start m_start;
    qint64 m_connections = 0;
};

} // namespace cvn::srv::test
