#include "app/flowsheet/fraFlowsheet.h"

TfraFlowsheet::TfraFlowsheet(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsFlow"));
}
