/*
 * Builds a frameless start-up window with title, logo, version and accessibility notice, and keeps
 * assistive technology informed of its coming and going. Showing it focuses the title, whose
 * accessible text includes the version. Hiding or destroying it reports the window as gone, and
 * m_left limits that to one report per showing.
 */
#include "app/shell/fSplash.h"

#include "app/shell/abouttexts.h"
#include "app/shell/logo.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>

TfrmSplashCVN::TfrmSplashCVN(const QString &fileVersion, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , lblTitle(new TQN508StaticText(QStringLiteral("Corvane Flow Sheet"), this))
    , imgLogo(new QLabel(this))
    , lblVersion(new QLabel(this))
    , lbl508Notice(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSplashCVN"));
    setWindowTitle(QStringLiteral("Corvane Splash Screen"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont title = lblTitle->font();
    title.setPointSize(title.pointSize() * 2);
    title.setBold(true);
    lblTitle->setFont(title);
    lblTitle->setAlignment(Qt::AlignCenter);
    // The title is read with the version. Until now its accessible text was its caption.
    // Shown while the screen-reader answer is being found: the title takes the focus anyway.
    auto *access = new TQN508AccessibilityManager(this, TQN508AccessibilityManager::Ask::Never);
    // With fileVersion "2.1" the accessible text is "Corvane Flow Sheet version 2.1", while the
    // visible caption stays without the number.
    access->setAccessibleText(lblTitle,
                              lblTitle->text() + QStringLiteral(" version ") + fileVersion);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(cvn::corvaneLogo(96));
    imgLogo->setAlignment(Qt::AlignCenter);
    access->setAccessibleText(imgLogo, QStringLiteral("Corvane logo"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setText(cvn::splashVersionText(fileVersion));
    lblVersion->setAlignment(Qt::AlignCenter);
    lbl508Notice->setObjectName(QStringLiteral("lbl508Notice"));
    lbl508Notice->setText(cvn::accessibilityStatement());
    lbl508Notice->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(lblTitle);
    layout->addWidget(imgLogo);
    layout->addWidget(lblVersion);
    layout->addWidget(lbl508Notice);
    // The side margins of 24 leave 372 pixels in which the notice wraps.
    setFixedWidth(420);
}

TfrmSplashCVN::~TfrmSplashCVN()
{
    // Needed for a splash destroyed while visible: after this destructor the hideEvent override is
    // no longer reached. After an earlier hide, m_left makes the call do nothing.
    leaveAccessibleTree();
}

void TfrmSplashCVN::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A new showing must be able to report its own end, so the mark of an earlier hide is cleared.
    m_left = false;
    lblTitle->setFocus(Qt::OtherFocusReason);
}

void TfrmSplashCVN::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    leaveAccessibleTree();
}

void TfrmSplashCVN::leaveAccessibleTree()
{
    if (m_left)
        return;
    m_left = true;
    QAccessibleEvent gone(this, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
}
