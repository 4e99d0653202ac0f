#include "app/visit/fraExit.h"

TfraExit::TfraExit(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsExit"));
}
