#include "app/notes/fCosign.h"

TfrmCosign::TfrmCosign(cvn::VisitSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("frmCosign"));
    setWindowTitle(QStringLiteral("Set Co-signer"));
}
