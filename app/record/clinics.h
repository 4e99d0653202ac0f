// The clinic box (cbxSite): loading a clinic's parameters, choosing a clinic and the
// check that a clinic is shown.
#pragma once

#include "app/record/siteparams.h"
#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// The text cbxSite shows for a clinic item: its name (piece 1).
QString clinicDisplayText(const QString &item);
// The item whose name (piece 1) is exactly clinicName, or -1: cbxSite then shows nothing.
int findClinicByName(const QStringList &items, const QString &clinicName);
// The ClinicLocation of a clinic item (piece 2).
QString clinicLocationOf(const QString &item);

// "Must have a Clinic selected to proceed." (leaving cbxSite or changing the main tab
// while cbxSite shows no clinic).
AppMessage clinicRequiredMessage();

// The parameter record and the indications of the clinic in values.ClinicLocation.
struct SiteLoad
{
    // false: the record is missing, its message was shown and the program ends.
    bool recordPresent = false;
    SiteParameters site;
    // The new cbxIndic items; nothing when the list is broken (the box keeps its items).
    std::optional<QStringList> indications;
    // What to tell the user: the missing record or the broken indication list.
    std::optional<AppMessage> message;
};
SiteLoad loadSiteParameters(const ProcedureCall &call, const RunValues &values);

// Choosing the clinic item in cbxSite (the window ignores the change while it loads).
struct ClinicChange
{
    bool chosen = false; // false: no item, nothing happened
    bool endProgram = false; // the clinic has no parameter record
    SiteLoad load;
    // A new patient's pill strength was (re)set: cboPS and the tablets follow it.
    bool pillStrengthUpdated = false;
};
// It changes values as it goes: a handler passes a copy and keeps it once the change went
// through, so that a failed server call leaves the run as it was.
ClinicChange changeClinic(const ProcedureCall &call, RunValues &values, const QString &clinicItem);

} // namespace cvn
