// The clinic's own records: patients and their enrolment in the anticoagulation clinic,
// clinics with their parameter records, indications, appointments and chart locks. They
// live in the same database as the users; every write runs in one BEGIN IMMEDIATE
// transaction together with its audit row.
#pragma once

#include "server/core/session.h"
#include "server/core/store.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cvn::srv {

// The clinic's tables, schema version 2 (core/store.cpp runs the steps in order).
const char *clinicSchema();

struct PatientRecord
{
    qint64 id = 0;
    QString name; // LAST,FIRST
    QString sex; // "M" or "F"
    QString ssn; // nine digits
    QDate birthDate;
    QString street1, street2, street3, city, state, zip;
    QString phoneHome, phoneWork, phoneCell;
    bool badAddress = false;
    // A temporary address counts between its dates (both included).
    QString tempStreet1, tempStreet2, tempCity, tempState, tempZip, tempPhone;
    QDate tempFrom, tempTo;
    bool active = true;
    qint64 homeClinicId = 0; // 0 when the patient has none
};

struct ClinicRecord
{
    qint64 id = 0;
    QString name; // what the clinic box shows and its identifier
    QString location; // the hospital location's name
    // "12;ANTICOAG CLINIC": what the program keeps as the clinic's location.
    QString locationText() const { return QString::number(id) + u';' + location; }
};

struct ChartLock
{
    qint64 patientId = 0;
    QString patientName;
    QString ssn;
    qint64 duz = 0;
    QString holderName;
    QString sessionKey; // which connection of which server run took it
    QString peer;
    QDateTime lockedAt;
};

enum class UnlockResult {
    Released,
    NotLocked,
    HeldByOther, // by another user whose session is live
};

enum class LockResult {
    Taken, // also when this session held it already
    HeldByOther,
    NoSuchPatient,
};

// The code system in force for a day: ICD-10-CM from 1 October 2015 on.
inline constexpr const char *kIcd10 = "ICD-10-CM";
inline constexpr const char *kIcd9 = "ICD-9-CM";
QString codeSystemOn(const QDate &day);

class ClinicStore
{
public:
    explicit ClinicStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    std::optional<PatientRecord> patient(qint64 id);
    void addPatient(const Actor &who, const PatientRecord &p);
    // The patient selected in the user's name, 0 for none.
    qint64 selectedPatient(qint64 duz);
    void selectPatient(const Actor &who, qint64 duz, qint64 patientId);

    bool isEnrolled(qint64 patientId);
    void enrol(const Actor &who, qint64 patientId, qint64 clinicId, const QDateTime &at);

    void addClinic(const Actor &who, const ClinicRecord &clinic);
    std::optional<ClinicRecord> clinic(qint64 id);
    QList<ClinicRecord> clinics(); // by name
    // The clinic the user works in, 0 for none.
    qint64 userClinic(qint64 duz);
    void setUserClinic(const Actor &who, qint64 duz, qint64 clinicId);

    // The names of the values of a clinic's parameter record.
    static QStringList parameterNames();
    // False when name is not one of parameterNames().
    bool setParameter(const Actor &who, qint64 clinicId, const QString &name, const QString &value);
    // Empty when the clinic has no record or the value is not set.
    QString parameter(qint64 clinicId, const QString &name);
    bool hasParameterRecord(qint64 clinicId);
    // The four lines of the record, or nothing when the clinic has none.
    std::optional<QStringList> parameterLines(qint64 clinicId);

    void addIndication(const Actor &who, const QString &text, const QString &code,
                       const QString &codeSystem);
    // "text^code" for the code system, in the clinic's order.
    QStringList indications(const QString &codeSystem);

    void addAppointment(const Actor &who, qint64 patientId, qint64 clinicId,
                        const QDateTime &clinicTime);
    // The first appointment of the patient in the clinic on that day (clinic time).
    std::optional<QDateTime> firstAppointmentOn(qint64 patientId, qint64 clinicId,
                                                const QDate &day);

    LockResult lockChart(const Actor &who, qint64 patientId, qint64 duz, const QString &sessionKey,
                         const QString &peer, const QDateTime &now);
    // Releases the chart unless it is held by another user on a session that is still
    // live: releasing one's own lock is always allowed, another user's only when it is
    // stale. Both the release and the refusal are audited.
    UnlockResult unlockChart(const Actor &who, qint64 patientId, qint64 duz);
    // The locks a session took, released when its user's session ends (another sign-on on
    // the same connection). Returns how many.
    int releaseSessionLocks(const Actor &who, const QString &sessionKey, const QString &why);
    std::optional<ChartLock> chartLock(qint64 patientId);
    QList<ChartLock> chartLocks(); // by patient name

private:
    Store &m_store;
    Database &m_db;
};

// The key of a session's sign-on in this server run: the run, the connection and the
// sign-on on it. Connection numbers start again at every start, so a lock left by a
// connection of an earlier run never matches a new one, and the next user signing on on a
// connection never matches the previous user's.
QString sessionKey(const Session &session);

// A hold on the session key: while one is held, the key counts as live. The listener drops
// the session (and its hold) when the connection ends.
std::shared_ptr<const void> liveSessionHold(const QString &sessionKey);
bool isLiveSession(const QString &sessionKey);

// The lock sub-fields of the record load for the asking session: "1|holder" when another
// session holds the chart, "0" when it is free or held by this very session.
QString chartLockFlag(ClinicStore &clinics, qint64 patientId, const Session &session);

} // namespace cvn::srv
