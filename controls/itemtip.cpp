/*
 * Keeps a count of holders and, while it is above zero, one tip window and one event filter on the
 * application. Between acquire() and release(), showOver() stores text and colours, places the
 * window and leaves the drawing to paintEvent(). A key press, the program losing activation or a
 * hideFor() from the current owner takes the tip down again.
 */
#include "controls/itemtip.h"

#include "controls/tabtext.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace cvn {

namespace {

// Sees every event of the program: a key going down anywhere hides the tip, and hints are
// swallowed while a floating list is open.
class TipEventFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        // Qt sends ShortcutOverride before it tries the shortcuts, so the tip also goes for a key
        // that a shortcut takes and that never arrives as a KeyPress.
        case QEvent::ShortcutOverride:
            ItemTip::hideTip();
            break;
        case QEvent::ToolTip:
            if (hintsSuppressed > 0)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    // A count, not a flag: after two calls with true, one with false leaves 1 and hints stay off.
    int hintsSuppressed = 0;
};

int holders = 0;
ItemTip *tipWindow = nullptr;
TipEventFilter *filter = nullptr;

} // namespace

ItemTip::ItemTip()
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                  | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("ItemTip"));
}

void ItemTip::acquire()
{
    if (holders++ > 0)
        return;
    tipWindow = new ItemTip;
    filter = new TipEventFilter;
    qApp->installEventFilter(filter);
    // With tipWindow as the context object, deleting it in release() also drops this connection.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, tipWindow,
                     [](Qt::ApplicationState state) {
                         if (state != Qt::ApplicationActive)
                             hideTip();
                     });
}

void ItemTip::release()
{
    if (--holders > 0)
        return;
    qApp->removeEventFilter(filter);
    delete filter;
    filter = nullptr;
    delete tipWindow;
    tipWindow = nullptr;
}

ItemTip *ItemTip::instance()
{
    return tipWindow;
}

void ItemTip::hideTip()
{
    if (tipWindow && tipWindow->isVisible())
        tipWindow->hide();
    if (tipWindow)
        tipWindow->m_owner = nullptr;
}

void ItemTip::hideFor(const QWidget *owner)
{
    // Another widget may have taken the tip over in the meantime; its tip then stays up.
    if (tipWindow && tipWindow->m_owner == owner)
        hideTip();
}

void ItemTip::suppressHints(bool on)
{
    if (filter)
        filter->hintsSuppressed += on ? 1 : -1;
}

void ItemTip::showOver(QWidget *owner, const QRect &rowRect, int minWidth, const QString &text,
                       const QVector<int> &stops, const QFont &font, bool selected,
                       const QColor &background)
{
    m_owner = owner;
    m_text = text;
    m_stops = stops;
    m_selected = selected;
    const QPalette pal = owner->palette();
    m_background = selected ? pal.color(QPalette::Highlight) : background;
    m_foreground = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    setFont(font);

    // The 4 extra pixels are the 2 that paintEvent() leaves free on either side.
    const int width = std::max(minWidth, tabbedTextWidth(text, stops, QFontMetrics(font)) + 4);
    int x = rowRect.left();
    const QScreen *screen = owner->screen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        // A tip wider than the work area starts at its left edge, so the beginning of the text
        // shows. Otherwise it is pushed left just far enough: with a work area from 0 to 1919, a
        // 300 pixel tip at 1800 would end at 2100 and moves to 1620. QRect::right() is left +
        // width - 1, hence the + 1.
        if (width > work.width())
            x = work.left();
        else if (x + width > work.right() + 1)
            x = work.right() + 1 - width;
    }
    setGeometry(x, rowRect.top(), width, rowRect.height());
    update();
    show();
    raise();
}

void ItemTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_foreground);
    drawTabbedText(painter, rect().adjusted(2, 0, -2, 0), m_text, m_stops);
}

} // namespace cvn
