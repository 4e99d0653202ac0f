/*
 * Turns the server's lines on locked charts into list items, the unlock parameter and the refusal
 * message. An item stays the whole line, since its first piece identifies the patient and the
 * second names them in the message.
 */
#include "app/reports/unlockrecord.h"

#include "common/pieces.h"

namespace cvn {

QStringList parseLockedPatients(const QStringList &lines)
{
    QStringList items;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            items.append(line);
    }
    return items;
}

QString lockedPatientDisplayText(const QString &item)
{
    // The loop drops trailing tabs, which are control characters: a name and 1234 lose the last
    // tab, a name without digits loses both.
    QString text = Piece(item, 2) + u'\t' + Piece(item, 3) + u'\t';
    while (!text.isEmpty()
           && (text.back() == u' ' || text.back().category() == QChar::Other_Control))
        text.chop(1);
    return text;
}

QString lockedPatientListCaption()
{
    return QStringLiteral("Choose a Patient whose Corvane Record is locked.");
}

QString lockedPatientListSpokenHint()
{
    return QStringLiteral("Type patient name, last initial/last 4, or use the up or down cursor "
                          "keys to find the patient whose record you wish to unlock.");
}

std::optional<QString> unlockParameterFor(const QString &selectedItem)
{
    const QString patient = Piece(selectedItem, 1).trimmed();
    if (patient.isEmpty())
        return std::nullopt;
    return patient;
}

std::optional<AppMessage> unlockRefusal(const QString &selectedItem, const QStringList &lines)
{
    const QString answer = lines.value(0);
    // Just an exact "0" counts as a refusal. With no lines, value(0) is an empty string and
    // nothing is returned.
    if (Piece(answer, 1) != u"0")
        return std::nullopt;
    QString reason = Piece(answer, 2).trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("the server did not release it");
    return AppMessage {QStringLiteral("Chart for ") + Piece(selectedItem, 2)
                           + QStringLiteral(" was not unlocked; ") + reason + u'.',
                       QStringLiteral("Unlock Record"), MB_OK | MB_ICONINFORMATION};
}

} // namespace cvn
