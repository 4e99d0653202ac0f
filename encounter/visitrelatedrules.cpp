/*
 * Holds the answers as two flat arrays of flags, checked and enabled, and drives them to a
 * consistent state. InitAllow has to run first, because it stores the conditions that later
 * enabling reads; InitRelated then loads the stored answers into the boxes, and GetRelated writes
 * the boxes back as answers. A checked flag changes only in setChecked, which calls chkClick,
 * which may call setChecked again. missingSCAnswer stands apart: it judges the stored answers and
 * not the boxes.
 */
#include "encounter/visitrelatedrules.h"

namespace cvn {

namespace {

RelatedBox yesBox(SCQuestion q)
{
    return {q, true};
}
RelatedBox noBox(SCQuestion q)
{
    return {q, false};
}

// The exposures that a service-connected visit is not asked about.
constexpr SCQuestion kExposures[] = {AO, IR, EC, SHAD};

} // namespace

VisitRelatedBoxes::VisitRelatedBoxes()
{
    m_enabled.fill(true);
}

void VisitRelatedBoxes::setChecked(RelatedBox box, bool checked)
{
    // This return lets the recursion between setChecked and chkClick end. Without it, clearing an
    // exposure that is already clear would run the rules again without end while SC Yes is
    // checked.
    if (m_checked.at(index(box)) == checked)
        return;
    // The new state is stored before the rules run, because chkClick reads it to see whether the
    // sender was checked or cleared.
    m_checked.at(index(box)) = checked;
    chkClick(box);
}

void VisitRelatedBoxes::setBothEnabled(SCQuestion question, bool enabled)
{
    m_enabled.at(index(yesBox(question))) = enabled;
    m_enabled.at(index(noBox(question))) = enabled;
}

void VisitRelatedBoxes::setEnabledByAllow(SCQuestion question)
{
    setBothEnabled(question, m_conditions.allow(question));
}

void VisitRelatedBoxes::InitAllow(const TSCConditions &conditions)
{
    m_conditions = conditions;
    for (SCQuestion q : kSCQuestions)
        setEnabledByAllow(q);
    // The dialog is reused: a box checked at an earlier preparation whose question is not
    // asked now is cleared, or a hidden SC Yes would go on closing the exposures (and
    // excusing them at OK) for a patient who is not asked about service connection.
    for (SCQuestion q : kSCQuestions) {
        if (!m_conditions.allow(q)) {
            setChecked(yesBox(q), false);
            setChecked(noBox(q), false);
        }
    }
}

void VisitRelatedBoxes::InitRelated(const TDSNData &data)
{
    for (SCQuestion q : kSCQuestions) {
        // The enabled state is read afresh for each question. Once SC Yes has been checked,
        // chkClick has disabled the exposures, so the stored answers of exposures still to come in
        // the loop are passed over.
        if (enabled(yesBox(q))) {
            const int a = data.answer(q);
            if (a == kAnswerYes) {
                setChecked(yesBox(q), true);
                setChecked(noBox(q), false);
            } else if (a == kAnswerNo) {
                setChecked(yesBox(q), false);
                setChecked(noBox(q), true);
            } else {
                setChecked(yesBox(q), false);
                setChecked(noBox(q), false);
            }
        }
        // Runs the rules even when no box changed, since setChecked skips them in that case.
        chkClick(std::nullopt);
    }
    // A combat-veteran question never answered starts as Yes.
    if (m_conditions.CVAllow && data.CVRelated() == kNotAnswered)
        setChecked(yesBox(CV), true);
}

void VisitRelatedBoxes::GetRelated(TDSNData &data) const
{
    for (SCQuestion q : kSCQuestions) {
        // A question whose boxes are disabled keeps this value, so exposures closed by SC Yes are
        // written as not answered.
        int a = kNotAnswered;
        if (enabled(yesBox(q)) && checked(yesBox(q)))
            a = kAnswerYes;
        if (enabled(noBox(q)) && checked(noBox(q)))
            a = kAnswerNo;
        data.setAnswer(q, a);
    }
}

void VisitRelatedBoxes::chkClick(std::optional<RelatedBox> sender)
{
    // 1. One answer per question.
    if (sender && checked(*sender))
        setChecked({sender->question, !sender->yes}, false);

    // 2. A service-connected visit is not asked about the exposures.
    if (checked(yesBox(SC))) {
        // Clearing a box runs the rules again from inside. That inner pass still finds SC Yes
        // checked and closes the remaining exposures itself, so the outer loop then finds nothing
        // more to change.
        for (bool yes : {true, false}) {
            for (SCQuestion q : kExposures) {
                setChecked({q, yes}, false);
                m_enabled.at(index({q, yes})) = false;
            }
        }
    } else {
        for (SCQuestion q : {SC, AO, IR, EC, SHAD})
            setEnabledByAllow(q);
    }

    // 3. The other questions follow their Allow flags only.
    for (SCQuestion q : {MST, HNC, CV})
        setEnabledByAllow(q);

    // 4. An exposure answered Yes makes the visit not service connected.
    bool exposure = false;
    // Step 2 has already cleared the exposures if SC Yes is checked. So checking SC Yes while AO
    // Yes is checked clears AO, and this loop no longer sees it; the newer click wins.
    for (SCQuestion q : kExposures)
        exposure = exposure || checked(yesBox(q));
    // Without the SCAllow test, SC No would become checked for a patient who is not asked that
    // question.
    if (exposure && m_conditions.SCAllow) {
        setChecked(yesBox(SC), false);
        setChecked(noBox(SC), true);
    }
}

std::optional<MissingSCAnswer> missingSCAnswer(const TSCConditions &c, const TDSNData &data,
                                               bool scYesChecked)
{
    const struct
    {
        bool fails;
        const char *text;
        const char *caption;
    } checks[] = {
        {c.SCAllow && data.SCRelated() == kNotAnswered,
         "Need to choose Yes or No for Service Connected Condition to receive DSN credit.",
         "Service Connection Required"},
        {c.AOAllow && data.AORelated() == kNotAnswered && !scYesChecked,
         "Need to choose Yes or No for Agent Orange Exposure to receive DSN credit.",
         "Agent Orange Exposure Required"},
        {c.IRAllow && data.IRRelated() == kNotAnswered && !scYesChecked,
         "Need to choose Yes or No for Ionizing Radiation to receive DSN credit.",
         "Ionizing Radiation Required"},
        {c.ECAllow && data.ECRelated() == kNotAnswered && !scYesChecked,
         "Need to choose Yes or No for Southwest Asia Condition to receive DSN credit.",
         "Southwest Asia Condition Required"},
        {c.MSTAllow && data.MSTRelated() == kNotAnswered,
         "Need to choose Yes or No for MST to receive DSN credit.", "MST Required"},
        {c.HNCAllow && data.HNCRelated() == kNotAnswered,
         "Need to choose Yes or No for Head and/or Neck Cancer to receive DSN credit.",
         "Head and/or Neck Cancer Required"},
        {c.CVAllow && data.CVRelated() == kNotAnswered,
         "Need to choose Yes or No for Combat Veteran to receive DSN credit.",
         "Service Connection Required"},
        {c.SHDAllow && data.SHADRelated() == kNotAnswered && !scYesChecked,
         "Need to choose Yes or No for Shipboard Hazard and Defence to receive DSN credit.",
         "Shipboard Hazard and Defence Required"},
    };
    // The order of the table decides which message appears. With SC answered No and both AO and CV
    // allowed but unanswered, the AO text is returned and CV is reported only once AO has an
    // answer.
    for (const auto &check : checks) {
        if (check.fails)
            return MissingSCAnswer {QString::fromLatin1(check.text),
                                    QString::fromLatin1(check.caption)};
    }
    return std::nullopt;
}

} // namespace cvn
