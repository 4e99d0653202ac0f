// The encounter data of the clinic's patients: each veteran's service connection (the rated
// percentage and disabilities the service-connection dialog shows, and which of the eight
// service-connection and exposure questions apply to the patient's encounters), and the
// encounters filed with a completed visit. Every write runs in one BEGIN IMMEDIATE
// transaction together with its audit row.
#pragma once

#include "server/core/store.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace cvn::srv {

// The encounter tables, a schema step of core/store.cpp.
const char *encounterSchema();

// The eight questions in the order of the wire: SC, AO, IR, EC, MST, HNC, CV, SHAD.
inline constexpr int kScQuestions = 8;
// "SC" .. "SHAD" by position.
QString scQuestionTag(int question);

// Whether a question is asked for the patient, and with the default-answer flag.
enum class ScAsk : int { No = 0, Yes = 1, YesWithDefault = 2 };

struct RatedDisability
{
    QString name;
    int percent = 0;
};

struct ServiceConnection
{
    qint64 patientId = 0;
    // The combined rating; none when the veteran is not service connected.
    std::optional<int> percent;
    QList<RatedDisability> disabilities; // in the order they are shown
    std::array<ScAsk, kScQuestions> questions {};
};

// An answer of the service-connection string: none when not answered.
using ScAnswer = std::optional<bool>;

struct EncounterRecord
{
    qint64 id = 0;
    qint64 patientId = 0;
    qint64 providerDuz = 0;
    qint64 cosignerDuz = 0; // 0 when none
    QString extraItem;
    QString visitCode;
    QString indicationCode;
    std::array<ScAnswer, kScQuestions> answers {};
    qint64 locationId = 0;
    QString encounterDate; // the server date as filed
    QString serviceCategory;
    QString indicationText;
    QString primaryCode, primaryText;
    QString secondaryCode, secondaryText;
    qint64 filedBy = 0; // the signed-on user who filed it
    QString filedAt; // ISO UTC
};

class EncounterStore
{
public:
    explicit EncounterStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Replaces the patient's service connection with its disabilities.
    void setServiceConnection(const Actor &who, const ServiceConnection &sc);
    // None for a patient without a service-connection record (no veteran data on file).
    std::optional<ServiceConnection> serviceConnection(qint64 patientId);

    // Files the encounter; its number.
    qint64 addEncounter(const Actor &who, const EncounterRecord &e, const QDateTime &now);
    // The patient's encounters, oldest first.
    QList<EncounterRecord> encounters(qint64 patientId);

private:
    Store &m_store;
    Database &m_db;
};

} // namespace cvn::srv
