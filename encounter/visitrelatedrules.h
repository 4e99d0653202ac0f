// The rules of the "Visit Related To" questions without their widgets: sixteen check boxes
// (a Yes and a No for each question) with their checked and enabled states, the rules that
// keep the answers consistent, and the OK check of the service-connection dialog.
//
// A box runs the rules whenever its checked state changes, whether the user clicked it or a
// rule set it, so a rule that unchecks a box runs the rules again from inside; the model
// does the same, and the frame only mirrors it.
#pragma once

#include "encounter/dsndata.h"

#include <QString>

#include <array>
#include <optional>

namespace cvn {

struct RelatedBox
{
    SCQuestion question = SC;
    bool yes = true;

    // The box's tag: the question's number (1..8) on the Yes box, that number + 10 on No.
    int tag() const { return static_cast<int>(question) + 1 + (yes ? 0 : 10); }
    friend bool operator==(RelatedBox a, RelatedBox b)
    {
        return a.question == b.question && a.yes == b.yes;
    }
};

class VisitRelatedBoxes
{
public:
    VisitRelatedBoxes();

    bool checked(RelatedBox box) const { return m_checked.at(index(box)); }
    bool enabled(RelatedBox box) const { return m_enabled.at(index(box)); }
    // A change of the checked state runs the rules with the box as sender (chkClick).
    void setChecked(RelatedBox box, bool checked);

    // Keeps a copy of the conditions and enables both boxes of each question by its
    // Allow flag; the boxes of a question not allowed are also unchecked.
    void InitAllow(const TSCConditions &conditions);
    // Sets each question's boxes from the stored answer (only when its Yes box is enabled)
    // and runs the rules after each; an unanswered combat-veteran question that is allowed
    // starts as Yes.
    void InitRelated(const TDSNData &data);
    // Writes all eight answers: 1 for an enabled, checked Yes box, 0 for an enabled,
    // checked No box (No wins), otherwise -1.
    void GetRelated(TDSNData &data) const;

    // The consistency rules; sender is the box whose state changed, none when the frame
    // itself runs them.
    void chkClick(std::optional<RelatedBox> sender);

    const TSCConditions &conditions() const { return m_conditions; }

private:
    static int index(RelatedBox box) { return box.question * 2 + (box.yes ? 0 : 1); }
    void setEnabledByAllow(SCQuestion question);
    void setBothEnabled(SCQuestion question, bool enabled);

    std::array<bool, kSCBoxCount> m_checked {};
    std::array<bool, kSCBoxCount> m_enabled {};
    TSCConditions m_conditions;
};

// What the OK button says about a missing answer.
struct MissingSCAnswer
{
    QString text;
    QString caption;
};

// The first required answer missing, in the fixed order of the checks, or none. The
// exposures (AO, IR, EC, SHAD) are not required while SC Yes is checked.
std::optional<MissingSCAnswer> missingSCAnswer(const TSCConditions &conditions,
                                               const TDSNData &data, bool scYesChecked);

} // namespace cvn
