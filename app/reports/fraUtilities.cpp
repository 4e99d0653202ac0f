#include "app/reports/fraUtilities.h"

#include "app/reports/unlockrecord.h"
#include "app/shell/visitsession.h"
#include "controls/qxcombobox.h"
#include "controls/tabtext.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TfraUtilities::TfraUtilities(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsSTAT"));
    lblUnlock = new QLabel(QStringLiteral("Unlock Record:"), this);
    lblUnlock->setObjectName(QStringLiteral("lblUnlock"));
    lblUnlock->setGeometry(12, 14, 100, 22);
    btnUnlock = new QPushButton(QStringLiteral("U&nlock"), this);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnUnlock->setGeometry(114, 12, 80, 26);

    pnlPtLookUp = new QFrame(this);
    pnlPtLookUp->setObjectName(QStringLiteral("pnlPtLookUp"));
    pnlPtLookUp->setFrameShape(QFrame::StyledPanel);
    auto *lblList = new QLabel(QStringLiteral("Anticoagulation Clinic Patient List:"), pnlPtLookUp);
    lblList->setObjectName(QStringLiteral("lblPtList"));
    auto *lblSsn = new QLabel(QStringLiteral("Last 4 SSN"), pnlPtLookUp);
    lblSsn->setObjectName(QStringLiteral("lblLast4"));
    qxbxPTlU = new TQXComboBox(pnlPtLookUp);
    qxbxPTlU->setObjectName(QStringLiteral("qxbxPTlU"));
    qxbxPTlU->setStyle(TQXComboBox::Simple);
    qxbxPTlU->setPieces(QStringLiteral("2,3"));
    qxbxPTlU->setTabPositions(QStringLiteral("5,45"));
    qxbxPTlU->setSorted(true);
    qxbxPTlU->setCaption(cvn::lockedPatientListCaption());
    btnUnlockRec = new QPushButton(QStringLiteral("&Unlock"), pnlPtLookUp);
    btnUnlockRec->setObjectName(QStringLiteral("btnUnlockRec"));
    btnCancelUnlock = new QPushButton(QStringLiteral("&Cancel"), pnlPtLookUp);
    btnCancelUnlock->setObjectName(QStringLiteral("btnCancelUnlock"));

    // The list is as wide as its second column needs: the last four SSN digits are what
    // tells two patients of one name apart.
    const QFontMetrics fm = qxbxPTlU->fontMetrics();
    const int ssnColumn = cvn::tabStopPixels({5, 45}, false, fm).value(1);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int listWidth = ssnColumn + fm.horizontalAdvance(QStringLiteral("0000")) + scrollBar + 24;
    qxbxPTlU->setGeometry(8, 28, listWidth, 180);
    lblList->setGeometry(8, 6, lblList->sizeHint().width(), 20);
    lblSsn->setGeometry(8 + ssnColumn, 6, lblSsn->sizeHint().width(), 20);
    const int right = 8 + listWidth;
    btnCancelUnlock->setGeometry(right - 80, 214, 80, 26);
    btnUnlockRec->setGeometry(right - 168, 214, 80, 26);
    pnlPtLookUp->setGeometry(12, 46, right + 10, 250);
    pnlPtLookUp->hide();

    connect(btnUnlock, &QPushButton::clicked, this, &TfraUtilities::btnUnlockClick);
    connect(btnUnlockRec, &QPushButton::clicked, this, &TfraUtilities::btnUnlockRecClick);
    connect(btnCancelUnlock, &QPushButton::clicked, pnlPtLookUp, &QWidget::hide);
    connect(qxbxPTlU, &TQXComboBox::enter, this, &TfraUtilities::qxbxPTlUEnter);
}

void TfraUtilities::btnUnlockClick()
{
    const std::optional<QStringList> locked = m_session.guardedCall(QStringLiteral("QXKT1 GETPT"));
    if (!locked)
        return;
    qxbxPTlU->items().assign(cvn::parseLockedPatients(*locked));
    pnlPtLookUp->show();
    qxbxPTlU->editBox()->setFocus(Qt::OtherFocusReason);
}

void TfraUtilities::qxbxPTlUEnter()
{
    if (qxbxPTlU->itemIndex() < 0 && qxbxPTlU->items().count() > 0)
        qxbxPTlU->setItemIndex(0);
    m_session.speak(cvn::lockedPatientListSpokenHint());
}

void TfraUtilities::btnUnlockRecClick()
{
    // Without a chosen patient there is nothing to release; the panel stays open.
    const int index = qxbxPTlU->itemIndex();
    const std::optional<QString> parameter =
        cvn::unlockParameterFor(index >= 0 ? qxbxPTlU->items().strings(index) : QString());
    if (!parameter)
        return;
    // A failed or refused release keeps the list open, so the user sees the chart is still
    // listed.
    const std::optional<QStringList> answer =
        m_session.guardedCall(QStringLiteral("QXKT1 UNLOCK"), {*parameter});
    if (!answer)
        return;
    if (const std::optional<cvn::AppMessage> refusal =
            cvn::unlockRefusal(qxbxPTlU->items().strings(index), *answer)) {
        m_session.showMessage(*refusal);
        return;
    }
    pnlPtLookUp->hide();
}
