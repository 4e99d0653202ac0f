// The "Exit" page: next draw date, labs, letters, notes, encounter data and visit completion
// (filled with the visit completion).
#pragma once

#include <QWidget>

namespace cvn {
class VisitSession;
}

class TfraExit : public QWidget
{
    Q_OBJECT

public:
    explicit TfraExit(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;
};
