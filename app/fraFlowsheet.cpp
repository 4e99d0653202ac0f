/*
 * Sets up a childless widget, findable through findChild as "tsFlow".
 */
#include "app/fraFlowsheet.h"

TfraFlowsheet::TfraFlowsheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsFlow"));
}
