#include "app/record/fraPreferences.h"

TfraPreferences::TfraPreferences(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsUp"));
}
