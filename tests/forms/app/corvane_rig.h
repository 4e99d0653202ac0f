// The main window started against the scripted server: the patient DOE,JOHN (123) of the
// clinic "12;ANTICOAG CLINIC", signed on silently as the demo user (63).
#pragma once

#include "app/shell/fCorvane.h"
#include "app/shell/serverlink.h"
#include "app/shell/startupservices.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "msgbox_responder.h"
#include "scripted_server.h"
#include "widget_steps.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace corvane_test {

using cvn::test::child;
using cvn::test::waitUntil;

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline QStringList siteRecord(const char *clinicName = "ANTICOAG CLINIC")
{
    return {s(clinicName) + s("^^^INTAKE^INTERIM^DISCHARGE^^^^^^1^1"),
            s("DR WHO^MD^CLINIC^555|556^HEADING^5"), s("1|2|3^44|55"), s("^")};
}

inline QStringList anticoagData(const QString &lockPiece = s("0|"))
{
    return {s("^memo"), s("^"), s("^"), QString(18, u'^') + lockPiece, s("^"), s("0^")};
}

// The three ways a server call fails under a handler, and what the user is told: a server
// error (the call layer's box), a time-out on a live connection, a lost connection (which
// ends the run). The time-out needs the short limit of CorvaneRig::showWithShortLimit.
struct CallFailure
{
    const char *name;
    ScriptedServer::Reply (*reply)(const QStringList &lines);
    const char *caption;
    const char *text;
    bool ends;
};
inline const CallFailure kCallFailures[] = {
    {"server error",
     [](const QStringList &) { return ScriptedServer::Reply::error(s("M  ERROR=+1^QXKT")); },
     "Server Error", "An error occurred on the server.", false},
    {"time-out",
     [](const QStringList &lines) { return ScriptedServer::Reply::delayed(800, lines); }, "Error",
     "WSAETIMEDOUT", false},
    {"lost connection", [](const QStringList &) { return ScriptedServer::Reply::close(); }, "Error",
     "Error encountered.", true},
};

struct CorvaneRig
{
    QTemporaryDir registry;
    ScriptedServer server;

    CorvaneRig()
    {
        cvn::setRegistryLocation(registry.path());
        cvn::resetCallLayer();
        server.useStandardSignon();
        server.answer(
            s("QXKT PATIENT"),
            {s("123^DOE,JOHN^M^^^123456789^12/22/26^12;ANTICOAG CLINIC^45^3261222.0930")});
        server.answer(s("QXKT1 PTCHECK"), {s("0")});
        server.answer(s("QXWU HASKEY"), {s("0")});
        server.answer(s("QXKT PROVIDER"), {s("63^DEMO,USER^DU")});
        server.answer(s("QXKTSET GETCLINS"),
                      {s("HEADER"), s("ANTICOAG CLINIC^12;ANTICOAG CLINIC")});
        server.answer(s("QXKTSET GET"), siteRecord());
        server.answer(
            s("QXKTSET INDICS"),
            {s("ATRIAL FIBRILLATION^I48.91"), s("DVT^I82.40"), s("MECHANICAL VALVE^Z95.2")});
        server.answer(s("QXKT1 ACDATA"), anticoagData());
        server.answer(s("QXKT1 LOCK"), {s("1")});
        server.answer(s("QXKT1 UNLOCK"), {s("1")});
        server.answer(s("QXKT APPTMTCH"), {s("3261222.1000")});
        // The record load: a patient with no history yet.
        server.answer(s("QXKT HCT"), {s("^")});
        server.answer(s("QXKT INR"), QStringList {});
        server.answer(s("QXKT3 PTADR"), {s("1 ELM ST^^^SPRINGFIELD^IL^62701^0^")});
        server.answer(s("QXKT3 PTFONE"), {s("555-0100^")});
        server.answer(s("QXKT1 FLOWTT"), {s("0,0|^")});
        server.answer(s("QXKT1 OUTINR"), QStringList {});
        server.answer(s("QXKT1 PCGOAL"), {s("^0")});
        server.answer(s("QXKT2 SHOWRATE"), {s("^0")});
        // Filing the complications alone.
        server.answer(s("QXKT3 COMPENT"), {s("1")});
        // The cosigner and the consults: nobody needs a cosigner, no consult is pending.
        server.answer(s("DQM REQUIRES COSIGNATURE"), {s("0")});
        server.answer(s("QXWTPP GETDCOS"), QStringList {});
        server.answer(s("QXWTPP GETCOS"), QStringList {});
        server.answer(s("QXKTX CONSULT"), QStringList {});
        server.answer(s("QXKT CONCOMP"), {s("1")});
        // The visit filing: the entry, a new patient's entry in the clinic, lab orders.
        server.answer(s("QXKT1 COMPTEST"), {s("1^1")});
        server.answer(s("QXKT1 PTENTER"), {s("1")});
        server.answer(s("QXKT ORDER"), {s("1^1")});
    }
    ~CorvaneRig() { cvn::resetCallLayer(); }

    QStringList arguments(const char *patient = "D=123") const
    {
        return {s("corvane"), s("S=127.0.0.1"), s("P=") + QString::number(server.port()),
                s(patient)};
    }

    // Builds (and so starts) the window.
    std::unique_ptr<TfrmCorvane> start(CorvaneServices services)
    {
        cvn::setSilentSignonCodes(s("DEMO1;DEMO1!!"));
        return std::make_unique<TfrmCorvane>(std::move(services));
    }
    std::unique_ptr<TfrmCorvane> start(const char *patient = "D=123")
    {
        return start(servicesFor(patient));
    }
    CorvaneServices servicesFor(const char *patient = "D=123") const
    {
        CorvaneServices services = cvn::makeServices(arguments(patient));
        return services;
    }

    // Shows the window with a call limit short enough for a time-out in a test.
    static void showWithShortLimit(TfrmCorvane &form)
    {
        SharedBroker()->transport().setTimeLimitOverride(std::chrono::milliseconds(500));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The procedures the window called, without the sign-on's.
    QStringList calls() const
    {
        QStringList names;
        for (const QString &p : server.procedures()) {
            if (!p.startsWith(s("PBS ")) && !p.startsWith(s("ZRQ ")) && !p.startsWith(s("#")))
                names.append(p);
        }
        return names;
    }
    QStringList parametersOf(const QString &procedure) const
    {
        const QList<ScriptedServer::Request> requests = server.requestsOf(procedure);
        if (requests.isEmpty()) {
            ADD_FAILURE() << "not called: " << procedure.toStdString();
            return {};
        }
        QStringList values;
        for (const ScriptedServer::Param &p : requests.last().params)
            values.append(p.value);
        return values;
    }
};

} // namespace corvane_test
