// The program's main window started against the suite's tessel-server on a temporary demo
// database, signed on silently as the demo clinician, for one demo patient.
#pragma once

#include "app/shell/fCorvane.h"
#include "app/shell/serverlink.h"
#include "app/shell/startupservices.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "tessel_process.h"
#include "widget_steps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace cvn::test {

class CorvaneTesselSuite : public TesselServerSuite
{
protected:
    void SetUp() override
    {
        ASSERT_GT(server->port(), 0);
        cvn::setRegistryLocation(settings.path());
    }
    void TearDown() override
    {
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    // Builds (and so starts) the window for patient ("D=…").
    std::unique_ptr<TfrmCorvane> start(const char *patient)
    {
        cvn::setSilentSignonCodes(QStringLiteral("DEMO1;DEMO1!"));
        return std::make_unique<TfrmCorvane>(cvn::makeServices(
            {QStringLiteral("corvane"), QStringLiteral("S=127.0.0.1"),
             QStringLiteral("P=") + server->portText(), QString::fromLatin1(patient)}));
    }

    // Starts the window for patient and shows it active, as the user sees it.
    std::unique_ptr<TfrmCorvane> shown(const char *patient)
    {
        std::unique_ptr<TfrmCorvane> form = start(patient);
        EXPECT_FALSE(form->startupEnded());
        show(*form);
        return form;
    }

    QTemporaryDir settings;
};

} // namespace cvn::test
