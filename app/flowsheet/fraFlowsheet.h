// The "Flowsheet" page: past visits with their comments (filled with the flowsheet).
#pragma once

#include <QWidget>

namespace cvn {
class VisitSession;
}

class TfraFlowsheet : public QWidget
{
    Q_OBJECT

public:
    explicit TfraFlowsheet(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;
};
