// The discharge note's rules without a widget: which reason is chosen, when the note may
// be signed, and the reason sentence that opens the note (or the message that stops it).
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

enum class DischargeOption { None, Moved, Violated, DiscontinuedBy, Other };

struct DischargeInputs
{
    DischargeOption option = DischargeOption::None;
    QString clinicName;
    QString destination; // edtPMove
    QString discontinuedBy; // edtPDC
    QString discontinuedOn; // the date of dtpDC, as a short date
    QStringList reasons; // the lines of memDC
};

// DischargeReasons: each line of memDC preceded by a line break.
QString dischargeReasons(const QStringList &lines);

// btnDCsign while the options are chosen (before composing): the chosen option's inputs
// are filled.
bool dischargeSignAllowed(const DischargeInputs &in);

// btnDCsign while the memo is edited: with "other" a reason must be added to the sentence.
bool dischargeMemoSignAllowed(DischargeOption option, const QString &memoText,
                              const QString &dischargeText);

struct DischargeComposition
{
    // DischargeText; empty when composing stops.
    std::optional<QString> text;
    // Shown first; with "other" composing continues after it.
    std::optional<AppMessage> message;
};

DischargeComposition composeDischargeText(const DischargeInputs &in);

} // namespace cvn
