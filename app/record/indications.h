// The primary indication box (cbxIndic) and its diagnosis code (edtICD9).
#pragma once

#include "app/record/siteparams.h"
#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// The last item of the indication list, which opens the diagnosis lookup.
QString otherIndicationItem();

// "QXKTSET INDICS": nothing when the list is broken (first line "0"), otherwise the items
// for cbxIndic: text ^ code per line, without the site's automatic primary and secondary
// codes, and "Other" last.
std::optional<QStringList> parseIndications(const QStringList &lines, const SiteParameters &site);

// "QXKT INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."
AppMessage indicationsCorruptMessage();

// What picking an indication does to the list, its selection and edtICD9.
struct IndicationChoice
{
    QStringList items; // the list afterwards (rebuilt only for a new lookup code)
    int selected = -1;
    std::optional<QString> icdText; // the new edtICD9 text, when it changes
    bool openLookup = false; // "Other" was picked: the lookup decides (chooseOtherIndication)
};

// Picking the item at index from the list; "Other" asks for the lookup.
IndicationChoice chooseIndication(const QStringList &items, int index);

// The lookup's answer for "Other": code ^ text, or empty when it was cancelled.
// rememberedIndex is the position selected when "Other" was picked.
IndicationChoice chooseOtherIndication(const QStringList &items, int rememberedIndex,
                                       const QString &lookupResult);

// The check on leaving cbxIndic; nothing when the indication may stand.
std::optional<AppMessage> checkIndicationOnLeave(bool isNewPatient, const QString &indicationText,
                                                 bool encounterGroupEnabled, const QString &icdText,
                                                 bool icd10Active);

} // namespace cvn
