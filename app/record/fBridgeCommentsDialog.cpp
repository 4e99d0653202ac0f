#include "app/record/fBridgeCommentsDialog.h"

TBridgeCommentDlg::TBridgeCommentDlg(cvn::VisitSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("BridgeCommentDlg"));
    setWindowTitle(QStringLiteral("Bridging Comments"));
}
