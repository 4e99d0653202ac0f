/*
 * Supplies what the sign-on windows share: code entry fields, error texts, colour conversion and a
 * dialog base that applies and remembers the user's look. A derived window names its intro widget
 * with setIntroWidget and then calls applySignonSettings, which leaves the decisions to the
 * widget-free settings functions and puts the result on the widgets. On closing, done writes back
 * the place and size if the user chose to have them remembered. Properties and About are reached
 * through actions on the window.
 */
#include "broker/ui/signonwindow.h"

#include "broker/plainerror.h"
#include "broker/signonui.h"
#include "broker/ui/fSignonConfig.h"
#include "controls/qn508accessibilitymanager.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

namespace cvn {

QValidator::State UpperCaseValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // The line edit takes over the changed input, so typed and pasted letters turn into capitals;
    // nothing is ever rejected.
    input = input.toUpper();
    return Acceptable;
}

QLineEdit *NewCodeEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    // The property takes a Unicode number; 42 is the asterisk, shown in place of the style's own
    // password character.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // The edit is the validator's parent and deletes it, as QLineEdit doesn't take ownership in
    // setValidator.
    edit->setValidator(new UpperCaseValidator(edit));
    // The field shows no menu with editing commands; the request goes on to the parent widget,
    // which may show its own.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    return edit;
}

void WipeCodeEdit(QLineEdit *edit)
{
    // setText, unlike clear, also drops the undo history that still holds the code.
    edit->setText(QString());
}

QString ErrorTextOf(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null on a mismatch, so each type is tried in turn.
    // Both broker types carry their own message text; what() is the last resort and is decoded in
    // the local 8-bit encoding.
    if (const auto *broker = dynamic_cast<const EBrokerError *>(&error))
        return broker->Message;
    if (const auto *plain = dynamic_cast<const PlainError *>(&error))
        return plain->message();
    return QString::fromLocal8Bit(error.what());
}

// Windows keeps red in the lowest byte, the reverse of the usual RRGGBB: 0xFF8000 is red 0, green
// 128, blue 255. Bits above the third byte are ignored.
QColor ColorFromWindows(unsigned value)
{
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

// The inverse of ColorFromWindows, with alpha dropped: red 255, green 128, blue 0 gives 255 + 128
// * 256 = 33023.
unsigned WindowsFromColor(const QColor &color)
{
    return static_cast<unsigned>(color.red()) | (static_cast<unsigned>(color.green()) << 8)
        | (static_cast<unsigned>(color.blue()) << 16);
}

// The defaults are put in the same text form as the stored values, because SignonSettingChanges
// compares texts. They follow the application's current palette and font, so they are worked out
// anew on each call.
SignonSettings DefaultSignonLook()
{
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    SignonSettings look;
    look.pos = QStringLiteral("0");
    look.siz = QStringLiteral("0");
    look.backClr = ColorValue(WindowsFromColor(palette.color(QPalette::Base)));
    look.textClr = ColorValue(WindowsFromColor(palette.color(QPalette::Text)));
    look.textFont = FontValue(font.family(), font.pointSize());
    look.textStyle = StyleValue(font.bold(), font.italic(), font.underline(), font.strikeOut());
    return look;
}

// The session is held by reference and must outlive the window, since openAbout asks it for the
// version.
SignonLookWindow::SignonLookWindow(SignonSession &session, QSize designSize, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_designSize(designSize)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // There is no system menu to extend: the two items live in the window's context menu
    // and on shortcuts.
    m_properties = new QAction(QStringLiteral("&Properties..."), this);
    m_properties->setObjectName(QStringLiteral("actProperties"));
    m_properties->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_properties->setShortcutContext(Qt::WindowShortcut);
    m_about = new QAction(QStringLiteral("&About ZEDOvorod"), this);
    m_about->setObjectName(QStringLiteral("actAbout"));
    m_about->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_about->setShortcutContext(Qt::WindowShortcut);
    // Adding the actions to the window is what makes both the shortcuts and the ActionsContextMenu
    // policy work; being its children is not enough.
    addAction(m_properties);
    addAction(m_about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_properties, &QAction::triggered, this, &SignonLookWindow::openProperties);
    connect(m_about, &QAction::triggered, this, &SignonLookWindow::openAbout);
}

// The window only keeps the pointer. It has to be set before applySignonSettings for the font and
// colours to take effect; with null, only the window is placed.
void SignonLookWindow::setIntroWidget(QTextEdit *intro)
{
    m_intro = intro;
}

void SignonLookWindow::applySignonSettings(const SignonSettings &settings)
{
    // Falls back to the primary screen, and to a fixed 1024 by 768 area when there is none, so a
    // placement can always be worked out.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const SignonPlacement placement = SignonWindowPlacement(settings, m_designSize, available);
    if (placement.maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // The maximised state is cleared first, so that the geometry applies to a normal window
        // even after an earlier call maximised it.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setGeometry(placement.geometry);
    }

    if (!m_intro)
        return;
    const IntroLook look = IntroLookOf(settings);
    QFont font = QApplication::font();
    if (!look.fontName.isEmpty())
        font.setFamily(look.fontName);
    if (look.fontSize > 0)
        font.setPointSize(look.fontSize);
    // Comes after the stored size so that it wins: on a screen 768 wide, a stored 14 is replaced
    // by 11.
    if (placement.introFontSize > 0)
        font.setPointSize(placement.introFontSize);
    font.setBold(look.bold);
    font.setItalic(look.italic);
    font.setUnderline(look.underline);
    font.setStrikeOut(look.strikeOut);
    m_intro->setFont(font);

    const QPalette standard = QApplication::palette();
    QPalette palette = m_intro->palette();
    // A missing colour is set to the standard one explicitly, because the intro's palette may
    // still hold a colour from an earlier call.
    palette.setColor(QPalette::Base,
                     look.backColor ? ColorFromWindows(*look.backColor)
                                    : standard.color(QPalette::Base));
    palette.setColor(QPalette::Text,
                     look.textColor ? ColorFromWindows(*look.textColor)
                                    : standard.color(QPalette::Text));
    m_intro->setPalette(palette);
}

void SignonLookWindow::done(int result)
{
    // QDialog's accept and reject both end up here. A maximised window is skipped, or its
    // full-screen size would replace the remembered one.
    if (!(windowState() & Qt::WindowMaximized)) {
        // Read afresh, so choices stored while the window was open count. Only position and size
        // can differ from this snapshot, and only in mode "2". geometry() leaves out the frame, as
        // setGeometry does, so the window doesn't creep from one opening to the next.
        const SignonSettings stored = ReadSignonSettings();
        const SignonSettings remembered = RememberedOnClose(stored, geometry());
        if (remembered != stored)
            ApplySettingChanges(SignonSettingChanges(stored, remembered, DefaultSignonLook()));
    }
    QDialog::done(result);
}

void SignonLookWindow::openProperties()
{
    TfrmSignonConfig dialog(this, this);
    dialog.exec();
}

void SignonLookWindow::openAbout()
{
    // The version is fetched each time the box is opened. The dialog lives on the stack and is
    // gone once exec returns.
    TfrmBrokerAbout about(m_session.brokerVersion(), this);
    about.exec();
}

TfrmBrokerAbout::TfrmBrokerAbout(const QString &brokerVersion, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmBrokerAbout"));
    setWindowTitle(QStringLiteral("About ZEDOvorod"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("ZEDOvorod Version is ") + brokerVersion, this);
    text->setObjectName(QStringLiteral("lblVersion"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    // The Ok button has the accept role, so pressing it emits accepted and closes the box.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The button row is a group of its own, which a screen reader names.
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(buttons, QStringLiteral("Buttons"));
    setMinimumWidth(260);
}

} // namespace cvn
