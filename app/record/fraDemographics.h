// The "Demographics" page: the INR chart and statistics (filled with the record load), the
// reminder, and the instructions shown for a new patient (pnlNewPt).
#pragma once

#include <QWidget>

class QFrame;

namespace cvn {
class VisitSession;
}

class TfraDemographics : public QWidget
{
    Q_OBJECT

public:
    explicit TfraDemographics(cvn::VisitSession &session, QWidget *parent = nullptr);

    // A new patient: the instructions for the first visit.
    void presentNewPatient();

Q_SIGNALS:
    // A mouse press on the page (the main window leaves stay-on-top).
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    cvn::VisitSession &m_session;
    QFrame *pnlNewPt = nullptr;
};
