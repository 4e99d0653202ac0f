#include "encounter/fDSN.h"

#include "common/msgbox.h"
#include "common/screenreader.h"
#include "controls/qn508accessibilitymanager.h"
#include "encounter/fraVisitRelated.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmDSN::TfrmDSN(TDSNData &DSNData, cvn::EncounterGuardedCall call, QWidget *parent)
    // A dialog border without a close, minimise or maximise box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_data(DSNData)
    , m_call(std::move(call))
{
    setObjectName(QStringLiteral("frmDSN"));
    setWindowTitle(QStringLiteral("Service Connection"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    pnlForm = new QWidget(this);
    pnlForm->setObjectName(QStringLiteral("pnlForm"));
    memSvcConn = new QPlainTextEdit(pnlForm);
    memSvcConn->setObjectName(QStringLiteral("memSvcConn"));
    memSvcConn->setReadOnly(true);
    // Read-only, yet walked with the keyboard: a screen-reader user starts here.
    memSvcConn->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    memSvcConn->setTabChangesFocus(true);
    memSvcConn->setFrameShape(QFrame::NoFrame);
    memSvcConn->setBackgroundRole(QPalette::Button);
    memSvcConn->viewport()->setBackgroundRole(QPalette::Button);
    memSvcConn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memSvcConn->setFixedWidth(220);
    memSvcConn->installEventFilter(this);
    pnlVisit = new QWidget(pnlForm);
    pnlVisit->setObjectName(QStringLiteral("pnlVisit"));
    fraVisitRelated = new TfraVisitRelated(pnlVisit);
    auto *visit = new QVBoxLayout(pnlVisit);
    visit->setContentsMargins(4, 0, 4, 0);
    visit->addWidget(fraVisitRelated);
    auto *form = new QHBoxLayout(pnlForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(4);
    form->addWidget(memSvcConn);
    form->addWidget(pnlVisit, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(41);
    btnOK = new QPushButton(QStringLiteral("&OK"), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The hints are what a screen reader reads for the buttons; the text box has no caption.
    amDSN = new TQN508AccessibilityManager(this);
    amDSN->setAccessibleText(memSvcConn, QStringLiteral("Service-connected disabilities"));
    const struct
    {
        QPushButton *button;
        const char *hint;
    } hints[] = {{btnOK, "Click to Accept changes"}, {btnCancel, "Click to Cancel Changes"}};
    for (const auto &h : hints) {
        h.button->setToolTip(QString::fromLatin1(h.hint));
        amDSN->setHint(h.button, QString::fromLatin1(h.hint));
        h.button->setMinimumSize(56, 25);
        // Enter is handled in keyPressEvent: a focused button is pressed, anywhere else OK.
        h.button->setAutoDefault(false);
    }
    btnOK->setDefault(true);
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 8, 9, 8);
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(pnlForm, 1);
    outer->addWidget(pnlButtons);
    resize(444, 214);

    setTabOrder(memSvcConn, fraVisitRelated);
    setTabOrder(fraVisitRelated, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmDSN::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this]() { done(mrCancel); });
}

bool TfrmDSN::initialize(const QString &PtId, const QString &EncDt, const QString &EncLoc)
{
    memSvcConn->clear();
    // Until the server has answered, no question is known to apply.
    m_conditions = TSCConditions();
    const std::optional<QStringList> disabilities = m_call(QStringLiteral("QXWDSN SCDIS"), {PtId});
    if (!disabilities)
        return false;
    memSvcConn->setPlainText(disabilities->join(u'\n'));
    const std::optional<QStringList> select =
        m_call(QStringLiteral("QXWDSN SCSEL"), {PtId, EncDt, EncLoc});
    if (!select)
        return false;
    m_conditions = cvn::scConditionsFromLine(select->value(0));
    fraVisitRelated->InitAllow(m_conditions);
    fraVisitRelated->InitRelated(m_data);
    return true;
}

bool TfrmDSN::showUntilAnswered()
{
    for (;;) {
        const int result = exec();
        if (result == mrOk)
            return true;
        if (result == mrCancel)
            return false;
    }
}

void TfrmDSN::btnOKClick()
{
    // The answers are written first: a Retry shows them again as they stand.
    fraVisitRelated->GetRelated(m_data);
    const std::optional<cvn::MissingSCAnswer> missing =
        cvn::missingSCAnswer(m_conditions, m_data, fraVisitRelated->scYesChecked());
    if (missing) {
        ShowMsgBox(missing->text, missing->caption, MB_ICONWARNING | MB_OK);
        done(mrRetry);
        return;
    }
    done(mrOk);
}

void TfrmDSN::reject()
{
    done(mrCancel);
}

void TfrmDSN::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmDSN::FormShow()
{
    if (ScreenReaderActive())
        memSvcConn->setFocus(Qt::OtherFocusReason);
    else
        fraVisitRelated->focusFirstBox();
}

void TfrmDSN::memSvcConnEnter()
{
    memSvcConn->moveCursor(QTextCursor::Start);
}

void TfrmDSN::keyPressEvent(QKeyEvent *event)
{
    // There is no cancel button: Escape leaves the dialog open, as it is left with OK or
    // Cancel only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Enter presses the button that has the focus, and OK from the boxes and the text: a
    // keyboard user answers with Space and leaves with Enter. OK checks the answers, so an
    // early Enter only brings the missing-answer message.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            btnOK->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmDSN::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memSvcConn && event->type() == QEvent::FocusIn)
        memSvcConnEnter();
    return QDialog::eventFilter(watched, event);
}
