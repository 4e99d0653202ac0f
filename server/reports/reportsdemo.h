// The large demo clinic: a few thousand invented patients with a year of visits each,
// generated from a seed at init --demo, so that the clinic reports count something real.
// Loaded by init --demo after the hand-written demo files (core/demodata.h), never by
// them, so the small demo clinic stays as it is written.
#pragma once

#include "server/core/store.h"

#include <QDate>
#include <QString>

namespace cvn::srv {

struct GeneratedClinic
{
    qint64 clinicId = 0; // the clinic must exist
    int patients = 0;
    qint64 firstPatient = 0; // the patients are numbered from here on
    quint64 seed = 1;
    QDate today; // the visits and draws are counted from this day
};

// Makes the clinic's patients, their records, visits, INRs and appointments in one
// transaction with one audit row. The same plan always makes the same rows. Returns why it
// was refused (an unknown clinic, patient numbers already taken), or empty text.
QString generateClinic(Store &store, const GeneratedClinic &plan);

// Reads the large clinic's file ("clinic", "param" and "generate" lines) and generates it.
// False with error (file and line) on a bad line.
bool loadGeneratedClinicDemoData(Store &store, const QString &path, QString &error);

} // namespace cvn::srv
