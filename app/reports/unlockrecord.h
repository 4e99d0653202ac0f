// The record-unlock utility: the list of locked patient records ("QXKT1 GETPT") and the
// patient whose chart lock "QXKT1 UNLOCK" releases.
#pragma once

#include "app/shell/appmessage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cvn {

// The items for qxbxPTlU: every non-empty result line, whole.
QStringList parseLockedPatients(const QStringList &lines);

// What qxbxPTlU shows for an item: pieces 2 and 3 (name and last 4 of the SSN) in two
// tab-separated columns.
QString lockedPatientDisplayText(const QString &item);

// The caption of the list and what a screen reader says on entering it.
QString lockedPatientListCaption();
QString lockedPatientListSpokenHint();

// The one parameter of "QXKT1 UNLOCK" for the selected item; nothing (and no call) when
// no item is selected or the item has no patient number.
std::optional<QString> unlockParameterFor(const QString &selectedItem);

// The server kept the chart locked ("0^in use by HOLDER": the holder is still working on it):
// what the user is told. Nothing when the chart was released.
std::optional<AppMessage> unlockRefusal(const QString &selectedItem, const QStringList &lines);

} // namespace cvn
