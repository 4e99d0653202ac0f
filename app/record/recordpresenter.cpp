/*
 * Connects the start-up hooks to the pages: each hook runs its step, mostly through m_load, and
 * hands the results to the frames. Two members carry data between steps: m_contact goes from
 * loadHead to presentNewPatient, and m_recentInrs from loadKnownPatientRecord to loadTail. The
 * head therefore has to be loaded first and the tail last, with either the known or the new
 * patient step between them.
 */
#include "app/record/recordpresenter.h"

#include "app/flowsheet/fraFlowsheet.h"
#include "app/record/chartpanel.h"
#include "app/record/fraDemographics.h"
#include "app/record/fraHeader.h"
#include "app/record/fraPreferences.h"
#include "app/record/recordpresentation.h"
#include "app/shell/visitsession.h"
#include "app/visit/fraEnterInfo.h"
#include "app/visit/fraExit.h"
#include "common/clock.h"
#include "common/workstation.h"

namespace cvn {

// The session and the frames in Pages are held by reference, so they must outlive the presenter.
RecordPresenter::RecordPresenter(VisitSession &session, Pages pages)
    : m_session(session)
    , m_pages(std::move(pages))
    , m_load(session)
{ }

// The lambdas capture this, so the presenter must live as long as the hooks can be called. The
// head's hook ignores its argument because RecordLoad reads the run values from the session.
void RecordPresenter::install(StartupHooks &hooks)
{
    hooks.loadRecordHead = [this](RunValues &) { loadHead(); };
    hooks.applyAnticoagData = [this](RunValues &values, const QStringList &lines) {
        applyAnticoagData(values, lines);
    };
    hooks.loadKnownPatientRecord = [this](RunValues &values) { loadKnownPatientRecord(values); };
    hooks.presentNewPatient = [this](RunValues &values) { presentNewPatient(values); };
    hooks.loadRecordTail = [this](RunValues &values) { loadTail(values); };
}

void RecordPresenter::loadHead()
{
    const RecordHead head = m_load.loadHead();
    // Kept because presentNewPatient builds its phone line from it later.
    m_contact = head.contact.display;
    const HematocritLine &hct = head.hematocrit;
    m_pages.demographics.showLastHct(hct.value, hct.dateText, hct.hemoglobin);
    // Cleared before the local INRs are offered, so a repeated load does not pile up points.
    // loadTail adds the outside INRs without clearing, which is why it has to follow.
    m_pages.demographics.chartPanel().clearPoints();
    for (const ChartOffer &o : head.inr.offers)
        m_pages.demographics.chartPanel().offerLocalInr(o.value, o.x, o.label);
    m_pages.header.showContact(head.contact.display);
    m_pages.exit.showLetterAddress(head.contact.display);
}

void RecordPresenter::applyAnticoagData(RunValues &values, const QStringList &lines)
{
    // Comes first because it writes the session's run values, and the flags, the fee basis and the
    // reminder test below read such values.
    const AnticoagRecord r = m_load.applyAnticoagData(lines);
    m_pages.header.showRecordChoices(r.goalRange, r.indicationText, r.indicationCode);
    m_pages.header.showFlags(headerFlagsOf(r, values));
    m_pages.preferences.showPreferences(preferencesOf(r));
    m_pages.enterInfo.showFeeBasis(values.FeeBasisCode, readShortDate(r.feeBasisExpirationText),
                                   readShortDate(r.standingOrderExpirationText));
    if (values.ReminderState != 0)
        m_pages.demographics.showReminder(readShortDate(r.reminderDateText), r.reminderLines);
    // Without stored days the exit page is not touched.
    if (!r.noDrawDays.isEmpty())
        m_pages.exit.showNoDrawDays(presentNoDrawDays(r.noDrawDays).caption);
    // A stored permission, morning medication or people list is applied to the header.
    if (m_pages.preferences.loadWantsApply())
        m_pages.preferences.Apply();
}

void RecordPresenter::loadKnownPatientRecord(RunValues &values)
{
    const FlowsheetData flow = parseFlowsheet(m_load.loadFlowsheet());
    // A short flowsheet is reported, yet what could be read is still shown and used.
    if (flow.incomplete)
        m_session.showMessage(flowsheetIncompleteMessage());
    m_pages.flowsheet.showFlowsheet(flow);
    // Saved for loadTail, which sends it as the parameter of the outside INR call.
    m_recentInrs = recentInrs(flow, m_session.clock().now());
    // A flowsheet without a newest entry leaves the outside lab, the dosing and the pill strengths
    // as they were.
    if (const std::optional<FlowHeader> newest = newestFlowEntry(flow)) {
        const OutsideLabOfEntry lab = outsideLabOf(*newest);
        m_pages.enterInfo.showOutsideLab(lab.location, lab.phone, lab.fax);
        const NewestEntryDosing dosing =
            newestEntryDosing(*newest, m_session.site().DefaultPillStrength);
        values.LastDailyMg = newest->dailyMg;
        values.PillStrength = dosing.pillStrength;
        values.RecordedPillStrength = dosing.recordedPillStrength;
        m_pages.enterInfo.showDosing(dosingOf(dosing));
        // Only a restored visit takes over the adherence code. A code that is not a number becomes
        // 0 through toInt.
        if (values.SavedEntryStatus == u"TEMPSAVE" && !newest->adherenceCode.isEmpty())
            values.ApptAdherenceCode = newest->adherenceCode.toInt();
    }
    // Depends on SavedEntryStatus, which applyAnticoagData sets from the record, so that step has
    // to run earlier.
    if (const std::optional<EntryInProgress> entry = entryInProgressOf(flow, values)) {
        m_pages.enterInfo.showEntryInProgress(*entry);
        // The callback may be left unset; calling an empty std::function would throw.
        if (m_pages.showEnterInformation)
            m_pages.showEnterInformation();
    }
}

void RecordPresenter::presentNewPatient(RunValues &values)
{
    // What is shown first, then the marks of the fields to fill (they uncheck the weekly
    // total, among others).
    PreferencesDisplay preferences;
    preferences.specialInstructions = {newPatientPhoneLine(m_contact)};
    preferences.startDate = values.ServerToday;
    preferences.orientationDate = values.ServerToday;
    m_pages.preferences.showPreferences(preferences);
    // An empty FlowHeader stands in for the missing entry, so the site's default strength is the
    // only dosing data supplied.
    const NewestEntryDosing first =
        newestEntryDosing(FlowHeader(), m_session.site().DefaultPillStrength);
    values.PillStrength = first.pillStrength;
    m_pages.enterInfo.showDosing(dosingOf(first));
    m_pages.header.markNewPatientFields();
    m_pages.demographics.presentNewPatient();
    m_pages.flowsheet.presentNewPatient();
    m_pages.preferences.markNewPatientFields();
    m_pages.enterInfo.markNewPatientFields();
    m_pages.exit.markNewPatientFields();
}

void RecordPresenter::loadTail(RunValues &values)
{
    // For a new patient m_recentInrs is still the initial "^", since only loadKnownPatientRecord
    // replaces it.
    const RecordTail tail = m_load.loadTail(m_recentInrs);
    InrChartPanel &chart = m_pages.demographics.chartPanel();
    // The axis keeps its present maximum when no outside INR exceeds 7.
    if (tail.outside.axisMaximum)
        chart.setLeftAxisMaximum(*tail.outside.axisMaximum);
    for (const ChartOffer &o : tail.outside.offers)
        chart.offerOutsideInr(o.value, o.x, o.label);
    chart.showPercentInGoal(tail.percentInGoal);
    chart.showShowRate(tail.showRate);
    m_pages.exit.showSchedule(values);
    m_pages.enterInfo.startEntry();
    // Left to the end because m_load.loadTail may have replaced the visit INR with a newer outside
    // one.
    m_pages.header.colourLastInr();
}

} // namespace cvn
