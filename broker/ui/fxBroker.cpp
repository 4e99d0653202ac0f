/*
 * Shows the logged broker calls one at a time, starting with the newest, and lets the user page
 * through them, set how many are kept and time one call. ShowCallLog() builds the form, has
 * showNewest() set the range and then runs it modally. m_retained is the index of the newest entry
 * and m_current the one on view; paging moves m_current between 0 and m_retained, and
 * loadCurrent() redraws. The number of calls to keep is written back in done(). Esc is taken from
 * the controls by an event filter, so that it closes the form from anywhere.
 */
#include "broker/ui/fxBroker.h"

#include "broker/brokertypes.h"
#include "broker/rpccall.h"
#include "broker/ui/fRpcConfig.h"
#include "common/formscaling.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>

#include <chrono>

namespace {

// The design size of the client area.
constexpr int kClientWidth = 427;
constexpr int kClientHeight = 273;
constexpr int kTopHeight = 53;
constexpr int kBottomHeight = 33;
// The largest count the up-down control can show.
constexpr int kMaxCallsShown = 32767;
// What txtMaxCalls means when it holds no number.
constexpr int kLimitWhenNotANumber = 5;

QString callIdCaption(int minus)
{
    return QStringLiteral("Last Call Minus: ") + QString::number(minus);
}

} // namespace

TfrmBroker::TfrmBroker(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBroker"));
    setWindowTitle(QStringLiteral("Broker Calls"));
    // System menu only: no help button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(kClientWidth, kClientHeight);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, kClientWidth, kTopHeight);
    cvn::setAnchors(pnlTop, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    lblMaxCalls = new QLabel(QStringLiteral("Max Calls Retained"), pnlTop);
    lblMaxCalls->setObjectName(QStringLiteral("lblMaxCalls"));
    lblMaxCalls->setGeometry(8, 6, 150, 14);

    udMax = new QSpinBox(pnlTop);
    udMax->setObjectName(QStringLiteral("udMax"));
    udMax->setGeometry(8, 22, 65, 22);
    udMax->setRange(1, kMaxCallsShown);
    udMax->setToolTip(QStringLiteral(
        "Use up- or down-cursor keys to increase or decrease the number of calls to be retained."));
    // The spin box creates this line edit itself. It is looked up so that it can carry the name
    // and hint, and so that done() can read the text as it was typed.
    txtMaxCalls = udMax->findChild<QLineEdit *>();
    txtMaxCalls->setObjectName(QStringLiteral("txtMaxCalls"));
    txtMaxCalls->setText(QStringLiteral("10"));
    txtMaxCalls->setToolTip(QStringLiteral("Enter the number of calls to be retained, or use up "
                                           "or down cursor keys to adjust."));
    lblMaxCalls->setBuddy(udMax);

    lblCallID = new TQN508StaticText(QStringLiteral("Last Broker Call - 0"), pnlTop);
    lblCallID->setObjectName(QStringLiteral("lblCallID"));
    lblCallID->setAlignment(Qt::AlignCenter);
    lblCallID->setMinimumWidth(100);
    lblCallID->setGeometry(96, 22, 130, 22);

    btnRLT = new QPushButton(QStringLiteral("RLT"), pnlTop);
    btnRLT->setObjectName(QStringLiteral("btnRLT"));
    btnRLT->setGeometry(236, 20, 45, 25);
    btnRLT->setToolTip(QStringLiteral("Click to measure Relative Lapsed Time for a Standard RPC"));
    btnRLT->setAutoDefault(false);

    cmdPrev = new QPushButton(QStringLiteral("Prev"), pnlTop);
    cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
    cmdPrev->setGeometry(292, 20, 62, 25);
    cmdPrev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    cmdPrev->setToolTip(QStringLiteral("Click to see results of previous RPC in call stack."));
    cmdPrev->setAutoDefault(false);

    cmdNext = new QPushButton(QStringLiteral("Next"), pnlTop);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setGeometry(358, 20, 62, 25);
    cmdNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    cmdNext->setToolTip(QStringLiteral("Click to see results of next RPC in call stack."));
    cmdNext->setAutoDefault(false);

    memData = new QTextEdit(this);
    memData->setObjectName(QStringLiteral("memData"));
    // The memo takes what the two panels leave: 273 - 53 - 33 = 187 pixels in height at the design
    // size. It is anchored to all four edges and so takes up any change in size.
    memData->setGeometry(0, kTopHeight, kClientWidth, kClientHeight - kTopHeight - kBottomHeight);
    memData->setReadOnly(true);
    memData->setLineWrapMode(QTextEdit::NoWrap);
    memData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cvn::setAnchors(memData, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    // lblCallID is read by its caption, and is a tab stop when a screen reader runs (the
    // manager asks when the form shows).
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(memData, QStringLiteral("Logged call"));
    // The spin box's edit part is what takes the focus: it carries the caption and the hint.
    access->setAccessibleText(txtMaxCalls, lblMaxCalls->text(), txtMaxCalls->toolTip());
    udMax->setAccessibleDescription(udMax->toolTip());

    // A way out for a mouse user as well as Esc.
    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setGeometry(0, kClientHeight - kBottomHeight, kClientWidth, kBottomHeight);
    cvn::setAnchors(pnlBottom, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    btnClose = new QPushButton(QStringLiteral("&Close"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(kClientWidth - 83, 4, 75, 25);
    btnClose->setAutoDefault(false);
    cvn::setAnchors(btnClose, Qt::RightEdge | Qt::BottomEdge);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // No button is the default (Enter in the count must not page the log), yet Enter on a
    // focused button presses it.
    cvn::enterPressesFocusedButtons(this);

    // Esc closes the form whichever control has the focus: the spin box and the memo
    // would keep the key to themselves.
    const QList<QWidget *> controls = findChildren<QWidget *>();
    // findChildren() searches at all depths, so the spin box's line edit is included. The loop has
    // to follow the creation of the controls: one added later would not get the filter, and Esc
    // would not be caught there.
    for (QWidget *control : controls)
        control->installEventFilter(this);

    connect(cmdPrev, &QPushButton::clicked, this, &TfrmBroker::cmdPrevClick);
    connect(cmdNext, &QPushButton::clicked, this, &TfrmBroker::cmdNextClick);
    connect(btnRLT, &QPushButton::clicked, this, &TfrmBroker::btnRLTClick);

    // Replaces the "10" put in above with the log's own limit. A limit beyond what the spin box
    // can show is capped, so 50000 would appear as 32767.
    udMax->setValue(std::min(RPCLogLimit(), kMaxCallsShown));
}

// With 3 calls logged both indexes become 2. With an empty log both are -1, and that negative
// value is what the Prev and Next handlers test for.
void TfrmBroker::showNewest()
{
    m_retained = RPCLogCount() - 1;
    m_current = m_retained;
    loadCurrent();
}

// Both paging and the first display come through here, so text and caption stay in step.
void TfrmBroker::loadCurrent()
{
    QStringList lines;
    RPCLogEntry(m_current, lines);
    // One entry line holds a line break of its own.
    memData->setPlainText(lines.join(u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Brings the view back to the top of the entry.
    memData->moveCursor(QTextCursor::Start);
    // The caption counts back from the newest call: with 12 entries m_retained is 11, so index 9
    // reads "Last Call Minus: 2", and the newest reads 0.
    lblCallID->setCaption(callIdCaption(m_retained - m_current));
}

void TfrmBroker::cmdPrevClick()
{
    // With an empty log there is nothing to move to.
    if (m_retained < 0)
        return;
    // Stops at the oldest entry, where another press just redraws it. Without the check above, an
    // empty log would turn -1 into index 0, an entry that does not exist.
    m_current = std::max(m_current - 1, 0);
    loadCurrent();
}

void TfrmBroker::cmdNextClick()
{
    if (m_retained < 0)
        return;
    // Stops at the newest entry: with 3 calls, pressing Next at index 2 stays at 2.
    m_current = std::min(m_current + 1, m_retained);
    loadCurrent();
}

// Times a single HasSecurityKey() call. The answer only decides whether the extra message appears;
// the time is shown in both cases. A broker error is reported and ends the measurement without a
// time.
void TfrmBroker::btnRLTClick()
{
    // steady_clock only moves forward, so setting the system clock during the call cannot distort
    // the result.
    const auto started = std::chrono::steady_clock::now();
    bool hasKey = false;
    try {
        hasKey = HasSecurityKey(QStringLiteral("PBPROGMODE"));
    } catch (const EBrokerError &e) {
        ShowMsgBox(e.Message, QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    // Taken before any message box opens, as the time the user spends reading would otherwise be
    // counted.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    if (!hasKey) {
        ShowMsgBox(QStringLiteral("How'd you get in here, anyway?!"),
                   QStringLiteral("It's a Miracle!"), MB_OK);
    }
    ShowMsgBox(QStringLiteral("Lapsed time (milliseconds) = ") + QString::number(elapsed)
                   + QStringLiteral("."),
               QStringLiteral("NOTE: Strictly relative indicator:"), MB_OK);
}

// Closing the form by Esc, by the button or by the title bar ends up here, so the limit is set
// each time, edited or not. The text is read without its outer spaces: " 25 " gives 25, while an
// emptied field is no number and gives 5.
void TfrmBroker::done(int result)
{
    bool ok = false;
    int limit = txtMaxCalls->text().trimmed().toInt(&ok);
    if (!ok)
        limit = kLimitWhenNotANumber;
    SetRPCLogLimit(limit);
    QDialog::done(result);
}

void TfrmBroker::showEvent(QShowEvent *event)
{
    // The owner may be a control inside a window, hence window(): the form is centered on the
    // whole window, frame included. Without an owner the placement is left alone.
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

// Returns true when the key has been dealt with and must go no further. The press is swallowed as
// well, otherwise QDialog would close the form at once on key down. Releases that come from
// auto-repeat while the key is held do not close it, and Esc with a modifier such as Shift is
// passed on as an ordinary key.
bool TfrmBroker::escapeKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // The form closes when Esc is released, not when it goes down.
    if (event->type() == QEvent::KeyRelease && !event->isAutoRepeat())
        close();
    event->accept();
    return true;
}

// Sees the keys before the control does; returning true keeps them from it. Other keys and events
// go on as usual.
bool TfrmBroker::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && escapeKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The filter sits on the child controls only, so keys sent to the form itself are handled here and
// in keyReleaseEvent().
void TfrmBroker::keyPressEvent(QKeyEvent *event)
{
    if (!escapeKey(event))
        QDialog::keyPressEvent(event);
}

void TfrmBroker::keyReleaseEvent(QKeyEvent *event)
{
    if (!escapeKey(event))
        QDialog::keyReleaseEvent(event);
}

// Returns only when the form is closed, and the new limit is in force by then. The font fitting
// comes after the constructor, which lays the controls out at their design size, and before the
// form is shown.
void ShowCallLog(QWidget *owner)
{
    TfrmBroker form(owner);
    FitFormToFont(&form);
    form.showNewest();
    form.exec();
}

namespace cvn {

// GetServerInfo is handed over as a function address; this line does not run it.
void installCallLayerWindows()
{
    setServerChooser(&GetServerInfo);
}

} // namespace cvn
