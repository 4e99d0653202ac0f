// The record load of start-up shown on the pages it fills: the shell builds one with its
// pages and hands its steps to the start-up sequence. It is the only place that knows which
// page shows which part of the record; the pages only publish what they show.
#pragma once

#include "app/record/recorddisplay.h"
#include "app/record/recordload.h"
#include "app/shell/startup.h"

#include <QString>
#include <QStringList>

#include <functional>

class TfraDemographics;
class TfraEnterInfo;
class TfraExit;
class TfraFlowsheet;
class TfraHeader;
class TfraPreferences;

namespace cvn {

class VisitSession;

class RecordPresenter
{
public:
    struct Pages
    {
        TfraHeader &header;
        TfraDemographics &demographics;
        TfraPreferences &preferences;
        TfraFlowsheet &flowsheet;
        TfraEnterInfo &enterInfo;
        TfraExit &exit;
        // An unfinished visit shows the Enter Information page.
        std::function<void()> showEnterInformation;
    };

    RecordPresenter(VisitSession &session, Pages pages);

    // Sets the record-load steps of the start-up hooks.
    void install(StartupHooks &hooks);

private:
    void loadHead();
    void applyAnticoagData(RunValues &values, const QStringList &lines);
    void loadKnownPatientRecord(RunValues &values);
    void presentNewPatient(RunValues &values);
    void loadTail(RunValues &values);

    VisitSession &m_session;
    Pages m_pages;
    RecordLoad m_load;
    QString m_recentInrs = QStringLiteral("^");
    ContactDisplay m_contact;
};

} // namespace cvn
