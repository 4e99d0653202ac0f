// The encounter record: its answers and the service-connection string, the conditions read
// from "QXWDSN SCSEL", the visit-type code with its location, and the strings of
// "QXKTX DSNSET".
#include "encounter/dsndata.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(DSNDataTest, ServiceConnectionStringHoldsEveryTagInOrder)
{
    const struct
    {
        std::array<int, kSCQuestionCount> answers; // SC AO IR EC MST HNC CV SHAD
        const char *expected;
    } cases[] = {
        {{-1, -1, -1, -1, -1, -1, -1, -1}, "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~"},
        {{1, 1, 1, 1, 1, 1, 1, 1}, "^SC~1^AO~1^IR~1^EC~1^MST~1^HNC~1^CV~1^SHAD~1"},
        {{0, -1, -1, -1, -1, -1, 1, -1}, "^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~"},
        // Each answer lands on its own tag.
        {{-1, 0, 1, -1, 0, 1, -1, 0}, "^SC~^AO~0^IR~1^EC~^MST~0^HNC~1^CV~^SHAD~0"},
    };
    for (const auto &c : cases) {
        TDSNData data;
        for (SCQuestion q : kSCQuestions)
            data.setAnswer(q, c.answers.at(q));
        EXPECT_EQ(data.GetSCString(), s(c.expected));
    }
}

TEST(DSNDataTest, OnlyAChangedAnswerCountsAsAChange)
{
    TDSNData data;
    for (SCQuestion q : kSCQuestions)
        EXPECT_EQ(data.answer(q), kNotAnswered);
    data.setMSTRelated(kNotAnswered);
    EXPECT_FALSE(data.SCChanged()) << "the value it already had";
    data.setHNCRelated(kAnswerNo);
    EXPECT_TRUE(data.SCChanged());
    EXPECT_EQ(data.HNCRelated(), kAnswerNo);
    // Clear forgets the answers, not that they changed.
    data.Clear();
    EXPECT_EQ(data.HNCRelated(), kNotAnswered);
    EXPECT_TRUE(data.SCChanged());
    // Each property writes its own answer.
    TDSNData named;
    named.setSCRelated(1);
    named.setAORelated(0);
    named.setIRRelated(1);
    named.setECRelated(0);
    named.setMSTRelated(1);
    named.setHNCRelated(0);
    named.setCVRelated(1);
    named.setSHADRelated(0);
    EXPECT_EQ(named.GetSCString(), s("^SC~1^AO~0^IR~1^EC~0^MST~1^HNC~0^CV~1^SHAD~0"));
}

TEST(DSNDataTest, ConditionsComeFromTheFirstLineOfScsel)
{
    const struct
    {
        const char *line;
        std::array<bool, kSCQuestionCount> allow;
        std::array<bool, kSCQuestionCount> dflt;
        bool askAny;
    } cases[] = {
        {"", {}, {}, false},
        {"0^0;0^0;0^0;0^0;0^0;0^0;0^0;0^0", {}, {}, false},
        // A bare 1 allows without the default flag.
        {"1", {true}, {}, true},
        {"1^1;0^1;1^0;0^0;1^1;0^0;1^0;0^1",
         {true, false, true, false, true, false, true, false},
         {true, true, false, false, true, false, false, true},
         true},
        // Fewer than eight pieces: the missing questions are not allowed.
        {";;;;1^0", {false, false, false, false, true}, {}, true},
        // Only "1" is true.
        {"Y^Y;2^2;1 ^ 1;^1", {}, {false, false, false, true}, false},
        {"0^0;0^0;0^0;0^0;0^0;0^0;0^0;1^0",
         {false, false, false, false, false, false, false, true},
         {},
         true},
    };
    for (const auto &c : cases) {
        const TSCConditions got = scConditionsFromLine(s(c.line));
        for (SCQuestion q : kSCQuestions) {
            EXPECT_EQ(got.allow(q), c.allow.at(q)) << c.line << " allow " << q;
            EXPECT_EQ(got.dflt(q), c.dflt.at(q)) << c.line << " dflt " << q;
        }
        EXPECT_EQ(got.AskAny, c.askAny) << c.line;
    }
    // The flags land in their named fields.
    const TSCConditions all = scConditionsFromLine(s("1^0;0^1;1^0;0^1;1^0;0^1;1^0;0^1"));
    EXPECT_TRUE(all.SCAllow && all.AODflt && all.IRAllow && all.ECDflt && all.MSTAllow
                && all.HNCDflt && all.CVAllow && all.SHDDflt);
    EXPECT_FALSE(all.SCDflt || all.AOAllow || all.IRDflt || all.ECAllow || all.MSTDflt
                 || all.HNCAllow || all.CVDflt || all.SHDAllow);
}

EncounterSite site()
{
    EncounterSite e;
    e.VisitCodePhoneSimple = s("99441");
    e.VisitCodePhoneComplex = s("99443");
    e.VisitCodeInitialOffice = s("99203");
    e.VisitCodeSubsequentOffice = s("99212");
    e.VisitCodeOrientationClass = s("99078");
    e.VisitCodeLetter = s("99499");
    e.FaceToFaceLocation = s("12");
    e.PhoneLocation = s("13");
    return e;
}

TEST(DSNDataTest, VisitTypeCodeAndWhereTheVisitIsFiled)
{
    const auto choose = [](void (*set)(VisitTypeChoice &)) {
        VisitTypeChoice c;
        set(c);
        return c;
    };
    const struct
    {
        VisitTypeChoice choice;
        const char *code;
        const char *location;
        const char *category;
    } cases[] = {
        {{}, "", "12", "A"},
        {choose([](VisitTypeChoice &c) { c.rbPhoneS = true; }), "99441", "13", "T"},
        {choose([](VisitTypeChoice &c) { c.rbPhoneC = true; }), "99443", "13", "T"},
        {choose([](VisitTypeChoice &c) { c.rbOVisit = true; }), "99203", "12", "A"},
        {choose([](VisitTypeChoice &c) { c.rbSoffice = true; }), "99212", "12", "A"},
        {choose([](VisitTypeChoice &c) { c.rbOclass = true; }), "99078", "12", "A"},
        // A letter is filed as a phone contact.
        {choose([](VisitTypeChoice &c) { c.rbLetter = true; }), "99499", "13", "T"},
        // A later control overrides an earlier one; "Do not file" overrides them all.
        {choose([](VisitTypeChoice &c) { c.rbPhoneS = c.rbSoffice = true; }), "99212", "12", "A"},
        {choose([](VisitTypeChoice &c) { c.rbOVisit = c.rbLetter = true; }), "99499", "13", "T"},
        {choose([](VisitTypeChoice &c) { c.rbLetter = c.ckbNone = true; }), "0", "12", "A"},
    };
    for (const auto &c : cases) {
        const QString code = VisitTypeCode(c.choice, site());
        EXPECT_EQ(code, s(c.code));
        const EncounterPlace place = encounterPlaceFor(code, site());
        EXPECT_EQ(place.location, s(c.location)) << c.code;
        EXPECT_EQ(place.serviceCategory, s(c.category)) << c.code;
    }
    // A site that defines no letter code does not file an unchosen visit as a phone one.
    EncounterSite noLetter = site();
    noLetter.VisitCodeLetter.clear();
    EXPECT_EQ(encounterPlaceFor(QString(), noLetter).serviceCategory, s("A"));
}

DSNSetValues values()
{
    DSNSetValues v;
    v.PatientId = s("1001");
    v.ProviderId = s("63");
    v.EncounterExtraItem = s("ANTICOAG MANAGEMENT");
    v.VisitTypeCode = s("99212");
    v.IndicationCode = s("  I48.91 ");
    v.EncounterLocation = s("12");
    v.EncounterDate = s("3261222.093");
    v.ServiceCategory = s("A");
    v.IndicationText = s("Atrial fibrillation");
    return v;
}

TEST(DSNDataTest, DsnsetParametersInTheirOrder)
{
    TDSNData data;
    data.setSCRelated(kAnswerNo);
    data.setCVRelated(kAnswerYes);
    const QStringList params = dsnSetParameters(values(), data);
    EXPECT_EQ(params,
              (QStringList {s("1001"),
                            s("63|ANTICOAG MANAGEMENT|99212|I48.91|^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1"
                              "^SHAD~"),
                            s("12"), s("3261222.093"), s("A"), s("Atrial fibrillation"), s("^"),
                            s("^")}));

    // With a cosigner the provider field is the cosigner's number, "~", the user's; the
    // site's automatic indications travel as code^text.
    DSNSetValues v = values();
    v.CosignerId = s("77");
    v.AutoPrimaryIndicCode = s("Z79.01");
    v.AutoPrimaryIndicText = s("Long term (current) use of anticoagulants");
    v.AutoSecondaryIndicCode = s("Z95.2");
    v.AutoSecondaryIndicText = s("Presence of prosthetic heart valve");
    const QStringList cosigned = dsnSetParameters(v, TDSNData());
    ASSERT_EQ(cosigned.size(), 8);
    EXPECT_EQ(cosigned.at(1),
              s("77~63|ANTICOAG MANAGEMENT|99212|I48.91|^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~"));
    EXPECT_EQ(cosigned.at(6), s("Z79.01^Long term (current) use of anticoagulants"));
    EXPECT_EQ(cosigned.at(7), s("Z95.2^Presence of prosthetic heart valve"));
    // A reader splits on "|" first: five fields, the last the whole service-connection string.
    const QStringList fields = cosigned.at(1).split(u'|');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.at(4), TDSNData().GetSCString());
}

TEST(DSNDataTest, FilingCallsDsnsetWithItsParameters)
{
    QString called;
    QStringList sent;
    const EncounterProcedureCall call = [&](const QString &procedure, const QStringList &params) {
        called = procedure;
        sent = params;
        return QStringList {s("1")};
    };
    TDSNData data;
    fileEncounterData(call, values(), data);
    EXPECT_EQ(called, s("QXKTX DSNSET"));
    EXPECT_EQ(sent, dsnSetParameters(values(), data));
}

} // namespace
