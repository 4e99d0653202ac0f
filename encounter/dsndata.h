// The encounter record of the run: the answers to the eight service-connection and exposure
// questions, which questions the server allows for this patient and encounter, and the
// strings that file the encounter with "QXKTX DSNSET". Widget-free.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace cvn {

// The eight questions in the order used everywhere: result pieces, string tags, answers.
enum SCQuestion : int { SC = 0, AO, IR, EC, MST, HNC, CV, SHAD };
inline constexpr int kSCQuestionCount = 8;
// The Yes and No boxes of every question.
inline constexpr std::size_t kSCBoxCount = 2 * static_cast<std::size_t>(kSCQuestionCount);
inline constexpr std::array<SCQuestion, kSCQuestionCount> kSCQuestions {SC,  AO,  IR, EC,
                                                                        MST, HNC, CV, SHAD};

// The answers: -1 not answered (or not applicable), 0 No, 1 Yes.
inline constexpr int kNotAnswered = -1;
inline constexpr int kAnswerNo = 0;
inline constexpr int kAnswerYes = 1;

// "SC", "AO" ... "SHAD": the tag of the question in the service-connection string.
QString scTag(SCQuestion question);

// The server procedure with literal parameters, returning its result lines; broker failures
// are thrown (the program's procedure call).
using EncounterProcedureCall =
    std::function<QStringList(const QString &procedure, const QStringList &parameters)>;
// The server call of a handler: nothing when it failed (the failure has been shown).
using EncounterGuardedCall = std::function<std::optional<QStringList>(
    const QString &procedure, const QStringList &parameters)>;

} // namespace cvn

// Which questions may be asked for this patient and encounter (Allow) and the server's
// default-answer flag of each (Dflt, carried, not acted on).
struct TSCConditions
{
    bool SCAllow = false;
    bool SCDflt = false;
    bool AOAllow = false;
    bool AODflt = false;
    bool IRAllow = false;
    bool IRDflt = false;
    bool ECAllow = false;
    bool ECDflt = false;
    bool MSTAllow = false;
    bool MSTDflt = false;
    bool HNCAllow = false;
    bool HNCDflt = false;
    bool CVAllow = false;
    bool CVDflt = false;
    bool SHDAllow = false;
    bool SHDDflt = false;
    bool AskAny = false;

    bool allow(cvn::SCQuestion question) const;
    bool dflt(cvn::SCQuestion question) const;
    void setFlags(cvn::SCQuestion question, bool allowed, bool defaulted);
};

namespace cvn {

// The conditions from the first line of "QXWDSN SCSEL": eight ";" pieces, each "Allow^Dflt"
// where "1" is true and anything else (a missing piece too) false; AskAny computed.
TSCConditions scConditionsFromLine(const QString &line);

} // namespace cvn

// The one encounter record of the run, created at program start and kept to the end. Its
// answers are never reset by the program: the answers of one completion are the starting
// answers of the next one in the same run.
class TDSNData
{
public:
    TDSNData();

    bool Updated() const { return FUpdated; }
    void setUpdated(bool value) { FUpdated = value; }
    // Set once writing an answer changed its value.
    bool SCChanged() const { return FSCChanged; }

    // Every answer not answered; SCChanged stays as it is.
    void Clear();

    int SCRelated() const { return answer(cvn::SC); }
    int AORelated() const { return answer(cvn::AO); }
    int IRRelated() const { return answer(cvn::IR); }
    int ECRelated() const { return answer(cvn::EC); }
    int MSTRelated() const { return answer(cvn::MST); }
    int HNCRelated() const { return answer(cvn::HNC); }
    int CVRelated() const { return answer(cvn::CV); }
    int SHADRelated() const { return answer(cvn::SHAD); }
    void setSCRelated(int value) { setAnswer(cvn::SC, value); }
    void setAORelated(int value) { setAnswer(cvn::AO, value); }
    void setIRRelated(int value) { setAnswer(cvn::IR, value); }
    void setECRelated(int value) { setAnswer(cvn::EC, value); }
    void setMSTRelated(int value) { setAnswer(cvn::MST, value); }
    void setHNCRelated(int value) { setAnswer(cvn::HNC, value); }
    void setCVRelated(int value) { setAnswer(cvn::CV, value); }
    void setSHADRelated(int value) { setAnswer(cvn::SHAD, value); }

    // The answer to a question by its place in the fixed order.
    int answer(cvn::SCQuestion question) const;
    // Stores the value and sets SCChanged when it differs from the stored one.
    void setAnswer(cvn::SCQuestion question, int value);

    // "^SC~<a>^AO~<a>^IR~<a>^EC~<a>^MST~<a>^HNC~<a>^CV~<a>^SHAD~<a>", each answer "1", "0",
    // or nothing when not answered.
    QString GetSCString() const;

private:
    bool FUpdated = false;
    bool FSCChanged = false;
    std::array<qint32, cvn::kSCQuestionCount> m_answers {};
};

namespace cvn {

// The visit-type controls of the main form and what each one is checked as.
struct VisitTypeChoice
{
    bool rbPhoneS = false; // "&simple"
    bool rbPhoneC = false; // "co&mplex"
    bool rbOVisit = false; // "i&nitial office"
    bool rbSoffice = false; // "subse&quent office"
    bool rbOclass = false; // "&orientation class"
    bool rbLetter = false; // "&letter sent"
    bool ckbNone = false; // "Do not file data for this visit"
};

// The clinic's codes and locations for the encounter (site parameters).
struct EncounterSite
{
    QString VisitCodePhoneSimple;
    QString VisitCodePhoneComplex;
    QString VisitCodeInitialOffice;
    QString VisitCodeSubsequentOffice;
    QString VisitCodeOrientationClass;
    QString VisitCodeLetter;
    QString FaceToFaceLocation;
    QString PhoneLocation;
};

// The site's code for the chosen visit type: the controls are tested in the order of the
// struct and a later match overrides an earlier one; "Do not file" gives "0"; empty when
// nothing is chosen.
QString VisitTypeCode(const VisitTypeChoice &choice, const EncounterSite &site);

struct EncounterPlace
{
    QString location; // EncounterLocation
    QString serviceCategory; // ServiceCategory: "T" on the phone location, else "A"
};
// Phone and letter visits are filed under the phone location with category "T", every
// other visit under the face-to-face location with category "A".
EncounterPlace encounterPlaceFor(const QString &visitTypeCode, const EncounterSite &site);

// What "QXKTX DSNSET" files, named as the main form keeps it.
struct DSNSetValues
{
    QString PatientId;
    QString ProviderId; // the signed-on user
    QString CosignerId; // the chosen cosigner or order provider; empty for none
    QString EncounterExtraItem;
    QString VisitTypeCode;
    QString IndicationCode; // the text of edtICD9 (blanks around it are dropped)
    QString EncounterLocation;
    QString EncounterDate;
    QString ServiceCategory;
    QString IndicationText; // what cbxIndic shows
    QString AutoPrimaryIndicCode;
    QString AutoPrimaryIndicText;
    QString AutoSecondaryIndicCode;
    QString AutoSecondaryIndicText;
};

// "provider|extra item|visit code|indication code|SC string", the provider being
// "cosigner~provider" when a cosigner is chosen.
QString encounterDataString(const DSNSetValues &values, const TDSNData &data);

// The eight parameters of "QXKTX DSNSET" in order.
QStringList dsnSetParameters(const DSNSetValues &values, const TDSNData &data);

// Files the encounter ("QXKTX DSNSET"); its result is not read. Broker failures are thrown.
void fileEncounterData(const EncounterProcedureCall &call, const DSNSetValues &values,
                       const TDSNData &data);

} // namespace cvn
