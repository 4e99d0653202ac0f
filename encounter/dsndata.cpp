/*
 * Turns the server's question flags, the stored answers and the chosen visit type into the texts
 * that file an encounter. SCQuestion is the shared index: it selects the piece of the server line,
 * the tag, the flag pair and the answer. Filing runs from fileEncounterData through
 * dsnSetParameters and encounterDataString to GetSCString. The visit code and place are worked out
 * separately and reach the filing only as fields of DSNSetValues.
 */
#include "encounter/dsndata.h"

#include "common/pieces.h"

namespace cvn {

namespace {

// Indexed by SCQuestion, so the order must follow the enum; these tags go into the filed string.
constexpr const char16_t *kTags[kSCQuestionCount] = {u"SC",  u"AO",  u"IR", u"EC",
                                                     u"MST", u"HNC", u"CV", u"SHAD"};

} // namespace

QString scTag(SCQuestion question)
{
    return QString::fromUtf16(kTags[question]);
}

TSCConditions scConditionsFromLine(const QString &line)
{
    TSCConditions c;
    for (SCQuestion q : kSCQuestions) {
        // Questions count from 0 and pieces from 1, so AO (1) reads the second piece; "1^0" there
        // allows the question with its default flag off.
        const QString flags = Piece(line, u';', q + 1);
        c.setFlags(q, Piece(flags, u'^', 1) == u"1", Piece(flags, u'^', 2) == u"1");
    }
    return c;
}

QString VisitTypeCode(const VisitTypeChoice &choice, const EncounterSite &site)
{
    QString code;
    if (choice.rbPhoneS)
        code = site.VisitCodePhoneSimple;
    if (choice.rbPhoneC)
        code = site.VisitCodePhoneComplex;
    if (choice.rbOVisit)
        code = site.VisitCodeInitialOffice;
    if (choice.rbSoffice)
        code = site.VisitCodeSubsequentOffice;
    if (choice.rbOclass)
        code = site.VisitCodeOrientationClass;
    if (choice.rbLetter)
        code = site.VisitCodeLetter;
    // Tested last so that it replaces any code picked above: rbLetter together with ckbNone gives
    // "0".
    if (choice.ckbNone)
        code = QStringLiteral("0");
    return code;
}

// An empty code is ruled out first, because a site code left empty would equal it and send a visit
// without a type to the phone location.
EncounterPlace encounterPlaceFor(const QString &visitTypeCode, const EncounterSite &site)
{
    // Compared by code, as the filing does: a clinic that gives an office visit the code of
    // a phone visit files both on the phone location.
    const bool phone = !visitTypeCode.isEmpty()
        && (visitTypeCode == site.VisitCodePhoneSimple
            || visitTypeCode == site.VisitCodePhoneComplex
            || visitTypeCode == site.VisitCodeLetter);
    if (phone)
        return {site.PhoneLocation, QStringLiteral("T")};
    return {site.FaceToFaceLocation, QStringLiteral("A")};
}

QString encounterDataString(const DSNSetValues &values, const TDSNData &data)
{
    const QString provider = values.CosignerId.isEmpty()
        ? values.ProviderId
        : values.CosignerId + u'~' + values.ProviderId;
    // Empty values still take their place between the bars, so each part keeps its position.
    return QStringList {provider, values.EncounterExtraItem, values.VisitTypeCode,
                        values.IndicationCode.trimmed(), data.GetSCString()}
        .join(u'|');
}

QStringList dsnSetParameters(const DSNSetValues &values, const TDSNData &data)
{
    // The parameters carry no names, so their order is what identifies them. An indication pair
    // with both halves empty is still sent, as "^".
    return {values.PatientId,
            encounterDataString(values, data),
            values.EncounterLocation,
            values.EncounterDate,
            values.ServiceCategory,
            values.IndicationText,
            values.AutoPrimaryIndicCode + u'^' + values.AutoPrimaryIndicText,
            values.AutoSecondaryIndicCode + u'^' + values.AutoSecondaryIndicText};
}

void fileEncounterData(const EncounterProcedureCall &call, const DSNSetValues &values,
                       const TDSNData &data)
{
    call(QStringLiteral("QXKTX DSNSET"), dsnSetParameters(values, data));
}

} // namespace cvn

bool TSCConditions::allow(cvn::SCQuestion question) const
{
    switch (question) {
    case cvn::SC:
        return SCAllow;
    case cvn::AO:
        return AOAllow;
    case cvn::IR:
        return IRAllow;
    case cvn::EC:
        return ECAllow;
    case cvn::MST:
        return MSTAllow;
    case cvn::HNC:
        return HNCAllow;
    case cvn::CV:
        return CVAllow;
    case cvn::SHAD:
        return SHDAllow;
    }
    // Reached only by a value outside the enum, which counts as not allowed.
    return false;
}

bool TSCConditions::dflt(cvn::SCQuestion question) const
{
    switch (question) {
    case cvn::SC:
        return SCDflt;
    case cvn::AO:
        return AODflt;
    case cvn::IR:
        return IRDflt;
    case cvn::EC:
        return ECDflt;
    case cvn::MST:
        return MSTDflt;
    case cvn::HNC:
        return HNCDflt;
    case cvn::CV:
        return CVDflt;
    case cvn::SHAD:
        return SHDDflt;
    }
    return false;
}

void TSCConditions::setFlags(cvn::SCQuestion question, bool allowed, bool defaulted)
{
    // The rows follow the enum order, since question picks the row. AskAny is recomputed from all
    // eight Allow flags each time, so withdrawing the last allowed question turns it off again.
    bool *flags[][2] = {{&SCAllow, &SCDflt}, {&AOAllow, &AODflt},   {&IRAllow, &IRDflt},
                        {&ECAllow, &ECDflt}, {&MSTAllow, &MSTDflt}, {&HNCAllow, &HNCDflt},
                        {&CVAllow, &CVDflt}, {&SHDAllow, &SHDDflt}};
    *flags[question][0] = allowed;
    *flags[question][1] = defaulted;
    AskAny =
        SCAllow || AOAllow || IRAllow || ECAllow || MSTAllow || HNCAllow || CVAllow || SHDAllow;
}

TDSNData::TDSNData()
{
    // The member's own initializer leaves zeros, which would read as No for every question.
    m_answers.fill(cvn::kNotAnswered);
}

void TDSNData::Clear()
{
    m_answers.fill(cvn::kNotAnswered);
}

int TDSNData::answer(cvn::SCQuestion question) const
{
    return m_answers.at(question);
}

void TDSNData::setAnswer(cvn::SCQuestion question, int value)
{
    // Storing an equal value must not raise the flag. Nothing in this class lowers it again, so an
    // answer going from 1 to 0 and back to 1 leaves it set.
    if (m_answers.at(question) == value)
        return;
    m_answers.at(question) = value;
    FSCChanged = true;
}

QString TDSNData::GetSCString() const
{
    QString out;
    for (cvn::SCQuestion q : cvn::kSCQuestions) {
        out += u'^' + cvn::scTag(q) + u'~';
        const int a = answer(q);
        // Other values add nothing after the tilde, but the tag stays: SC yes, AO no and IR
        // unanswered begin "^SC~1^AO~0^IR~".
        if (a == cvn::kAnswerYes)
            out += u'1';
        else if (a == cvn::kAnswerNo)
            out += u'0';
    }
    return out;
}
