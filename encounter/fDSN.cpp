#include "encounter/fDSN.h"

TfrmDSN::TfrmDSN(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDSN"));
    setWindowTitle(QStringLiteral("Service Connection"));
}
