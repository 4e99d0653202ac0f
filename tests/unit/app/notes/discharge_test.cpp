// The discharge note's rules: the reason sentence of each option, what stops composing, and
// when the note may be signed (before composing and while the memo is edited).
#include "app/notes/discharge.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Fills in what the options share and leaves destination, discontinuedBy and reasons empty. Each
// test adds just what its option needs, so a missing input is simply one not set.
DischargeInputs inputs(DischargeOption option)
{
    DischargeInputs in;
    in.option = option;
    in.clinicName = s("ANTICOAG CLINIC");
    in.discontinuedOn = s("12/22/2026");
    return in;
}

TEST(DischargeText, EachOptionComposesItsSentence)
{
    DischargeInputs moved = inputs(DischargeOption::Moved);
    moved.destination = s("Riverside VA");
    // The destination ends the sentence as it was typed, with no full stop added.
    EXPECT_EQ(composeDischargeText(moved).text,
              s("Patient has moved from the ANTICOAG CLINIC service area and will be "
                "transferring anticoagulation management to Riverside VA"));
    EXPECT_FALSE(composeDischargeText(moved).message);

    // This option needs nothing beyond the shared inputs. Only the two ends of the long text are
    // compared.
    const DischargeComposition violated = composeDischargeText(inputs(DischargeOption::Violated));
    ASSERT_TRUE(violated.text);
    EXPECT_TRUE(violated.text->startsWith(s("Patient has not maintained conditions of "
                                            "Anticoagulation Treatment Agreement.  He/she")));
    EXPECT_TRUE(violated.text->endsWith(s("will no longer receive warfarin from this facility.")));

    DischargeInputs dc = inputs(DischargeOption::DiscontinuedBy);
    dc.discontinuedBy = s("Dr. Hale");
    dc.reasons = {s("bleeding"), s("falls")};
    // Each reason stands on a line of its own with \r\n after it, the last one included.
    EXPECT_EQ(composeDischargeText(dc).text,
              s("Anticoagulation discontinued on 12/22/2026 by Dr. Hale for the following "
                "reason: \r\nbleeding\r\nfalls\r\n"));

    // "other" gives the opening and asks for the reason, and composing goes on.
    const DischargeComposition other = composeDischargeText(inputs(DischargeOption::Other));
    EXPECT_EQ(
        other.text,
        s("Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n"));
    ASSERT_TRUE(other.message);
    EXPECT_EQ(other.message->caption, s("Discharge Reason Needed"));
}

TEST(DischargeText, MissingInputsStopComposingWithTheirMessage)
{
    // The three inputs that depend on the option, and the caption of the message expected when one
    // of them is missing.
    struct Case
    {
        DischargeOption option;
        const char *destination;
        const char *by;
        QStringList reasons;
        const char *caption;
    };
    // Blanks count as missing, both for the destination and for a reason. DiscontinuedBy needs the
    // name and at least one reason, so either of them alone still stops.
    const Case cases[] = {
        {DischargeOption::None, "", "", {}, "Information Required"},
        {DischargeOption::Moved, "", "", {}, "Destination Needed"},
        {DischargeOption::Moved, "   ", "", {}, "Destination Needed"},
        {DischargeOption::DiscontinuedBy, "", "Dr. Hale", {}, "Required Information Needed"},
        {DischargeOption::DiscontinuedBy, "", "", {s("bleeding")}, "Required Information Needed"},
        {DischargeOption::DiscontinuedBy, "", "Dr. Hale", {s("  ")}, "Required Information Needed"},
    };
    for (const Case &c : cases) {
        DischargeInputs in = inputs(c.option);
        in.destination = s(c.destination);
        in.discontinuedBy = s(c.by);
        in.reasons = c.reasons;
        const DischargeComposition result = composeDischargeText(in);
        // There is no text at all, not an empty one, so a caller can tell a stopped note from a
        // composed one. The option Other differs in giving text and message together.
        EXPECT_FALSE(result.text) << c.caption;
        // Stops the test here when there is no message, because the next line reads its caption.
        ASSERT_TRUE(result.message) << c.caption;
        EXPECT_EQ(result.message->caption, s(c.caption));
        // The same inputs that stop composing must also forbid signing, so the two functions have
        // to agree on what is missing.
        EXPECT_FALSE(dischargeSignAllowed(in)) << c.caption;
    }
}

TEST(DischargeSign, TheChosenOptionsInputsAllowSigning)
{
    DischargeInputs moved = inputs(DischargeOption::Moved);
    moved.destination = s("Riverside VA");
    EXPECT_TRUE(dischargeSignAllowed(moved));
    EXPECT_TRUE(dischargeSignAllowed(inputs(DischargeOption::Violated)));
    // Both the name and a reason are given, which is the least this option accepts.
    DischargeInputs dc = inputs(DischargeOption::DiscontinuedBy);
    dc.discontinuedBy = s("Dr. Hale");
    dc.reasons = {s("bleeding")};
    EXPECT_TRUE(dischargeSignAllowed(dc));
    // "other" is signed only once the note holds a reason.
    EXPECT_FALSE(dischargeSignAllowed(inputs(DischargeOption::Other)));
}

TEST(DischargeSign, OtherNeedsAReasonAddedToTheSentence)
{
    // The opening as it is composed, ending in \r\n.
    const QString sentence =
        s("Patient discharged from Anticoagulation Clinic for the following reason(s): \r\n");
    // The same opening as read back from the memo, where the line ends in \n alone. The two must
    // count as equal, or the changed line end would pass for an added reason.
    const QString memo = s("Patient discharged from Anticoagulation Clinic for the following "
                           "reason(s): \n");
    EXPECT_FALSE(dischargeMemoSignAllowed(DischargeOption::Other, memo, sentence));
    // A memo wiped down to blanks holds no reason either, although it no longer matches the
    // opening.
    EXPECT_FALSE(dischargeMemoSignAllowed(DischargeOption::Other, s("  \n"), sentence));
    EXPECT_TRUE(
        dischargeMemoSignAllowed(DischargeOption::Other, memo + s("moved abroad"), sentence));
    // The same memo is enough for another option: only Other looks for added text.
    EXPECT_TRUE(dischargeMemoSignAllowed(DischargeOption::Violated, memo, sentence));
}

TEST(DischargeReasons, EachLineIsPrecededByALineBreak)
{
    // Without reasons the result is empty, with no lone line break.
    EXPECT_EQ(dischargeReasons({}), QString());
    // The break stands in front of each reason, so this text can follow a heading directly. The
    // composed discharge sentence does it the other way round, with a break after each reason.
    EXPECT_EQ(dischargeReasons({s("a"), s("b")}), s("\r\na\r\nb"));
}

} // namespace
