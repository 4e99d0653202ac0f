/*
 * Each constructor passes its parent to QDialog, then sets an object name and a window title; none
 * of them adds child widgets, a layout or connections.
 */
#include "app/fPlaceholders.h"

TfrmCosign::TfrmCosign(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCosign"));
    setWindowTitle(QStringLiteral("Set Co-signer"));
}

TfrmDSN::TfrmDSN(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDSN"));
    setWindowTitle(QStringLiteral("Service Connection"));
}

TBridgeCommentDlg::TBridgeCommentDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("BridgeCommentDlg"));
    setWindowTitle(QStringLiteral("Bridging Comments"));
}
