// The "Pt Preferences" page: the patient's preferences and background (filled with the
// preferences).
#pragma once

#include <QWidget>

namespace cvn {
class VisitSession;
}

class TfraPreferences : public QWidget
{
    Q_OBJECT

public:
    explicit TfraPreferences(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;
};
