// Whether a note or the visit's lab orders need another provider, and the rules of the
// cosigner dialog that need no widget: the search text, the dialog's texts by purpose, how
// a list line is taken and what OK may do with it.
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cvn {

class VisitSession;

// CosignPurpose: why the dialog is shown.
enum CosignPurposeCode : int { CosignNone = 0, CosignNote = 1, CosignOrders = 2 };

// What "QXWTPP GETCOS" is asked for the name typed so far: in upper case without its last
// two characters, so that a slip in the last letters still finds the name; nothing for
// names shorter than three characters.
QString cosignerSearchText(const QString &typed);

// The dialog's caption, instruction and cancel button for a purpose.
struct CosignerDialogTexts
{
    QString caption;
    QString instruction;
    QString cancelText;
};
CosignerDialogTexts cosignerDialogTexts(int purpose);

// What the dialog starts with: the default cosigner's search, his name in the edit box
// and his line selected (empty lists and texts when there is no default cosigner).
struct CosignerDialogStart
{
    int purpose = CosignNone;
    QStringList lines;
    QString name;
    QString selectId; // piece 1 of the line to select; empty selects nothing
};

// Shows the cosigner dialog modally and returns once it is closed.
using ShowCosignerDialog = std::function<void(const CosignerDialogStart &)>;

// CheckCosigner: "1" when a cosigner (note) or a provider (orders) had to be chosen and the
// dialog has been shown and closed; otherwise "0", or for a note the server's answer. It
// reads CosignPurpose and empties CosignerId first. Broker failures are thrown: it runs
// inside the guard of the sequence that calls it.
QString CheckCosigner(VisitSession &session, const QString &title,
                      const ShowCosignerDialog &showDialog);

// A list line taken as the choice: the provider's number (piece 1) and name (piece 2).
struct CosignerChoice
{
    QString line;
    QString id;
    QString name;
};
CosignerChoice cosignerChoice(const QString &line);
// "0", "-1" and nothing are no provider.
bool isRecognisedCosigner(const QString &id);

// The boxes of OK when no provider can be taken, by purpose.
AppMessage noCosignerTypedMessage(int purpose);
AppMessage unrecognisedCosignerMessage(int purpose);
AppMessage cosignerUpdateFailedMessage();
// "DQM UPDATE RECORD" answers the document's number: anything but a number above 0 is a
// failure.
bool documentUpdateSucceeded(const QStringList &result);
// The box of a refused "DQM DELETE RECORD" (piece 1 "1", piece 2 the reason); none when the
// note was deleted.
std::optional<AppMessage> noteDeletionRefusal(const QStringList &result);

} // namespace cvn
