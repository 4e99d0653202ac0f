// Whether a cosigner or an order provider is needed, what the dialog starts with, and the
// rules of the dialog's choice and of the consult panel, over a recorded procedure call.
#include "app/notes/consults.h"
#include "app/notes/cosigner.h"
#include "app/shell/visitsession.h"

#include <QHash>

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// One recorded call, with its parameters in the order sent.
struct Call
{
    QString procedure;
    QStringList parameters;
};

// A session whose procedure call answers from a table and records every call.
struct Rig
{
    // Keyed by the procedure name alone, whatever the parameters. A procedure without an entry
    // answers with an empty list.
    QHash<QString, QStringList> answers;
    QList<Call> calls;
    // The lambda holds the address of this Rig, so a Rig has to stay where it was created for as
    // long as its session is used.
    VisitSession session {{[this](const QString &procedure, const QStringList &parameters) {
                               calls.append({procedure, parameters});
                               return answers.value(procedure);
                           },
                           {},
                           {}}};
    // Set when CheckCosigner asks for the dialog; empty means that it was not opened.
    std::optional<CosignerDialogStart> shown;

    // This id is expected back as the third parameter of the cosignature question.
    Rig() { session.values().ProviderId = s("63"); }

    // The purpose travels in the session's values and not as an argument, so it has to be set
    // before the call.
    QString check(int purpose, const QString &title = s("ANTICOAGULATION INTAKE NOTE"))
    {
        session.values().CosignPurpose = purpose;
        return CheckCosigner(session, title,
                             [this](const CosignerDialogStart &start) { shown = start; });
    }
    // Gives each call as its name and first parameter only, which is enough to tell the key
    // questions apart.
    QStringList procedures() const
    {
        QStringList names;
        for (const Call &c : calls)
            names.append(c.procedure
                         + (c.parameters.isEmpty() ? QString() : u' ' + c.parameters.first()));
        return names;
    }
};

// No provider is needed with QXES, or with QXELSE and PROVIDER together; one of the last two alone
// does not do.
TEST(CheckCosigner, OrdersNeedAProviderUnlessTheUserMayOrder)
{
    const struct
    {
        const char *name;
        bool es, elsewhere, provider;
        const char *answer;
    } cases[] = {
        {"QXES alone", true, false, false, "0"},
        {"QXELSE and PROVIDER", false, true, true, "0"},
        {"PROVIDER without QXELSE", false, false, true, "1"},
        {"QXELSE without PROVIDER", false, true, false, "1"},
        {"no keys", false, false, false, "1"},
    };
    for (const auto &c : cases) {
        Rig rig;
        rig.session.values().CosignerId = s("99");
        // A key that the user lacks becomes an empty string, which matches none of the three names
        // asked for.
        const QStringList keys = {c.es ? s("QXES") : QString(),
                                  c.elsewhere ? s("QXELSE") : QString(),
                                  c.provider ? s("PROVIDER") : QString()};
        // A session of its own, because the answer to a key question depends on the parameter
        // while the Rig's table looks only at the procedure. Calls are still recorded in the Rig
        // and other answers still come from its table.
        VisitSession keyed {{[&](const QString &procedure, const QStringList &parameters) {
                                 rig.calls.append({procedure, parameters});
                                 if (procedure == u"QXWU HASKEY")
                                     return QStringList {
                                         keys.contains(parameters.value(0)) ? s("1") : s("0")};
                                 return rig.answers.value(procedure);
                             },
                             {},
                             {}}};
        // Left over from an earlier choice: it must be gone after the check, also in the rows
        // where no provider is needed.
        keyed.values().CosignerId = s("99");
        keyed.values().CosignPurpose = CosignOrders;
        std::optional<CosignerDialogStart> shown;
        const QString answer =
            CheckCosigner(keyed, {}, [&](const CosignerDialogStart &st) { shown = st; });
        EXPECT_EQ(answer, s(c.answer)) << c.name;
        EXPECT_EQ(shown.has_value(), answer == u"1") << c.name;
        EXPECT_TRUE(keyed.values().CosignerId.isEmpty()) << c.name;
        // All three keys are asked for, in this order, even when QXES alone would settle the
        // answer.
        EXPECT_EQ(rig.procedures().mid(0, 3),
                  (QStringList {s("QXWU HASKEY QXES"), s("QXWU HASKEY QXELSE"),
                                s("QXWU HASKEY PROVIDER")}))
            << c.name;
        // The default cosigner is fetched only when the dialog is going to open.
        EXPECT_EQ(rig.procedures().contains(s("QXWTPP GETDCOS")), answer == u"1") << c.name;
    }
}

TEST(CheckCosigner, ANoteAsksTheServerForItsTitleAndTheUser)
{
    Rig rig;
    rig.answers.insert(s("DQM REQUIRES COSIGNATURE"), {s("0")});
    EXPECT_EQ(rig.check(CosignNote), s("0"));
    ASSERT_EQ(rig.calls.size(), 1);
    // The title, a fixed 0 and the user's id, in the order the server expects.
    EXPECT_EQ(rig.calls[0].parameters,
              (QStringList {s("ANTICOAGULATION INTAKE NOTE"), s("0"), s("63")}));
    EXPECT_FALSE(rig.shown);

    // Without a title nothing is asked and nobody is needed.
    Rig untitled;
    // The answer is an empty string here, not the 0 that the server gives for a note without need
    // of a cosigner.
    EXPECT_EQ(untitled.check(CosignNote, {}), QString());
    EXPECT_TRUE(untitled.calls.isEmpty());
    // Nor for no purpose at all.
    EXPECT_EQ(untitled.check(CosignNone), QString());
    EXPECT_TRUE(untitled.calls.isEmpty());
}

TEST(CheckCosigner, TheDefaultCosignerIsSearchedAndSelected)
{
    Rig rig;
    rig.answers.insert(s("DQM REQUIRES COSIGNATURE"), {s("1")});
    // Mixed case on purpose: the dialog shows the name as the server wrote it, while the search
    // below is made in upper case.
    rig.answers.insert(s("QXWTPP GETDCOS"), {s("44^Clinician,Demo")});
    const QStringList found {s("43^CLINICIAN,ANNA^PHYSICIAN"), s("44^CLINICIAN,DEMO^PHYSICIAN")};
    rig.answers.insert(s("QXWTPP GETCOS"), found);
    EXPECT_EQ(rig.check(CosignNote), s("1"));
    ASSERT_TRUE(rig.shown);
    EXPECT_EQ(rig.shown->purpose, CosignNote);
    EXPECT_EQ(rig.shown->lines, found);
    EXPECT_EQ(rig.shown->name, s("Clinician,Demo"));
    // The id comes from the default cosigner's line and picks the second row found, so the
    // selection does not simply fall on the first.
    EXPECT_EQ(rig.shown->selectId, s("44"));
    EXPECT_EQ(rig.session.values().DefaultCosignerLine, s("44^Clinician,Demo"));
    ASSERT_EQ(rig.calls.size(), 3);
    EXPECT_EQ(rig.calls[2].procedure, s("QXWTPP GETCOS"));
    // The whole name is searched. The rule that drops two letters from typed text would have given
    // CLINICIAN,DE here.
    EXPECT_EQ(rig.calls[2].parameters, (QStringList {s("CLINICIAN,DEMO"), s("1"), QString()}));
}

TEST(CheckCosigner, WithoutADefaultCosignerTheListStartsEmpty)
{
    Rig rig;
    rig.answers.insert(s("DQM REQUIRES COSIGNATURE"), {s("1^needs a cosigner")});
    // Only "1" itself asks for a cosigner: the answer is passed back as it is.
    EXPECT_EQ(rig.check(CosignNote), s("1^needs a cosigner"));
    EXPECT_FALSE(rig.shown);

    rig.answers.insert(s("DQM REQUIRES COSIGNATURE"), {s("1")});
    // Emptied so that the list checked below holds the second run alone.
    rig.calls.clear();
    EXPECT_EQ(rig.check(CosignNote), s("1"));
    ASSERT_TRUE(rig.shown);
    // GETDCOS has no entry in the table and so answers nothing. The dialog still opens, but
    // without a name there is no GETCOS search to fill its list.
    EXPECT_TRUE(rig.shown->lines.isEmpty());
    EXPECT_TRUE(rig.shown->name.isEmpty());
    EXPECT_TRUE(rig.shown->selectId.isEmpty());
    EXPECT_EQ(rig.procedures(),
              (QStringList {s("DQM REQUIRES COSIGNATURE ANTICOAGULATION INTAKE NOTE"),
                            s("QXWTPP GETDCOS")}));
}

// For example clini loses ni and becomes CLI. Text of one or two letters gives an empty search,
// and the dropped characters count whatever they are: o'b r loses the blank and the r.
TEST(CosignerRules, SearchTextDropsTheLastTwoLettersInUpperCase)
{
    const struct
    {
        const char *typed;
        const char *search;
    } cases[] = {{"", ""},        {"c", ""},        {"cl", ""},
                 {"cli", "C"},    {"clini", "CLI"}, {"Clinician,De", "CLINICIAN,"},
                 {"o'b r", "O'B"}};
    for (const auto &c : cases)
        EXPECT_EQ(cosignerSearchText(s(c.typed)), s(c.search)) << c.typed;
}

TEST(CosignerRules, ChoiceAndServerAnswers)
{
    const CosignerChoice c = cosignerChoice(s("44^CLINICIAN,DEMO^PHYSICIAN"));
    EXPECT_EQ(c.id, s("44"));
    EXPECT_EQ(c.name, s("CLINICIAN,DEMO"));
    // An empty id, 0 and -1 all stand for nobody chosen.
    for (const char *id : {"", "0", "-1"})
        EXPECT_FALSE(isRecognisedCosigner(s(id))) << id;
    EXPECT_TRUE(isRecognisedCosigner(s("44")));

    // An update succeeded when the answer is a positive number; blanks around it do no harm. Zero,
    // a negative number with a reason, plain text and no answer at all are failures.
    const struct
    {
        QStringList result;
        bool ok;
    } updates[] = {{{s("4711")}, true}, {{s("0")}, false}, {{s("-1^no such note")}, false},
                   {{s("abc")}, false}, {{}, false},       {{s(" 12 ")}, true}};
    for (const auto &u : updates)
        EXPECT_EQ(documentUpdateSucceeded(u.result), u.ok) << u.result.value(0).toStdString();

    // Here 0 is the good answer, the reverse of an update, and no answer is not a refusal either.
    // With 1 the text after the caret becomes part of the message.
    EXPECT_FALSE(noteDeletionRefusal({s("0")}));
    EXPECT_FALSE(noteDeletionRefusal({}));
    const std::optional<AppMessage> refused = noteDeletionRefusal({s("1^The note is signed.")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, s("Unable to delete note: The note is signed."));
    EXPECT_EQ(refused->caption, s("Deletion not Permitted"));

    EXPECT_EQ(cosignerDialogTexts(CosignNote).cancelText, s("&Cancel Note"));
    EXPECT_EQ(cosignerDialogTexts(CosignOrders).caption, s("Choose a Provider for the Order(s)."));
    EXPECT_EQ(noCosignerTypedMessage(CosignOrders).caption, s("Need Pharmacist"));
    EXPECT_EQ(unrecognisedCosignerMessage(CosignNote).caption, s("Select Cosigner"));
}

TEST(ConsultRules, WhichConsultOkResolves)
{
    // The pieces are date, consult number, service and reason; OK resolves by the second one.
    const QStringList one {s("12/01/26^501^ANTICOAGULATION CONSULT^New warfarin start")};
    const QStringList two {one.first(), s("12/15/26^502^ANTICOAGULATION CONSULT^Dose review")};
    // Folds both outcomes into one string so that they compare in one line: a consult number as it
    // is, a message as box and its caption.
    const auto chosen = [](const QStringList &lines, int row) {
        const std::variant<QString, AppMessage> r = consultToResolve(lines, row);
        return std::holds_alternative<QString>(r) ? std::get<QString>(r)
                                                  : u"box " + std::get<AppMessage>(r).caption;
    };
    // A single consult is taken without a selected row. With two, row -1 brings up the message,
    // and so does row 5, which lies beyond the list.
    EXPECT_EQ(chosen(one, -1), s("501"));
    EXPECT_EQ(chosen(two, -1), s("box Choose Consult"));
    EXPECT_EQ(chosen(two, 1), s("502"));
    EXPECT_EQ(chosen(two, 5), s("box Choose Consult"));

    EXPECT_TRUE(consultCompleted({s("1")}));
    EXPECT_FALSE(consultCompleted({s("0^not pending")}));
    EXPECT_FALSE(consultCompleted({}));
    // The display text joins the pieces with three blanks and leaves out the consult number.
    EXPECT_EQ(consultDisplayText(two[1]), s("12/15/26   ANTICOAGULATION CONSULT   Dose review"));
}

TEST(ConsultRules, NothingIsAskedWhenTheClinicHasConsultsOff)
{
    Rig rig;
    rig.session.values().PatientId = s("123");
    rig.session.site().ConsultService = s("ANTICOAGULATION CONSULT");
    // An answer is ready from the start, so the empty result below is due to the clinic's switch
    // and not to the server having nothing.
    rig.answers.insert(s("QXKTX CONSULT"), {s("12/01/26^501^X")});
    rig.session.site().ConsultsEnabled = 0;
    // No list at all, as opposed to an empty one, and the server is not called.
    EXPECT_FALSE(pendingConsults(rig.session));
    EXPECT_TRUE(rig.calls.isEmpty());
    // The setting is a number and not a flag: 0 turns consults off, while 999 counts as on.
    rig.session.site().ConsultsEnabled = 999;
    EXPECT_EQ(pendingConsults(rig.session), (QStringList {s("12/01/26^501^X")}));
    ASSERT_EQ(rig.calls.size(), 1);
    EXPECT_EQ(rig.calls[0].parameters, (QStringList {s("123"), s("ANTICOAGULATION CONSULT")}));
}

} // namespace
