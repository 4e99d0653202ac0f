/*
 * Creates a page without layout or controls, identified by object name.
 */
#include "app/fraPreferences.h"

TfraPreferences::TfraPreferences(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsUp"));
}
