// Who must have a note cosigned, by whom by default, and the consults waiting for the
// clinic: the cosignature rules (a document title for a user), each user's default
// cosigner, and the patients' consult requests with their completion by a note. Every
// write runs in one BEGIN IMMEDIATE transaction together with its audit row.
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace cvn::srv {

// The cosigner and consult tables, a schema step of core/store.cpp.
const char *cosignSchema();

struct CosignRule
{
    QString title; // upper case
    qint64 userDuz = 0;
    QString userName;
};

// A provider who may cosign: a user holding the PROVIDER key.
struct CosignerEntry
{
    qint64 duz = 0;
    QString name;
    QString title;
};

enum class ConsultStatus { Pending, Complete };

struct ConsultRecord
{
    qint64 id = 0;
    qint64 patientId = 0;
    QString service;
    QDate requestedOn;
    QString reason;
    ConsultStatus status = ConsultStatus::Pending;
    qint64 noteId = 0; // the note that completed it
    qint64 completedBy = 0;
    QString completedAt; // ISO UTC
};

class CosignStore
{
public:
    explicit CosignStore(Store &store)
        : m_store(store)
        , m_db(store.db())
    { }

    // Notes of this title written by this user need a cosigner. False when the rule
    // existed already (nothing written).
    bool requireCosignature(const Actor &who, const QString &title, qint64 userDuz);
    // False when there was no such rule.
    bool waiveCosignature(const Actor &who, const QString &title, qint64 userDuz);
    bool requiresCosignature(const QString &title, qint64 userDuz);
    QList<CosignRule> rules();

    // cosignerDuz 0 removes the user's default cosigner.
    void setDefaultCosigner(const Actor &who, qint64 userDuz, qint64 cosignerDuz);
    std::optional<CosignerEntry> defaultCosigner(qint64 userDuz);

    // Providers whose names begin with prefix (upper case), in name order (descending when
    // backwards), at most limit of them; disabled users are left out.
    QList<CosignerEntry> cosigners(const QString &prefix, bool backwards, int limit);
    bool mayCosign(qint64 duz);

    qint64 addConsult(const Actor &who, const ConsultRecord &c);
    QList<ConsultRecord> pendingConsults(qint64 patientId, const QString &service);
    QList<ConsultRecord> consults(qint64 patientId);
    std::optional<ConsultRecord> consult(qint64 id);
    // Completes a pending consult with the note; false when it is not pending (nothing
    // written).
    bool completeConsult(const Actor &who, qint64 id, qint64 noteId, qint64 providerDuz,
                         const QDateTime &now);

private:
    Store &m_store;
    Database &m_db;
};

} // namespace cvn::srv
