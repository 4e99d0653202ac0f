// The "Visit Related To" rules without widgets: which boxes the server's conditions enable,
// how the answers stay consistent (a rule that changes a box runs the rules again, as the
// box's click would), what InitRelated shows of stored answers, what GetRelated writes
// back, and the order of the OK checks.
#include "encounter/visitrelatedrules.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

RelatedBox yes(SCQuestion q)
{
    return {q, true};
}
RelatedBox no(SCQuestion q)
{
    return {q, false};
}

// "1^0" for each allowed question, in the order of the questions.
TSCConditions allowing(std::initializer_list<SCQuestion> questions)
{
    TSCConditions c;
    for (SCQuestion q : questions)
        c.setFlags(q, true, false);
    return c;
}
TSCConditions allowingAll()
{
    return allowing({SC, AO, IR, EC, MST, HNC, CV, SHAD});
}

// The boxes prepared as the dialog prepares them.
VisitRelatedBoxes prepared(const TSCConditions &c, const TDSNData &data = TDSNData())
{
    VisitRelatedBoxes b;
    b.InitAllow(c);
    b.InitRelated(data);
    return b;
}

TEST(VisitRelatedRulesTest, OnlyAllowedQuestionsAreEnabled)
{
    const VisitRelatedBoxes b = prepared(allowing({MST}));
    for (SCQuestion q : kSCQuestions) {
        EXPECT_EQ(b.enabled(yes(q)), q == MST) << q;
        EXPECT_EQ(b.enabled(no(q)), q == MST) << q;
        EXPECT_FALSE(b.checked(yes(q)) || b.checked(no(q))) << q;
    }
    TDSNData data;
    b.GetRelated(data);
    const std::optional<MissingSCAnswer> missing = missingSCAnswer(b.conditions(), data, false);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->caption, s("MST Required"));
    EXPECT_EQ(missing->text, s("Need to choose Yes or No for MST to receive DSN credit."));
}

TEST(VisitRelatedRulesTest, ServiceConnectedYesClosesTheExposures)
{
    TDSNData stored;
    stored.setAORelated(kAnswerNo);
    stored.setIRRelated(kAnswerNo);
    VisitRelatedBoxes b = prepared(allowingAll(), stored);
    ASSERT_TRUE(b.checked(no(AO)));
    b.setChecked(yes(SC), true);
    for (SCQuestion q : {AO, IR, EC, SHAD}) {
        EXPECT_FALSE(b.enabled(yes(q)) || b.enabled(no(q))) << q;
        EXPECT_FALSE(b.checked(yes(q)) || b.checked(no(q))) << q;
    }
    for (SCQuestion q : {SC, MST, HNC, CV})
        EXPECT_TRUE(b.enabled(yes(q)) && b.enabled(no(q))) << q;
    EXPECT_FALSE(b.checked(no(SC)));

    // The four exposures unanswered still pass OK, and are written as not answered.
    b.setChecked(no(MST), true);
    b.setChecked(no(HNC), true);
    TDSNData data = stored;
    b.GetRelated(data);
    EXPECT_EQ(data.GetSCString(), s("^SC~1^AO~^IR~^EC~^MST~0^HNC~0^CV~1^SHAD~"));
    EXPECT_FALSE(missingSCAnswer(b.conditions(), data, true));

    // Unchecking it opens them again, as the server allows them, without answers.
    b.setChecked(yes(SC), false);
    for (SCQuestion q : {AO, IR, EC, SHAD})
        EXPECT_TRUE(b.enabled(yes(q)) && !b.checked(yes(q)) && !b.checked(no(q))) << q;
}

TEST(VisitRelatedRulesTest, AnExposureYesMakesTheVisitNotServiceConnected)
{
    for (SCQuestion exposure : {AO, IR, EC, SHAD}) {
        VisitRelatedBoxes b = prepared(allowingAll());
        b.setChecked(yes(exposure), true);
        EXPECT_TRUE(b.checked(no(SC))) << exposure;
        EXPECT_FALSE(b.checked(yes(SC))) << exposure;
        EXPECT_TRUE(b.checked(yes(exposure))) << exposure;
        // SC not allowed: SC is left as it is.
        VisitRelatedBoxes notAllowed = prepared(allowing({AO, IR, EC, SHAD}));
        notAllowed.setChecked(yes(exposure), true);
        EXPECT_FALSE(notAllowed.checked(no(SC)) || notAllowed.checked(yes(SC))) << exposure;
    }
    // Moving from an exposure Yes to SC Yes: the exposure is cleared, SC stays Yes.
    VisitRelatedBoxes b = prepared(allowingAll());
    b.setChecked(yes(IR), true);
    b.setChecked(yes(SC), true);
    EXPECT_TRUE(b.checked(yes(SC)));
    EXPECT_FALSE(b.checked(no(SC)) || b.checked(yes(IR)) || b.enabled(yes(IR)));
}

TEST(VisitRelatedRulesTest, OneAnswerPerQuestion)
{
    for (SCQuestion q : kSCQuestions) {
        VisitRelatedBoxes b = prepared(allowingAll());
        b.setChecked(no(CV), false); // CV starts as Yes
        b.setChecked(yes(q), true);
        b.setChecked(no(q), true);
        EXPECT_TRUE(b.checked(no(q)) && !b.checked(yes(q))) << q;
        b.setChecked(yes(q), true);
        EXPECT_TRUE(b.checked(yes(q)) && !b.checked(no(q))) << q;
        // Unchecking a box leaves the other one alone.
        b.setChecked(yes(q), false);
        EXPECT_FALSE(b.checked(yes(q)) || b.checked(no(q))) << q;
        b.setChecked(no(q), true);
        b.setChecked(no(q), false);
        EXPECT_FALSE(b.checked(yes(q)) || b.checked(no(q))) << q;
    }
}

TEST(VisitRelatedRulesTest, StoredAnswersAreShownAsTheRulesAllow)
{
    // A combat-veteran question never answered starts as Yes; an answered one as answered.
    EXPECT_TRUE(prepared(allowing({CV})).checked(yes(CV)));
    TDSNData cvNo;
    cvNo.setCVRelated(kAnswerNo);
    EXPECT_TRUE(prepared(allowing({CV}), cvNo).checked(no(CV)));
    EXPECT_FALSE(prepared(allowing({CV}), cvNo).checked(yes(CV)));
    EXPECT_FALSE(prepared(allowing({SC})).checked(yes(CV))) << "CV not allowed";

    // AO stored Yes while SC is stored Yes: AO is shown unanswered and disabled, and written
    // back as not answered.
    TDSNData stored;
    stored.setSCRelated(kAnswerYes);
    stored.setAORelated(kAnswerYes);
    stored.setCVRelated(kAnswerNo);
    VisitRelatedBoxes b = prepared(allowingAll(), stored);
    EXPECT_TRUE(b.checked(yes(SC)));
    EXPECT_FALSE(b.checked(yes(AO)) || b.enabled(yes(AO)));
    TDSNData written = stored;
    b.GetRelated(written);
    EXPECT_EQ(written.AORelated(), kNotAnswered);
    EXPECT_EQ(written.SCRelated(), kAnswerYes);

    // A question not allowed now is written as not answered even if it was answered before.
    TDSNData earlier;
    earlier.setMSTRelated(kAnswerYes);
    earlier.setHNCRelated(kAnswerNo);
    VisitRelatedBoxes hncOnly = prepared(allowing({HNC}), earlier);
    EXPECT_TRUE(hncOnly.checked(no(HNC)));
    TDSNData out = earlier;
    hncOnly.GetRelated(out);
    EXPECT_EQ(out.MSTRelated(), kNotAnswered);
    EXPECT_EQ(out.HNCRelated(), kAnswerNo);

    // An exposure stored Yes with SC unanswered: SC is shown as No.
    TDSNData exposed;
    exposed.setECRelated(kAnswerYes);
    VisitRelatedBoxes e = prepared(allowingAll(), exposed);
    EXPECT_TRUE(e.checked(yes(EC)) && e.checked(no(SC)) && !e.checked(yes(SC)));
}

// The dialog is reused within the run: a later preparation that no longer asks about
// service connection does not keep the SC Yes of the earlier one, which would close the
// exposures and excuse them at OK.
TEST(VisitRelatedRulesTest, APreparationForgetsBoxesOfQuestionsNoLongerAsked)
{
    VisitRelatedBoxes b = prepared(allowing({SC, AO, CV}));
    b.setChecked(yes(SC), true);
    TDSNData data;
    b.GetRelated(data);
    ASSERT_EQ(data.SCRelated(), kAnswerYes);

    b.InitAllow(allowing({AO, IR}));
    b.InitRelated(data);
    EXPECT_FALSE(b.checked(yes(SC)) || b.checked(no(SC)) || b.enabled(yes(SC)));
    EXPECT_FALSE(b.checked(yes(CV))) << "CV is not asked now";
    for (SCQuestion q : {AO, IR})
        EXPECT_TRUE(b.enabled(yes(q)) && b.enabled(no(q))) << q;
    b.GetRelated(data);
    const std::optional<MissingSCAnswer> m =
        missingSCAnswer(b.conditions(), data, b.checked(yes(SC)));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->caption, s("Agent Orange Exposure Required"));
    EXPECT_EQ(data.SCRelated(), kNotAnswered);
}

TEST(VisitRelatedRulesTest, OkChecksMissingAnswersInTheirOrder)
{
    // Every question allowed and unanswered: the checks come one by one as each is answered.
    const struct
    {
        SCQuestion answered; // answered before the check
        const char *caption;
        const char *text;
    } steps[] = {
        {SC, "Service Connection Required",
         "Need to choose Yes or No for Service Connected Condition to receive DSN credit."},
        {AO, "Agent Orange Exposure Required",
         "Need to choose Yes or No for Agent Orange Exposure to receive DSN credit."},
        {IR, "Ionizing Radiation Required",
         "Need to choose Yes or No for Ionizing Radiation to receive DSN credit."},
        {EC, "Southwest Asia Condition Required",
         "Need to choose Yes or No for Southwest Asia Condition to receive DSN credit."},
        {MST, "MST Required", "Need to choose Yes or No for MST to receive DSN credit."},
        {HNC, "Head and/or Neck Cancer Required",
         "Need to choose Yes or No for Head and/or Neck Cancer to receive DSN credit."},
        {CV, "Service Connection Required",
         "Need to choose Yes or No for Combat Veteran to receive DSN credit."},
        {SHAD, "Shipboard Hazard and Defence Required",
         "Need to choose Yes or No for Shipboard Hazard and Defence to receive DSN credit."},
    };
    TDSNData data;
    for (const auto &step : steps) {
        const std::optional<MissingSCAnswer> m = missingSCAnswer(allowingAll(), data, false);
        ASSERT_TRUE(m) << step.caption;
        EXPECT_EQ(m->caption, s(step.caption));
        EXPECT_EQ(m->text, s(step.text));
        data.setAnswer(step.answered, kAnswerNo);
    }
    EXPECT_FALSE(missingSCAnswer(allowingAll(), data, false));

    // A question not allowed is never required; SC Yes leaves the exposures open, not the
    // others.
    EXPECT_FALSE(missingSCAnswer(TSCConditions(), TDSNData(), false));
    TDSNData scYes;
    scYes.setSCRelated(kAnswerYes);
    const std::optional<MissingSCAnswer> next = missingSCAnswer(allowingAll(), scYes, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->caption, s("MST Required"));
}

} // namespace
