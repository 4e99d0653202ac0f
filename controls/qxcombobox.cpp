/*
 * Couples an edit box with a list, so that typing completes from the list and moving through the
 * list fills in the text. Keys reach editKeyPress first; a typed change then goes through
 * runCompletion, which hands the text and caret to cvn::completeText and writes the answer back to
 * both widgets. Rows taken by key or mouse go through pickRow instead. Both ways update
 * m_lastMatch, which the next completion receives. The same list widget serves both styles and
 * moves between the floating panel and the combo box. Opening and closing go through
 * setDroppedDown, which keeps the hint suppression and the window's event filter paired.
 */
#include "controls/qxcombobox.h"

#include "controls/caption.h"
#include "controls/itemtip.h"
#include "controls/tabtext.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace cvn {

ComboEdit::ComboEdit(TQXComboBox *combo)
    : QLineEdit(combo)
    , m_combo(combo)
{
    setObjectName(QStringLiteral("edit"));
}

// Turns the wanted end of the text into a right text margin. With a width of 200, contents.right()
// at 197 and fromRight 18, the text would end at 196 but should end at 182, so the margin is 14.
// Text that already ends early enough gets a margin of 0.
void ComboEdit::setTextAreaEnd(int fromRight)
{
    setTextMargins(0, 0, 0, 0);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    // QLineEdit keeps a fixed two-pixel margin inside its contents rectangle.
    const int textEnd = contents.right() + 1 - 2;
    const int wanted = width() - fromRight;
    setTextMargins(0, 0, std::max(0, textEnd - wanted), 0);
}

// A true answer keeps the key from QLineEdit. Whether the key then travels on to the parent
// widgets depends on the event's accepted flag, which editKeyPress sets.
void ComboEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_combo->editKeyPress(event))
        QLineEdit::keyPressEvent(event);
}

void ComboEdit::keyReleaseEvent(QKeyEvent *event)
{
    Q_EMIT m_combo->keyUp(event->key(), event->modifiers());
    QLineEdit::keyReleaseEvent(event);
}

// QLineEdit may select the text itself when entered by Tab, so the combo box acts after it and its
// auto-select setting has the last word.
void ComboEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_combo->editFocusIn();
}

void ComboEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_combo->editFocusOut();
}

} // namespace cvn

using cvn::ItemTip;

TQXComboBox::TQXComboBox(QWidget *parent)
    : QWidget(parent)
    , m_edit(new cvn::ComboEdit(this))
    , m_list(new TQXListBox(this))
{
    m_list->setObjectName(QStringLiteral("list"));
    // The list refuses the focus so that a click in it leaves the keyboard with the edit box.
    m_list->setFocusPolicy(Qt::NoFocus);
    // An item view gets its mouse events through its viewport, so the filter has to sit there and
    // not on the list.
    m_list->viewport()->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_edit);
    // textEdited reports the user's edits but not setText(), so the text that runCompletion writes
    // does not start another run.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { runCompletion(false); });
    // A floating list that gains or loses rows keeps the height of its rows.
    connect(&m_list->items(), &cvn::CaretItemModel::itemsChanged, this, [this] {
        if (m_dropped)
            placeDropDown();
    });
    // The panel stays on top of other windows, so it has to close when another program becomes
    // active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    setDroppedDown(false);
            });
    buildForStyle();
}

// Closes while the edit box and list still exist, so that the hint suppression is lifted and the
// watched window loses its filter.
TQXComboBox::~TQXComboBox()
{
    setDroppedDown(false);
}

QLineEdit *TQXComboBox::editBox() const
{
    return m_edit;
}

QWidget *TQXComboBox::dropButton() const
{
    return m_button;
}

QWidget *TQXComboBox::dropDownPanel() const
{
    return m_panel;
}

// Creates or removes the parts that differ between the styles. It can run again for the same
// style, since the panel and button are made only when missing.
void TQXComboBox::buildForStyle()
{
    if (m_style == DropDown) {
        if (!m_panel) {
            // These flags, with WA_ShowWithoutActivating below, ask the window system to leave the
            // keyboard in the edit box while the panel is open.
            m_panel = new QFrame(this,
                                 Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                     | Qt::WindowDoesNotAcceptFocus);
            m_panel->setObjectName(QStringLiteral("dropDownPanel"));
            m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
            m_panel->setAttribute(Qt::WA_WindowPropagation);
            auto *layout = new QVBoxLayout(m_panel);
            layout->setContentsMargins(0, 0, 0, 0);
            m_list->setParent(m_panel);
            layout->addWidget(m_list);
            // setParent() hides a widget, so the list has to be shown again after each move.
            m_list->show();
        }
        if (!m_button) {
            m_button = new QToolButton(m_edit);
            m_button->setObjectName(QStringLiteral("dropButton"));
            m_button->setArrowType(Qt::DownArrow);
            m_button->setFocusPolicy(Qt::NoFocus);
            // Without its own cursor the button would show the text cursor of the edit box it lies
            // on.
            m_button->setCursor(Qt::ArrowCursor);
            // The arrow keys open the list from the keyboard; the button is named for a
            // screen reader's review of the window.
            m_button->setAccessibleName(QStringLiteral("Open the list"));
            connect(m_button, &QToolButton::pressed, this, [this] {
                if (!m_edit->hasFocus())
                    m_edit->setFocus(Qt::MouseFocusReason);
                setDroppedDown(!m_dropped);
            });
            m_button->show();
        }
        setMinimumHeight(editHeight());
        setMaximumHeight(editHeight());
    } else {
        // The list must leave the panel before the panel is deleted, or it would be deleted with
        // it as a child.
        m_list->setParent(this);
        m_list->show();
        delete m_panel;
        m_panel = nullptr;
        delete m_button;
        m_button = nullptr;
        setMinimumHeight(editHeight());
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    doLayout();
}

void TQXComboBox::setStyle(Style style)
{
    if (style == m_style)
        return;
    // Has to come before m_style changes: setDroppedDown does nothing outside the drop-down style,
    // so an open list could no longer be closed.
    setDroppedDown(false);
    m_style = style;
    buildForStyle();
    updateGeometry();
}

int TQXComboBox::editHeight() const
{
    return fontMetrics().height() + 8;
}

// The simple style adds room for the list. With a font height of 16 in both parts and 8 rows, that
// is 24 + 8 * 18 + 4 = 172 pixels.
QSize TQXComboBox::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 20;
    if (m_style == DropDown)
        return {width, editHeight()};
    return {width, editHeight() + m_list->itemHeight() * m_dropDownCount + 4};
}

QSize TQXComboBox::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, editHeight()};
}

void TQXComboBox::doLayout()
{
    const int editH = editHeight();
    m_edit->setGeometry(0, 0, width(), editH);
    if (m_button) {
        // For an edit height of 24 the button is 19 high and starts at y = 2. It is 13 wide and
        // begins 18 from the right, which leaves 5 pixels beside it; the text area ends where the
        // button begins.
        const int buttonH = editH - 5;
        m_button->setGeometry(width() - 18, (editH - buttonH) / 2, 13, buttonH);
        m_edit->setTextAreaEnd(18);
    } else {
        m_edit->setTextAreaEnd(5);
        m_list->setGeometry(0, editH, width(), std::max(0, height() - editH));
    }
}

// The panel is placed in screen coordinates, so it would not follow the combo box; a change of
// size or position closes it.
void TQXComboBox::resizeEvent(QResizeEvent *event)
{
    setDroppedDown(false);
    doLayout();
    QWidget::resizeEvent(event);
}

void TQXComboBox::moveEvent(QMoveEvent *event)
{
    setDroppedDown(false);
    QWidget::moveEvent(event);
}

void TQXComboBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        setDroppedDown(false);
        setMinimumHeight(editHeight());
        setMaximumHeight(m_style == DropDown ? editHeight() : QWIDGETSIZE_MAX);
        doLayout();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

// Zero or less means no limit of its own: -5 is stored as 0, and the edit box gets 32767,
// QLineEdit's default.
void TQXComboBox::setMaxLength(int length)
{
    m_maxLength = std::max(0, length);
    m_edit->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

QString TQXComboBox::caption() const
{
    return m_caption ? m_caption->caption() : QString();
}

void TQXComboBox::setCaption(const QString &caption)
{
    if (!m_caption)
        m_caption = new cvn::CaptionHolder(this, m_edit);
    m_caption->setCaption(caption);
}

QString TQXComboBox::text() const
{
    return m_edit->text();
}

// Setting m_lastMatch along with the text makes the next completion start from this row's text.
// Row -1 empties both.
void TQXComboBox::showRow(int row)
{
    const QString text = row >= 0 ? m_list->displayText(row) : QString();
    m_edit->setText(text);
    m_lastMatch = text;
    m_edit->selectAll();
}

void TQXComboBox::setItemIndex(int index)
{
    if (index < 0 || index >= items().count())
        index = -1;
    m_list->setItemIndex(index);
    m_list->hideItemTip();
    showRow(index);
}

// An unknown identifier clears the selection and the text, whereas the list's own selectByID
// leaves its selection alone.
int TQXComboBox::selectByID(const QString &anID)
{
    const int found = m_list->selectByID(anID);
    setItemIndex(found);
    return found;
}

void TQXComboBox::setText(const QString &text)
{
    m_edit->setText(text);
    m_edit->setCursorPosition(0);
    runCompletion(true);
}

void TQXComboBox::setTextAutoComplete(const QString &textToMatch)
{
    m_edit->setText(textToMatch);
    // The length is read back from the edit box, since the maximum length may have cut the text.
    m_edit->setCursorPosition(int(m_edit->text().size()));
    runCompletion(false);
}

void TQXComboBox::runCompletion(bool programmatic)
{
    cvn::CompletionInput in;
    in.text = m_edit->text();
    // With a selection the caret counts as its start, because the selected tail is what an earlier
    // completion added and not what was typed.
    in.caret = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    in.lastMatch = m_lastMatch;
    in.selectedRow = m_list->itemIndex();
    in.listItemsOnly = m_listItemsOnly;
    in.charsNeedMatch = m_charsNeedMatch;
    in.programmatic = programmatic;
    const cvn::CompletionResult r = cvn::completeText(items().list(), in);
    if (r.kind == cvn::CompletionResult::Untouched)
        return;
    m_lastMatch = r.lastMatch;
    m_list->setItemIndex(r.row);
    if (r.row >= 0)
        m_list->scrollTo(items().index(r.row), QAbstractItemView::PositionAtTop);
    // Written only when different, because setText() also drops the selection and the undo
    // history.
    if (m_edit->text() != r.text)
        m_edit->setText(r.text);
    const int length = int(m_edit->text().size());
    // The length was read back after a possible cut by the maximum length, so keep is limited to
    // it. If "Asp" was typed and "Aspirin" found, keep is 3 and length 7: setSelection(7, -4)
    // selects "irin" and leaves the caret after "Asp".
    const int keep = std::min(r.keep, length);
    if (keep >= length)
        m_edit->setCursorPosition(length);
    else // selected backwards, so that the caret stays after the typed part
        m_edit->setSelection(length, keep - length);
    // Emitted last, so that a handler finds the list, the text and the selection already in
    // agreement.
    if (r.fireChange)
        Q_EMIT change();
}

void TQXComboBox::pickRow(int row)
{
    m_list->setItemIndex(row);
    showRow(row);
    Q_EMIT click();
    Q_EMIT change();
}

// Takes the list's current row, if there is one. A completion that found no row has cleared it, so
// Enter then leaves the typed text as it is.
void TQXComboBox::commitFocusedRow()
{
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid())
        pickRow(current.row());
}

// The answer and the event's accepted flag work separately. True with accept() ends the key here,
// true with ignore() passes it to the form, and false lets the edit box handle it. The signals go
// out before any of this.
bool TQXComboBox::editKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    Q_EMIT keyDown(key, event->modifiers());
    if (!event->text().isEmpty())
        Q_EMIT keyPress(event->text());
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Opening comes first, so that a dropDown() handler can fill the list before the move, and
        // the moved-to row can show its tip. The key that opens the list therefore also moves in
        // it.
        if (m_style == DropDown && !m_dropped)
            setDroppedDown(true);
        m_list->moveByKey(key, m_dropped);
        // Picks even when the move stopped at an end of the list, so click() and change() are
        // emitted there too.
        commitFocusedRow();
        event->accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitFocusedRow();
        if (m_dropped) {
            setDroppedDown(false);
            event->accept();
        } else {
            // The form sees it: its default button.
            event->ignore();
        }
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->ignore();
        return true;
    case Qt::Key_Backspace: {
        // The completed part goes first; the edit box then deletes one character.
        const int caret =
            m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        // With "Asp" typed and "irin" completed, the text becomes "Asp" and so does m_lastMatch.
        // Returning false lets QLineEdit delete the "p", and the completion then runs on "As".
        const QString cut = m_edit->text().left(caret);
        if (cut != m_edit->text())
            m_edit->setText(cut);
        m_edit->setCursorPosition(int(cut.size()));
        m_lastMatch = cut;
        return false;
    }
    case Qt::Key_F4:
        if (m_style == DropDown) {
            setDroppedDown(!m_dropped);
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TQXComboBox::editFocusIn()
{
    if (m_regainingFocus) {
        // Back from the floating list's window: nothing was entered.
        m_regainingFocus = false;
        return;
    }
    if (m_autoSelect)
        m_edit->selectAll();
    else if (m_edit->hasSelectedText())
        m_edit->deselect();
    Q_EMIT enter();
}

void TQXComboBox::editFocusOut()
{
    // The floating list never takes the focus; a window system that activates it anyway
    // (on a click or when the mouse enters it) gets the focus handed back to the edit box.
    if (m_dropped && m_panel && m_panel->windowHandle()
        && QGuiApplication::focusWindow() == m_panel->windowHandle()) {
        // Set before the focus is asked back, since editFocusIn may run during the calls below and
        // must find it. It uses the flag up once, and neither exit() nor enter() is emitted for
        // the detour.
        m_regainingFocus = true;
        window()->activateWindow();
        m_edit->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    setDroppedDown(false);
    m_list->hideItemTip();
    Q_EMIT exit();
}

void TQXComboBox::placeDropDown()
{
    const int rows = std::min(m_dropDownCount, items().count());
    // Three rows of 18 pixels give a height of 59; an empty list gives a strip of 5.
    const int height = rows * m_list->itemHeight() + 5;
    const QPoint below = m_edit->mapToGlobal(QPoint(0, m_edit->height()));
    // As wide as the widest item needs (no wider than the screen), so that a long
    // indication is read whole with the keyboard too, not only in a tip under the mouse.
    const QFontMetrics fm = m_list->fontMetrics();
    const QVector<int> stops = m_list->tabStops();
    int needed = 0;
    for (int i = 0; i < items().count(); ++i)
        needed = std::max(needed, cvn::tabbedTextWidth(items().displayText(i), stops, fm));
    // Allows for the 2 pixels the row delegate leaves on each side of the text, the frame on both
    // sides and 4 to spare.
    needed += 4 + 2 * m_list->frameWidth() + 4;
    if (rows < items().count())
        needed += m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int panelWidth = std::max(width(), needed);
    if (const QScreen *screen = this->screen())
        panelWidth = std::min(panelWidth, screen->availableGeometry().right() - below.x());
    // The screen limit must not make the panel narrower than the combo box. If the combo is 150
    // wide and the rows need 400, room for 300 gives 300, but room for 100 still gives 150.
    m_panel->setGeometry(below.x(), below.y(), std::max(panelWidth, width()), height);
}

// A call that changes nothing returns at once, which keeps the signals, the hint suppression and
// the event filter in pairs.
void TQXComboBox::setDroppedDown(bool dropped)
{
    if (m_style != DropDown || dropped == m_dropped || !m_panel)
        return;
    if (dropped) {
        // Emitted before m_dropped is set, so that a handler can fill the list without placing the
        // panel for each change; placeDropDown then measures the finished list.
        Q_EMIT dropDown();
        m_dropped = true;
        placeDropDown();
        m_panel->show();
        m_panel->raise();
        const int row = m_list->itemIndex();
        if (row >= 0)
            m_list->scrollTo(items().index(row), QAbstractItemView::PositionAtTop);
        ItemTip::suppressHints(true);
        // Remembered, so that closing removes the filter from the same window that got it, even if
        // the combo box has since moved to another.
        m_watchedWindow = window();
        if (m_watchedWindow && m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    } else {
        // Cleared before the panel hides, so that a nested call to close, from a focus change for
        // instance, returns at once.
        m_dropped = false;
        m_panel->hide();
        m_list->hideItemTip();
        ItemTip::suppressHints(false);
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
        Q_EMIT dropDownClose();
    }
}

// Closes the list when the window moves or hides, and takes over the left button in the list.
// Returning true for mouse presses and releases keeps the list's own handling, with its click()
// signal, from running as well.
bool TQXComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Hide)
            setDroppedDown(false);
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            const QModelIndex at = m_list->indexAt(mouse->position().toPoint());
            if (at.isValid()) {
                // The focus comes first: entering the edit box may change its selection and emits
                // enter(), and pickRow should have the last word on the text.
                m_edit->setFocus(Qt::MouseFocusReason);
                pickRow(at.row());
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                setDroppedDown(false);
            return true;
        // Qt sends this in place of the second press. The first press has already picked the row,
        // so only the signal is left to send.
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (m_list->indexAt(mouse->position().toPoint()).isValid())
                Q_EMIT dblClick();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
