/*
 * Turns the server's indication lines into the list for the box, works out what a pick from that
 * list changes, and checks the indication when the box is left. A pick goes through
 * chooseIndication first; only when that sets openLookup does the lookup's answer go to
 * chooseOtherIndication, with the index picked before. The functions share no state: each returns
 * a fresh result for the caller to show.
 */
#include "app/record/indications.h"

#include "common/pieces.h"

namespace cvn {

QString otherIndicationItem()
{
    return QStringLiteral("Other");
}

std::optional<QStringList> parseIndications(const QStringList &lines, const SiteParameters &site)
{
    // A broken list differs from an empty one: no lines at all still give a list that holds just
    // "Other".
    if (!lines.isEmpty() && lines.first() == u"0")
        return std::nullopt;
    QStringList items;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString code = Piece(line, 2);
        // The parameter must be set before it is compared; otherwise an unset one would equal the
        // empty code of an item without a code and drop that item.
        if (!site.AutoPrimaryIndicCode.isEmpty() && code == site.AutoPrimaryIndicCode)
            continue;
        if (!site.AutoSecondaryIndicCode.isEmpty() && code == site.AutoSecondaryIndicCode)
            continue;
        items.append(line);
    }
    items.append(otherIndicationItem());
    return items;
}

AppMessage indicationsCorruptMessage()
{
    return {QStringLiteral("QXKT INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."),
            QStringLiteral("Configuration Required"), MB_OK | MB_ICONSTOP};
}

IndicationChoice chooseIndication(const QStringList &items, int index)
{
    IndicationChoice choice;
    choice.items = items;
    // An index of -1 (nothing selected) or past the end leaves selected at -1 and icdText unset,
    // so the code box is not touched.
    if (index < 0 || index >= items.size())
        return choice;
    choice.selected = index;
    const QString &item = items.at(index);
    // For "Other" icdText stays unset until the lookup has answered. An ordinary item without a
    // code sets it to an empty text, which clears the box.
    if (Piece(item, 1) == otherIndicationItem())
        choice.openLookup = true;
    else
        choice.icdText = Piece(item, 2);
    return choice;
}

IndicationChoice chooseOtherIndication(const QStringList &items, int rememberedIndex,
                                       const QString &lookupResult)
{
    IndicationChoice choice;
    choice.items = items;
    const QString code = Piece(lookupResult, 1);
    // A cancelled lookup keeps the selection but sets an empty code text, so the code of an
    // earlier pick does not linger.
    if (lookupResult.isEmpty() || code.isEmpty()) {
        choice.selected = rememberedIndex;
        choice.icdText = QString();
        return choice;
    }
    // The lookup answers code first, the list holds text first: "X1^Beta" becomes "Beta^X1".
    const QString item = Piece(lookupResult, 2) + u'^' + code;
    if (items.contains(item)) {
        choice.selected = rememberedIndex;
        return choice;
    }
    // The list keeps the server's order; the new item goes where it sorts by its text,
    // and "Other" stays last.
    QStringList rebuilt = items;
    // "Other" is taken off before the search so that nothing can be inserted behind it; it is put
    // back below.
    if (!rebuilt.isEmpty() && rebuilt.last() == otherIndicationItem())
        rebuilt.removeLast();
    qsizetype at = 0;
    // With "Alpha^1", "Gamma^3" and the new "Beta^2" the search stops at 1, which is also the new
    // selection. An equal text lets the new item go behind the existing one.
    while (at < rebuilt.size()
           && Piece(rebuilt.at(at), 1).compare(Piece(item, 1), Qt::CaseInsensitive) <= 0)
        ++at;
    rebuilt.insert(at, item);
    rebuilt.append(otherIndicationItem());
    choice.items = rebuilt;
    choice.selected = static_cast<int>(at);
    choice.icdText = code;
    return choice;
}

std::optional<AppMessage> checkIndicationOnLeave(bool isNewPatient, const QString &indicationText,
                                                 bool encounterGroupEnabled, const QString &icdText,
                                                 bool icd10Active)
{
    const QString system = codeSystemName(icd10Active);
    const QString caption = QStringLiteral("Indication Required");
    if (isNewPatient && indicationText.isEmpty()) {
        return AppMessage {QStringLiteral("Indication is required for New Patients.\r\n"
                                          "Please choose a valid ")
                               + system + QStringLiteral(" indication..."),
                           caption, MB_OK | MB_ICONWARNING};
    }
    if (!encounterGroupEnabled)
        return std::nullopt;
    // "Other" by itself does not stand here, even with a code beside it.
    if (indicationText != otherIndicationItem() && !icdText.isEmpty())
        return std::nullopt;
    return AppMessage {QStringLiteral("No specific indication entered.\r\nPlease choose a valid ")
                           + system + QStringLiteral(" indication..."),
                       caption, MB_OK | MB_ICONWARNING};
}

} // namespace cvn
