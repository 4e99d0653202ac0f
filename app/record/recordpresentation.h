// What the frames show of the loaded record, worked out without a widget: the preferences
// page and the header's flags from the anticoagulation record, the dosing grid from the
// newest entry, and the unfinished visit restored from the flowsheet.
#pragma once

#include "app/flowsheet/flowsheetdata.h"
#include "app/record/newestentry.h"
#include "app/record/recorddata.h"
#include "app/record/recorddisplay.h"
#include "app/shell/runvalues.h"
#include "app/visit/visitdisplay.h"

#include <optional>

namespace cvn {

PreferencesDisplay preferencesOf(const AnticoagRecord &record);
// A new patient's first special instruction: the two phone lines of the header, each without
// its trailing blanks, joined by ";  ".
QString newPatientPhoneLine(const ContactDisplay &contact);
HeaderFlags headerFlagsOf(const AnticoagRecord &record, const RunValues &values);

// The dosing of the newest entry: its daily milligrams with their tablets at the strength
// (TabletsFromMg), or one tablet a day (MgFromTablets).
DosingDisplay dosingOf(const NewestEntryDosing &dosing);

// The unfinished visit ("TEMPSAVE"): the comments of the entry with the highest entry number
// (its last line emptied), its patient notice, and the outside INR of the newest entry when
// it was drawn outside the clinic. Nothing when no visit is to be restored.
std::optional<EntryInProgress> entryInProgressOf(const FlowsheetData &flowsheet,
                                                 const RunValues &values);

} // namespace cvn
