// What the real tessel-server promises about its secrets and its lock-out: its files are
// private and a database open to others is not served, the lookup key stays out of the
// database, a burst of parallel sign-ons gets no more code checks than the limit, a
// locked user is told and kept waiting exactly like an unknown code, and a live chart lock
// is released only once its holder's connection is gone.
#include "raw_client.h"
#include "server/core/database.h"
#include "server/core/scramble.h"
#include "sign_on.h"
#include "tessel_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace rawclient;

namespace {

QByteArray scrambled(const QByteArray &plain)
{
    return cvn::srv::scramble(QString::fromLatin1(plain), 3, 18).toLatin1();
}

QList<QByteArray> resultLines(const Reply &r)
{
    return r.lines();
}

int modeOf(const QString &path)
{
    struct stat st
    { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

class SecurityProcess : public ::testing::Test
{
protected:
    // Runs a command to its end: exit status, with standard error in err.
    int run(const QStringList &args, QByteArray *err = nullptr, const QByteArray &input = {})
    {
        const cvn::test::ToolRun r = server.runTool(args, input);
        if (err)
            *err = r.err;
        return r.status;
    }

    void open(Client &c)
    {
        ASSERT_TRUE(c.open(server.port()));
        ASSERT_TRUE(c.connectMessage());
    }

    Reply avCode(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        return c.call("PBS AV CODE", literal(scrambled(access + ';' + verify)));
    }

    void signOn(Client &c, const QByteArray &access, const QByteArray &verify)
    {
        rawclient::signOn(c, server.port(), scrambled(access + ';' + verify),
                          scrambled(kClinicContext));
    }

    QStringList auditTrail()
    {
        return QString::fromUtf8(
                   server.runTool({QStringLiteral("audit"), QStringLiteral("--database"), dbPath})
                       .out)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    cvn::test::TesselServerProcess server;
    const QString dbPath = server.databasePath();
    const QString keyPath = dbPath + u".key";
};

} // namespace

TEST_F(SecurityProcess, FilesArePrivateAndADatabaseOpenToOthersIsNotServed)
{
    server.init();
    EXPECT_EQ(modeOf(dbPath), 0600);
    EXPECT_EQ(modeOf(keyPath), 0600);
    QByteArray key;
    {
        QFile f(keyPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        key = QByteArray::fromHex(f.readAll().trimmed());
        ASSERT_EQ(key.size(), 32);
    }
    server.start();
    {
        Client c;
        signOn(c, "DEMO1", "DEMO1!"); // a write: the -wal file is in use
        EXPECT_EQ(modeOf(dbPath + u"-wal"), 0600);
        EXPECT_EQ(modeOf(dbPath + u"-shm"), 0600);
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(dbPath + suffix);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(key)) << suffix.toStdString();
            EXPECT_FALSE(bytes.contains(key.toHex())) << suffix.toStdString();
        }
    }
    server.stop();

    const QStringList serve {QStringLiteral("serve"), QStringLiteral("--database"), dbPath,
                             QStringLiteral("--port"), QStringLiteral("0")};
    const struct
    {
        const char *file;
        int mode;
        const char *message;
    } open[] = {
        {"", 0644, "clinic.db is readable by other users (mode 0644)"},
        {"", 0640, "readable by other users (mode 0640)"},
        {"", 0602, "open to other users (mode 0602)"},
        {".key", 0604, "clinic.db.key is readable by other users (mode 0604)"},
    };
    for (const auto &c : open) {
        SCOPED_TRACE(c.message);
        const QString file = dbPath + QString::fromLatin1(c.file);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(c.mode)), 0);
        QByteArray err;
        EXPECT_EQ(run(serve, &err), 1);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(err.contains("chmod 600")) << err.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    }

    // Without its key file the database is not served (and nothing is guessed instead).
    ASSERT_TRUE(QFile::rename(keyPath, keyPath + u".away"));
    QByteArray err;
    EXPECT_EQ(run(serve, &err), 1);
    EXPECT_TRUE(err.contains("lookup key file of the database is missing")) << err.toStdString();
    ASSERT_TRUE(QFile::rename(keyPath + u".away", keyPath));
    server.start();
    Client c;
    signOn(c, "DEMO1", "DEMO1!");
}

TEST_F(SecurityProcess, InitReplacesAKeyFileOnlyWhenTold)
{
    server.init();
    QFile key(keyPath);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray first = key.readAll();
    key.close();
    ASSERT_TRUE(QFile::remove(dbPath)); // the key of a database that is being restored
    QByteArray err;
    const QStringList args {QStringLiteral("init"), QStringLiteral("--database"), dbPath};
    EXPECT_EQ(run(args, &err), 1);
    EXPECT_TRUE(err.contains("exists without its database")) << err.toStdString();
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), first);
    key.close();
    EXPECT_EQ(run(args + QStringList {QStringLiteral("--force")}, &err), 0) << err.toStdString();
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_NE(key.readAll(), first);
    EXPECT_EQ(modeOf(keyPath), 0600);
}

TEST_F(SecurityProcess, AKeyKeptInsideByAnEarlierServerIsMovedOutWithTheCodesMadeWithIt)
{
    server.init();
    {
        cvn::srv::Database db;
        QString error;
        ASSERT_TRUE(db.open(dbPath, false, error)) << error.toStdString();
        db.execScript("INSERT INTO meta(name, value) VALUES ('lookup_key', randomblob(32))");
    }
    ASSERT_TRUE(QFile::remove(keyPath));
    QByteArray err;
    ASSERT_EQ(
        run({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--database"), dbPath},
            &err),
        0);
    EXPECT_TRUE(err.contains("every access code must be set again")) << err.toStdString();
    EXPECT_EQ(modeOf(keyPath), 0600);
    EXPECT_TRUE(auditTrail().join(u'\n').contains(u"lookup key replaced, access codes cleared"));
    // The administrator sees whose access code must be set again.
    {
        const cvn::test::ToolRun list = server.runTool(
            {QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--database"), dbPath});
        ASSERT_EQ(list.status, 0) << list.err.toStdString();
        const QByteArray users = list.out;
        EXPECT_TRUE(users.contains("DEMO,CLINICIAN\tkeys PROVIDER")) << users.toStdString();
        EXPECT_EQ(users.count("\tno access code"), users.count('\n')) << users.toStdString();
    }
    server.start();
    {
        Client c;
        open(c);
        EXPECT_EQ(resultLines(avCode(c, "DEMO1", "DEMO1!")).value(0), "0");
    }
    ASSERT_EQ(
        run({QStringLiteral("user"), QStringLiteral("set-access"), QStringLiteral("--database"),
             dbPath, QStringLiteral("--user"), QStringLiteral("DEMO,CLINICIAN")},
            &err, "DEMO1\n"),
        0)
        << err.toStdString();
    Client c;
    signOn(c, "DEMO1", "DEMO1!");
}

TEST_F(SecurityProcess, ABurstOfParallelSignOnsGetsNoMoreChecksThanTheLimit)
{
    // The real cost, so that the checks take long enough for a burst to overlap them.
    server.setHashCost(QStringLiteral("interactive"));
    server.init();
    server.start();
    constexpr int kBurst = 15;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kBurst + 1; ++i) {
        clients.push_back(std::make_unique<Client>());
        open(*clients.back());
    }
    for (int i = 0; i < kBurst; ++i)
        clients[size_t(i)]->send(
            callBytes("PBS AV CODE", literal(scrambled("NURSE1;WRONG" + QByteArray::number(i)))));
    QThread::msleep(50);
    Client &right = *clients.back();
    right.send(callBytes("PBS AV CODE", literal(scrambled("NURSE1;NURSE1!"))));
    QList<QByteArray> first;
    for (int i = 0; i < kBurst + 1; ++i) {
        const Reply r = clients[size_t(i)]->read(30000);
        ASSERT_TRUE(r.complete) << i;
        const QList<QByteArray> lines = resultLines(r);
        if (first.isEmpty())
            first = lines;
        // Every answer alike, the right codes sent into the burst included.
        EXPECT_EQ(lines, first) << i;
        EXPECT_EQ(lines.value(0), "0") << i;
    }
    EXPECT_EQ(first.value(3), "Not a valid ACCESS CODE/VERIFY CODE pair.");

    // A locked user is told and kept waiting like an unknown access code. The burst has put
    // this address under the server's back-off, which a new server run forgets (the lock,
    // kept in the database, stays).
    clients.clear();
    server.restart();
    const auto timed = [this](const QByteArray &access, const QByteArray &verify,
                              QList<QByteArray> &lines) {
        Client c;
        open(c);
        QElapsedTimer t;
        t.start();
        lines = resultLines(avCode(c, access, verify));
        return t.elapsed();
    };
    std::vector<qint64> locked;
    std::vector<qint64> unknown;
    for (int i = 0; i < 3; ++i) {
        QList<QByteArray> a;
        QList<QByteArray> b;
        locked.push_back(timed("NURSE1", "NURSE1!", a));
        unknown.push_back(timed("NOBODY1", "NOBODY1!", b));
        EXPECT_EQ(a, first);
        EXPECT_EQ(b, first);
    }
    std::sort(locked.begin(), locked.end());
    std::sort(unknown.begin(), unknown.end());
    EXPECT_GT(locked[1] * 2, unknown[1])
        << locked[1] << " ms locked, " << unknown[1] << " ms unknown";
    EXPECT_LT(locked[1], unknown[1] * 2)
        << locked[1] << " ms locked, " << unknown[1] << " ms unknown";
    server.stop();

    // No more codes were checked than the limit of five.
    const QStringList audit = auditTrail();
    const auto count = [&audit](const QString &action) {
        return std::count_if(audit.cbegin(), audit.cend(), [&action](const QString &line) {
            return line.section(u'^', 2, 2) == action;
        });
    };
    EXPECT_EQ(count(QStringLiteral("sign-on failed"))
                  + count(QStringLiteral("sign-on failed, "
                                         "user locked")),
              5);
    EXPECT_EQ(count(QStringLiteral("signed on")), 0);
}

TEST_F(SecurityProcess, ALiveLockIsReleasedOnlyOnceItsHoldersConnectionIsGone)
{
    server.init();
    server.start();
    auto pharmacist = std::make_unique<Client>();
    signOn(*pharmacist, "PHARM1", "PHARM1!");
    ASSERT_EQ(pharmacist->call("QXKT1 LOCK", literal("1002^0")).data, "1");
    Client nurse;
    signOn(nurse, "NURSE1", "NURSE1!");
    EXPECT_EQ(nurse.call("QXKT1 UNLOCK", literal("1002")).data, "0^in use by DEMO,PHARMACIST");
    pharmacist->socket().abort(); // gone without unlocking
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    while ((answer = nurse.call("QXKT1 UNLOCK", literal("1002")).data) != "1" && t.elapsed() < 8000)
        QThread::msleep(50);
    EXPECT_EQ(answer, "1");

    // The next user on a connection does not inherit the chart its first user locked.
    Client shared;
    signOn(shared, "PHARM1", "PHARM1!");
    ASSERT_EQ(shared.call("QXKT1 LOCK", literal("1002^0")).data, "1");
    ASSERT_GT(resultLines(avCode(shared, "NURSE1", "NURSE1!")).value(0).toInt(), 0);
    EXPECT_EQ(resultLines(nurse.call("QXKT1 GETPT")),
              QList<QByteArray> {"1006^WHITFIELD,GEORGE^7713"});
}

TEST_F(SecurityProcess, ALostKeyIsReplacedOnlyOnRequestAndClearsTheAccessCodes)
{
    server.init();
    const QStringList keyNew {QStringLiteral("key"), QStringLiteral("new"),
                              QStringLiteral("--database"), dbPath};
    QByteArray err;
    EXPECT_EQ(run(keyNew, &err), 1); // the key is there: nothing is replaced
    EXPECT_TRUE(err.contains("exists")) << err.toStdString();
    ASSERT_TRUE(QFile::remove(keyPath));
    ASSERT_EQ(run(keyNew, &err), 0) << err.toStdString();
    EXPECT_EQ(modeOf(keyPath), 0600);
    server.start();
    Client c;
    open(c);
    EXPECT_EQ(resultLines(avCode(c, "DEMO1", "DEMO1!")).value(0), "0");
}
