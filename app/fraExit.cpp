/*
 * Constructs an empty page that its Qt parent, when given, deletes.
 */
#include "app/fraExit.h"

TfraExit::TfraExit(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsExit"));
}
