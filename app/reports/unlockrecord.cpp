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

} // namespace cvn
