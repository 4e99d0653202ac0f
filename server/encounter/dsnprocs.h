// The encounter area's service-connection procedures: which questions apply to a patient's
// encounter ("QXWDSN SCSEL"), the patient's rated disabilities ("QXWDSN SCDIS") and the
// filing of the encounter of a completed visit ("QXKTX DSNSET").
#pragma once

#include "server/encounter/dsnstore.h"

#include <QString>

#include <optional>

namespace cvn::srv {

class ProcedureRegistry;

void registerDsnProcedures(ProcedureRegistry &registry);

// The fields of the encounter data string "provider|extra item|visit code|indication
// code|^SC~a^AO~a^IR~a^EC~a^MST~a^HNC~a^CV~a^SHAD~a" (provider "cosigner~user" or "user");
// the users are not looked up here. The error says what is wrong with the text.
struct EncounterDataFields
{
    qint64 providerDuz = 0;
    qint64 cosignerDuz = 0;
    QString extraItem;
    QString visitCode;
    QString indicationCode;
    std::array<ScAnswer, kScQuestions> answers {};
};
std::optional<EncounterDataFields> parseEncounterData(const QString &text, QString &error);

// The answers of "^SC~a^AO~a ... ^SHAD~a": every tag once, in order, each answer "1", "0" or
// nothing.
std::optional<std::array<ScAnswer, kScQuestions>> parseScString(const QString &text);

} // namespace cvn::srv
