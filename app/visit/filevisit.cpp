/*
 * Files a visit step by step: it checks the form, then sends lab orders, encounter data, the team
 * list change, a new patient's entry, the heading and last the flowsheet entry. Each stage can
 * stop the run, and m_progress remembers what succeeded, so another press on the same object
 * resumes without sending finished orders or encounter data again. The session's run values are
 * shared state that the steps read and change, and those changes remain after a stopped run. The
 * user interface is reached through optional hooks.
 */
#include "app/visit/filevisit.h"

#include "app/record/siteparams.h"
#include "app/shell/visitsession.h"
#include "app/visit/visitrecord.h"
#include "common/clock.h"
#include "common/workstation.h"

namespace cvn {

namespace {

// These words serve as the mode tested within the run and are also sent to the server in the
// flowsheet list.
const QString kSave = QStringLiteral("SAVE");
const QString kTempSave = QStringLiteral("TEMPSAVE");

EncounterSite encounterSite(const SiteParameters &site)
{
    EncounterSite e;
    e.VisitCodePhoneSimple = site.VisitCodePhoneSimple;
    e.VisitCodePhoneComplex = site.VisitCodePhoneComplex;
    e.VisitCodeInitialOffice = site.VisitCodeInitialOffice;
    e.VisitCodeSubsequentOffice = site.VisitCodeSubsequentOffice;
    e.VisitCodeOrientationClass = site.VisitCodeOrientationClass;
    e.VisitCodeLetter = site.VisitCodeLetter;
    e.FaceToFaceLocation = site.FaceToFaceLocation;
    e.PhoneLocation = site.PhoneLocation;
    return e;
}

AppMessage warning(const QString &text, const QString &caption)
{
    return {text, caption, MB_OK | MB_ICONWARNING};
}

AppMessage question(const QString &text, const QString &caption)
{
    return {text, caption, MB_YESNO | MB_ICONQUESTION};
}

// An empty list reads "nothing", so the message still forms a sentence.
QString listed(const QStringList &items)
{
    return items.isEmpty() ? QStringLiteral("nothing") : items.join(QStringLiteral(", "));
}

} // namespace

AppMessage partlyFiledMessage(const QStringList &filed, const QStringList &notFiled)
{
    return {u"The visit was not completely filed.\r\n\r\nFiled: " + listed(filed)
                + u".\r\nNot filed: " + listed(notFiled)
                + u".\r\n\r\nPress the button again to file the rest; what was filed is not "
                  u"filed again.",
            QStringLiteral("Visit Not Filed"), MB_OK | MB_ICONWARNING};
}

FileVisit::FileVisit(VisitSession &session, FileVisitHooks hooks)
    : m_session(session)
    , m_hooks(std::move(hooks))
{ }

// The mode is set on each press, because run() and the report read it from the session's values.
FileVisitOutcome FileVisit::complete(const FileVisitForm &form)
{
    m_session.values().SaveMode = kSave;
    return run(form);
}

FileVisitOutcome FileVisit::tempSave(const FileVisitForm &form)
{
    m_session.values().SaveMode = kTempSave;
    // The caller's form stays untouched; only the copy loses its visit type, which also lifts the
    // indication and visit type checks in run().
    FileVisitForm unfinished = form;
    unfinished.visitType.ckbNone = true; // no encounter data for an unfinished entry
    FileVisitOutcome outcome = run(unfinished);
    // A temporary save that did not file must not leave its mode behind for whatever reads the
    // values next.
    if (!outcome.filed)
        m_session.values().SaveMode = kSave;
    return outcome;
}

// Shows the message only; run() ignores the result and returns its own outcome.
bool FileVisit::stopWith(const AppMessage &message)
{
    m_session.showMessage(message);
    return false;
}

// Tries the INR before the CBC and stops at the first failure. Tests already marked done are
// skipped, so a second call sends only what is left.
void FileVisit::placeOrdersUnder(const QString &providerId, const FileVisitForm &form)
{
    const RunValues &values = m_session.values();
    const SiteParameters &site = m_session.site();
    // Each row points at its flag in m_progress, so setting it through the row is what a later
    // press sees. The item names are references into the site parameters, not copies.
    const struct
    {
        bool wanted;
        bool *done;
        const char16_t *test;
        const QString &item;
    } tests[] = {
        {form.inrOrder, &m_progress.inrOrdered, u"INR", site.INROrderItem},
        {form.cbcOrder, &m_progress.cbcOrdered, u"CBC", site.CBCOrderItem},
    };
    for (const auto &t : tests) {
        if (!t.wanted || *t.done)
            continue;
        LabOrder order;
        order.patientId = values.PatientId;
        order.providerId = providerId;
        order.test = QString::fromUtf16(t.test);
        order.EncounterLocation = values.EncounterLocation;
        order.orderItem = t.item;
        order.drawDate = form.nextApp;
        order.apptTime = form.apptTime;
        const LabOrderResult result = PlaceLabOrder(m_session, order);
        if (result == LabOrderResult::Failed)
            return;
        *t.done = true;
        // A result that is neither Failed nor Placed counts as done but is not reported as filed.
        if (result == LabOrderResult::Placed)
            m_progress.placed.append(order.test);
    }
}

// Called only from points before the flowsheet entry has succeeded, which is why that entry is
// listed as not filed without a test.
void FileVisit::tellWhatWasFiled(const FileVisitForm &form)
{
    if (m_session.connectionLost())
        return; // the program ends; the error has been shown
    const RunValues &values = m_session.values();
    QStringList filed;
    QStringList notFiled;
    for (const QString &test : m_progress.placed)
        filed.append(u"the " + test + u" order");
    // A temporary save sends no orders, so it does not list them as missing.
    const bool orders =
        values.SaveMode == kSave && (form.inrOrder || (form.cbcOrder && !form.discharged));
    if (orders) {
        if (form.inrOrder && !m_progress.inrOrdered)
            notFiled.append(QStringLiteral("the INR order"));
        if (form.cbcOrder && !m_progress.cbcOrdered)
            notFiled.append(QStringLiteral("the CBC order"));
    }
    // The condition picks the list to append to; a step the visit does not need appears in
    // neither.
    if (!form.visitType.ckbNone)
        (m_progress.encounterFiled ? filed : notFiled).append(QStringLiteral("the encounter data"));
    if (values.IsNewPatient)
        (m_progress.patientEntered ? filed : notFiled)
            .append(QStringLiteral("the new patient's entry in the clinic"));
    (m_progress.headingFiled ? filed : notFiled).append(QStringLiteral("the preferences"));
    notFiled.append(values.SaveMode == kTempSave ? QStringLiteral("the temporary flowsheet entry")
                                                 : QStringLiteral("the flowsheet entry"));
    m_session.showMessage(partlyFiledMessage(filed, notFiled));
}

FileVisitOutcome FileVisit::run(const FileVisitForm &formIn)
{
    FileVisitOutcome outcome;
    // One run records at most one visit.
    if (m_progress.visitFiled)
        return outcome;
    // A copy, because a temporary save may pull the draw date back to today.
    FileVisitForm form = formIn;
    RunValues &values = m_session.values();
    const SiteParameters &site = m_session.site();
    const QDate today = cvn::today();
    const bool tempSave = values.SaveMode == kTempSave;
    const QString inrDate = m_session.visitInrDate();

    // Cleared at the start because an earlier press may have left the order purpose, 2, in place.
    values.CosignPurpose = 0;

    // A draw date in the past.
    if (form.nextApp < today && !tempSave && !form.discharged) {
        // Code 3 marks a missed appointment. The question comes up when there is no INR date, or
        // when the code is already 3 and may need correcting.
        if (inrDate.isEmpty() || values.ApptAdherenceCode == 3) {
            const int answer =
                m_session.showMessage(question(QStringLiteral("Record as missed appointment?"),
                                               QStringLiteral("Possible No Show")));
            values.ApptAdherenceCode = answer == IDYES ? 3 : 0;
            if (m_session.visitInrDate().isEmpty() && m_hooks.inrDateNoTabStop)
                m_hooks.inrDateNoTabStop();
        }
        // The run stops whichever answer was given. The answer stays in the run values, so the
        // next press with a corrected date can use it.
        stopWith(warning(u"The next lab draw date of " + shortDateText(form.nextApp)
                             + u" is NOT a future date." + u"\r\n"
                             + u"Please adjust it to complete the update.",
                         QStringLiteral("Invalid Date")));
        return outcome;
    }
    // The draw date of the last visit kept. A discharge has no next draw to change.
    if (!tempSave && !form.discharged && values.NextDrawDateTime.isValid()
        && form.nextApp == values.NextDrawDateTime.date()) {
        const int answer = m_session.showMessage(question(
            u"The next lab draw date of " + shortDateText(form.nextApp) + u" has not been changed."
                + u"\r\n" + u"If it is incorrect, click NO and change the date" + u"\r\n"
                + u"before completing the visit.",
            QStringLiteral("Draw Date Not Changed")));
        if (answer != IDYES)
            return outcome;
    }
    // Only a future date is changed; a past one stays, since the earlier date check skips
    // temporary saves. The hook makes the page show the same date as the copy.
    if (tempSave && form.nextApp > today) {
        form.nextApp = today;
        if (m_hooks.setNextAppDate)
            m_hooks.setNextAppDate(today);
        m_session.showMessage(
            warning(QStringLiteral("Next appointment date is set to TODAY on a temporary save."),
                    QStringLiteral("Next Appointment Date")));
    }
    // Temporary saves are asked this too.
    if (form.comments.isEmpty()) {
        const int answer = m_session.showMessage(
            question(QStringLiteral("There are no comments listed.  Do you want to file "
                                    "remaining flowsheet data?"),
                     QStringLiteral("No Comments Listed")));
        if (answer != IDYES)
            return outcome;
    }
    // With an INR date the code is computed afresh and replaces an earlier answer. Without one it
    // keeps its value, so a 3 from the question above survives.
    if (!inrDate.isEmpty())
        values.ApptAdherenceCode =
            apptAdherenceCode(readShortDate(inrDate), values.NextDrawDateTime);
    if (!form.siteChosen) {
        stopWith(warning(QStringLiteral("Must indicate the Clinic which is following this "
                                        "patient."),
                         QStringLiteral("No Clinic Selected")));
        outcome.focus = FileVisitOutcome::Focus::Site;
        return outcome;
    }
    // True for every temporary save, so neither an indication nor a visit type is demanded there.
    const bool none = form.visitType.ckbNone;
    if (form.indicationCode.trimmed().isEmpty() && !none) {
        stopWith(warning(u"Please choose a valid " + codeSystemName(site.FICD10Active)
                             + u" indication before proceeding",
                         QStringLiteral("Incomplete Encounter Information")));
        outcome.focus = FileVisitOutcome::Focus::Indication;
        return outcome;
    }
    const EncounterSite encounter = encounterSite(site);
    const QString visitTypeCode = VisitTypeCode(form.visitType, encounter);
    if (visitTypeCode.isEmpty() && !none) {
        stopWith(warning(QStringLiteral("Please complete DSN Data before proceeding"),
                         QStringLiteral("Incomplete Encounter Information")));
        return outcome;
    }
    // The lab orders below carry the location, so it must be known before them. A location already
    // set is kept here.
    if (values.EncounterLocation.isEmpty()) {
        const VisitTypeChoice &t = form.visitType;
        const EClinic e =
            SetEClinic(t.rbPhoneS || t.rbPhoneC || t.rbLetter, none, site.PhoneLocation,
                       site.FaceToFaceLocation, site.NoVisitLocation);
        values.EncounterLocation = e.EncounterLocation;
        values.ServiceCategory = e.ServiceCategory;
    }

    // Lab orders, once per run.
    if (!tempSave && !m_progress.ordersPlaced
        && (form.inrOrder || (form.cbcOrder && !form.discharged))) {
        // Set before the hook runs, so that the cosigner check finds the purpose in the run
        // values.
        values.CosignPurpose = 2;
        // Without a hook the answer counts as "0", which places the orders under the visit's own
        // provider.
        const QString answer =
            m_hooks.checkCosignerForOrders ? m_hooks.checkCosignerForOrders() : QStringLiteral("0");
        if (answer == u"0") {
            placeOrdersUnder(values.ProviderId, form);
            // ordersPlaced is still false here, so the next press comes back and retries the order
            // that failed.
            if ((form.inrOrder && !m_progress.inrOrdered)
                || (form.cbcOrder && !m_progress.cbcOrdered)) {
                tellWhatWasFiled(form);
                return outcome;
            }
        }
        // Also reached when the answer was not "0", so a repeated press does not ask about the
        // cosigner again.
        m_progress.ordersPlaced = true;
    }

    // Encounter data, once per run.
    if (!none && !m_progress.encounterFiled) {
        // The place that belongs to the visit type replaces the location chosen earlier, and must
        // do so before the question and the encounter data use it.
        const EncounterPlace place = encounterPlaceFor(visitTypeCode, encounter);
        values.EncounterLocation = place.location;
        values.ServiceCategory = place.serviceCategory;
        // Without a hook the question counts as answered; any other answer ends the run without
        // the partly filed message.
        const EncounterAnswer answer = m_hooks.askServiceConnection
            ? m_hooks.askServiceConnection(values.EncounterLocation)
            : EncounterAnswer::Answered;
        if (answer != EncounterAnswer::Answered)
            return outcome; // orders placed stay placed
        DSNSetValues dsn;
        dsn.PatientId = values.PatientId;
        dsn.ProviderId = values.ProviderId;
        dsn.CosignerId = values.CosignerId;
        dsn.EncounterExtraItem = site.EncounterExtraItem;
        dsn.VisitTypeCode = visitTypeCode;
        // Trimmed in the same way as in the check above, so what is filed is what was tested.
        dsn.IndicationCode = form.indicationCode.trimmed();
        dsn.EncounterLocation = values.EncounterLocation;
        dsn.EncounterDate = values.EncounterDate;
        dsn.ServiceCategory = values.ServiceCategory;
        dsn.IndicationText = form.indicationText;
        dsn.AutoPrimaryIndicCode = site.AutoPrimaryIndicCode;
        dsn.AutoPrimaryIndicText = site.AutoPrimaryIndicText;
        dsn.AutoSecondaryIndicCode = site.AutoSecondaryIndicCode;
        dsn.AutoSecondaryIndicText = site.AutoSecondaryIndicText;
        // Unlike the other hooks, fileEncounter is called without a test and must be set whenever
        // encounter data is to be filed.
        if (!m_session.guardedAction([&]() { m_hooks.fileEncounter(dsn); })) {
            tellWhatWasFiled(form);
            return outcome;
        }
        // Set only after success; a repeated press then skips both the question and the filing.
        m_progress.encounterFiled = true;
    }

    // The team list: its failure is said and the filing goes on.
    if (!tempSave && !values.IsNewPatient && (form.nextApp > today || form.discharged)) {
        const std::optional<QStringList> answer = m_session.guardedCall(
            QStringLiteral("QXKT1 TERASE"), {values.PatientId, site.ClinicName});
        // A first line of the form "0^text" is a refusal, and its second piece is shown. When the
        // call itself failed there is no answer to read, and the run simply continues.
        const QString line = answer ? answer->value(0) : QString();
        if (answer && line.section(u'^', 0, 0) == u"0")
            m_session.showMessage(
                warning(line.section(u'^', 1, 1) + u"\r\n" + u"Please notify your CAC.",
                        QStringLiteral("Clinic Parameter Undefined")));
    }
    // Visits without encounter data can get here with no location.
    if (values.EncounterLocation.isEmpty())
        values.EncounterLocation = site.NoVisitLocation;

    // The flag keeps a later press from entering the same patient twice when a following step
    // fails.
    if (values.IsNewPatient && !m_progress.patientEntered) {
        if (!m_session.guardedCall(QStringLiteral("QXKT1 PTENTER"), {values.PatientId})) {
            tellWhatWasFiled(form);
            return outcome;
        }
        m_progress.patientEntered = true;
    }
    // The heading is filed on every press: it carries what the pages show now.
    if (m_hooks.addTop && !m_hooks.addTop()) {
        tellWhatWasFiled(form);
        return outcome;
    }
    // Also set when there is no hook. It serves the report only and does not skip the heading on
    // the next press.
    m_progress.headingFiled = true;

    // The entry's INR, date and lab.
    QString entryDate = values.EntryDate.isEmpty() ? values.ServerToday : values.EntryDate;
    QString inrText = m_session.visitInrValue();
    const QString outsideLab = form.labLocation + u'|' + form.labPhone + u'|' + form.labFax;
    QString labText;
    // A historical entry takes lab, date and INR from the form and leaves the session's INR alone.
    if (values.HistoricalEntry == 1) {
        labText = outsideLab;
        entryDate = shortDateText(form.inrEntryDate);
        inrText = form.newInr;
    } else {
        labText = values.OutsideLabEntered ? outsideLab : QStringLiteral("QNMC");
        // An INR brings its own date. Without one, the entry date stands and is written back to
        // the session together with the empty value, so both agree.
        if (!inrText.isEmpty())
            entryDate = m_session.visitInrDate();
        else
            m_session.setVisitInr(inrText, entryDate);
    }
    const bool missed = values.ApptAdherenceCode == 3;
    // For a missed appointment the date of the cleared INR wins over each date chosen above.
    if (missed && !values.ClearedINRDate.isEmpty())
        entryDate = values.ClearedINRDate;
    // Kept in the run values, so a repeated press starts from this date instead of the server's
    // today.
    values.EntryDate = entryDate;

    VisitRecordInputs line;
    line.EntryDate = entryDate;
    line.inrText = inrText;
    line.labText = labText;
    // The dosing arrives as finished text and is passed on without new rounding.
    line.PillStrength = form.dosing.pillStrength;
    line.weeklyMg = form.dosing.weeklyMg;
    line.dailyMgText = form.dosing.dailyMgText();
    line.patientNotice = form.patientNotice;
    line.EncounterDate = values.EncounterDate;
    line.ProviderId = values.ProviderId;
    line.indicationText = form.indicationText;
    line.goalText = form.goalText;
    line.ApptAdherenceCode = values.ApptAdherenceCode;

    TrailerInputs trailer;
    trailer.discharged = form.discharged;
    trailer.tempSave = tempSave;
    trailer.complex = form.complex;
    trailer.missedAppointment = missed;
    trailer.NextDrawText = values.NextDrawText;
    // On a temporary save this date is at most today, because a future one was pulled back above.
    if (form.plusDay)
        trailer.callbackAfter = form.nextApp;
    trailer.ProviderInitials = values.ProviderInitials;

    CompTestInputs list;
    list.PatientId = values.PatientId;
    list.VisitRecordLine = VisitRecordLine(line);
    list.SaveMode = values.SaveMode;
    list.NoDrawDays = filedNoDrawDays(values.NoDrawDays);
    list.ClinicLocation = values.ClinicLocation;
    list.hctText = form.newHct;
    list.inrEntryDate = form.inrEntryDate;
    list.labLocation = form.labLocation;
    list.complicationItem = form.complicationItem;
    // The trailer joins the comments only here, in the list being sent; the form's comments stay
    // as typed, so a retry does not add it twice.
    list.comments = commentLinesWithTrailer(form.comments, CommentTrailer(trailer));
    list.letterInstructions = form.letterInstructions;
    // The flowsheet entry goes last, so a failure in an earlier required step leaves no entry
    // behind and the visit can be pressed again.
    if (!m_session.guardedListCall(QStringLiteral("QXKT1 COMPTEST"), compTestList(list))) {
        tellWhatWasFiled(form);
        return outcome;
    }
    // From here on, run() returns at once for this object, which prevents a second entry.
    m_progress.visitFiled = true;
    outcome.filed = true;
    // The lines are released only after the entry has been filed; a failed run returns earlier and
    // keeps them.
    if (m_hooks.releaseFlowsheetLines)
        m_hooks.releaseFlowsheetLines();
    // Signing needs both hooks, and it comes before the consults are looked at.
    if (m_hooks.notePending && m_hooks.notePending() && m_hooks.signPendingNote)
        m_hooks.signPendingNote();
    // The program may end unless consults are pending; without a hook none count as pending.
    outcome.endProgram = !(m_hooks.consultsPending && m_hooks.consultsPending());
    return outcome;
}

} // namespace cvn
