// The main window against a real tessel-server on a temporary demo database: start-up to the
// shown window, the chart lock as another user sees it, and the unlock at close.
#include "app/fCorvane.h"
#include "app/fraHeader.h"
#include "app/serverlink.h"
#include "app/startupservices.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"
#include "msgbox_responder.h"
#include "testpaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class CorvaneTessel : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        const QString database = dir->filePath(s("clinic.db"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Cheap code hashing: the demo database lives for this test only.
        env.insert(s("TESSEL_SERVER_HASH_COST"), s("min"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(s(CORVANE_TESSEL_SERVER_EXE),
                   {s("init"), s("--database"), database, s("--demo")});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();

        server = std::make_unique<QProcess>();
        server->setProcessEnvironment(env);
        server->start(s(CORVANE_TESSEL_SERVER_EXE),
                      {s("serve"), s("--database"), database, s("--port"), s("0")});
        ASSERT_TRUE(server->waitForStarted(10000));
        QByteArray line;
        while (!line.contains('\n') && server->waitForReadyRead(10000))
            line += server->readAllStandardOutput();
        const auto m = QRegularExpression(s("port (\\d+)")).match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        port = m.captured(1);
    }
    static void TearDownTestSuite()
    {
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000))
                server->kill();
            server->waitForFinished(5000);
        }
        server.reset();
        dir.reset();
    }
    void SetUp() override
    {
        ASSERT_FALSE(port.isEmpty());
        cvn::setRegistryLocation(settings.path());
    }
    void TearDown() override
    {
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    std::unique_ptr<TfrmCorvane> start(const char *patient)
    {
        cvn::SetSilentSignonCodes(s("DEMO1;DEMO1!"));
        CorvaneServices services =
            cvn::MakeServices({s("corvane"), s("S=127.0.0.1"), s("P=") + port, s(patient)});
        return std::make_unique<TfrmCorvane>(std::move(services));
    }

    // The locked charts as another user (the demo nurse) sees them, through corvane-rpc.
    static QString lockedCharts() { return rpcAsNurse({s("QXKT1 GETPT")}); }

    // Known patients need the chart-lock check of the record load on the server.
    static bool serverChecksChartLocks()
    {
        return !rpcAsNurse({s("QXKT1 ACDATA"), s("L:1001"), s("L:3261222")})
                    .contains(s("not registered"));
    }

    static QString rpcAsNurse(const QStringList &call)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(s("CORVANE_AV"), s("NURSE1;NURSE1!"));
        p.setProcessEnvironment(env);
        p.start(s(CORVANE_RPC_EXE),
                QStringList {s("--server"), s("127.0.0.1"), s("--port"), port, s("--context"),
                             s("QXKT ANTICOAGULATION CONTEXT")}
                    + call);
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

    QTemporaryDir settings;
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline std::unique_ptr<QProcess> server;
    static inline QString port;
};

TEST_F(CorvaneTessel, KnownPatientIsLockedWhileTheWindowIsOpen)
{
    ScriptedMessageBoxes boxes;
    // A server without the record's lock check reports it and start-up goes on to the lock.
    if (!serverChecksChartLocks())
        boxes.expect(s("Remote procedure not registered: QXKT1 ACDATA"));
    std::unique_ptr<TfrmCorvane> form = start("D=1001");
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->runValues().PatientName, s("HARTWELL,MARGARET"));
    EXPECT_EQ(form->runValues().ProviderName, s("DEMO,CLINICIAN"));
    EXPECT_EQ(form->runValues().FCreateProgress, cvn::ProgressComplete);
    EXPECT_FALSE(form->pnlTop->cbxSite->text().isEmpty());
    EXPECT_GT(form->pnlTop->cbxIndic->items().count(), 1);

    EXPECT_TRUE(lockedCharts().contains(s("1001^HARTWELL,MARGARET")));
    form->close();
    EXPECT_FALSE(lockedCharts().contains(s("1001^")));
}

TEST_F(CorvaneTessel, AChartHeldByAnotherUserEndsStartUpAndStaysHeld)
{
    if (!serverChecksChartLocks())
        GTEST_SKIP() << "tessel-server does not answer \"QXKT1 ACDATA\" yet";
    ASSERT_TRUE(lockedCharts().contains(s("1006^")));
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Chart for WHITFIELD,GEORGE not accessible; in use by DEMO,NURSE."));
    std::unique_ptr<TfrmCorvane> form = start("D=1006");
    EXPECT_TRUE(form->startupEnded());
    form.reset();
    EXPECT_TRUE(lockedCharts().contains(s("1006^")));
}

TEST_F(CorvaneTessel, NewPatientIsAddedWithoutALock)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = start("D=1003");
    ASSERT_FALSE(form->startupEnded());
    EXPECT_TRUE(form->runValues().IsNewPatient);
    EXPECT_FALSE(lockedCharts().contains(s("1003^")));
    form->close();
}

} // namespace
