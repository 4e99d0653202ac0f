// Rules of the main window's frame that need no widget: the first activation, the main
// tab change, and closing (chart unlock and a pending unsigned note).
#pragma once

#include "app/record/siteparams.h"
#include "app/shell/appmessage.h"
#include "app/shell/runvalues.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cvn {

// The reminder announced on activation: only while it is due and not yet shown
// (ReminderState 2 with its message); it is then marked shown (1), so later activations say
// nothing. A reminder cleared by the user is state 2 too, but without a message: the window
// is activated again after every message box, and a cleared reminder must not come back.
std::optional<AppMessage> takeActivationReminder(RunValues &values);

// On activation the outside-lab page is shown instead of the new-entry page when an
// outside lab location is set and is not the clinic's own facility.
bool showOutsideLabPage(const QString &outsideLabLocation);

// Changing the main tab (or leaving cbxSite) while cbxSite shows no clinic.
std::optional<AppMessage> checkClinicShown(const QString &clinicText);

// cbxSite after the parameters loaded: nothing (no ClinicName: leave it), -1 (no such
// clinic: clear the box) or the item to select. Selecting it loads nothing.
std::optional<int> clinicIndexForRecord(const QStringList &clinicItems, const SiteParameters &site);

// "You have a progress note, do you want to file it?"
AppMessage fileNoteQuestion();

class VisitSession;

// Closing the main form: releases the chart lock (not for a new patient, which never took
// one) and settles a note of this run that is still unsigned: Yes signs and files it
// through signAndFile, No deletes it on the server. Each call is guarded: a failed unlock
// does not keep the note from being settled, and nothing is sent once the connection is
// gone.
void runCloseSequence(VisitSession &session, const QString &noteDocumentId,
                      const std::function<void()> &signAndFile);

} // namespace cvn
