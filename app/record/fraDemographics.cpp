#include "app/record/fraDemographics.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

TfraDemographics::TfraDemographics(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , pnlNewPt(new QFrame(this))
{
    setObjectName(QStringLiteral("tsDem"));
    pnlNewPt->setObjectName(QStringLiteral("pnlNewPt"));
    pnlNewPt->setFrameShape(QFrame::StyledPanel);
    auto *text = new QLabel(
        QStringLiteral("New patient: choose the primary indication and the INR goal range in "
                       "the header, then enter the first visit under Enter Information."),
        pnlNewPt);
    text->setObjectName(QStringLiteral("lblNewPt"));
    text->setWordWrap(true);
    auto *layout = new QVBoxLayout(pnlNewPt);
    layout->addWidget(text);
    pnlNewPt->setGeometry(10, 10, 580, 60);
    pnlNewPt->hide();
}

void TfraDemographics::presentNewPatient()
{
    pnlNewPt->show();
}

void TfraDemographics::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    Q_EMIT pressed();
}
