/*
 * Fits a form to the application font with two factors measured from the form's old font and the
 * new one. The form itself is resized and clamped to the screen first, because its children are
 * then placed from its old and its present size; fonts change last. While this runs, scope objects
 * hold back the form's resize events and switch off layouts, and their destructors release both.
 * The only shared state is the main window pointer, from which ApplicationFont takes the target
 * font.
 */
#include "common/formscaling.h"

#include "common/textmetrics.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeView>

#include <cmath>

namespace cvn {

namespace {

const char kAnchorsProperty[] = "anchors";
// Turns null by itself when the window is destroyed, so ApplicationFont then goes back to
// searching the top-level widgets.
QPointer<QWidget> g_mainWindow;

// Holds back the form's resize events while it is being scaled and delivers one at the
// end, so that a form's own resize handling runs once, on the final size.
class ResizeHold : public QObject
{
public:
    explicit ResizeHold(QWidget *form)
        : m_form(form)
        , m_before(form->size())
    {
        m_form->installEventFilter(this);
    }
    ~ResizeHold() override
    {
        // The filter must go before the event is sent, or it would swallow that one too.
        m_form->removeEventFilter(this);
        if (m_held) {
            // The event spans the whole change, from the size before scaling to the final one,
            // however many resizes were held. Nothing is sent when none was.
            QResizeEvent event(m_form->size(), m_before);
            QCoreApplication::sendEvent(m_form, &event);
        }
    }
    ResizeHold(const ResizeHold &) = delete;
    ResizeHold &operator=(const ResizeHold &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::Resize) {
            m_held = true;
            return true;
        }
        return false;
    }

private:
    QWidget *m_form;
    QSize m_before;
    bool m_held = false;
};

// Switches a layout off while its widget is worked on, and lets it place the children
// again afterwards.
class LayoutHold
{
public:
    explicit LayoutHold(QWidget *widget)
        : m_layout(widget->layout())
    {
        if (m_layout) {
            // Bring the layout up to date first, so that the sizes read are its own.
            QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
            m_wasEnabled = m_layout->isEnabled();
            // A disabled layout does not react to resizes and layout requests, so it cannot move
            // children while their sizes are read and changed.
            m_layout->setEnabled(false);
        }
    }
    ~LayoutHold()
    {
        if (m_layout) {
            // The earlier state is restored, so a layout that was already off stays off. Minimum
            // sizes and fonts may have changed meanwhile, so the cached hints are dropped before
            // the children are placed.
            m_layout->setEnabled(m_wasEnabled);
            m_layout->invalidate();
            m_layout->activate();
        }
    }
    LayoutHold(const LayoutHold &) = delete;
    LayoutHold &operator=(const LayoutHold &) = delete;

private:
    QPointer<QLayout> m_layout;
    bool m_wasEnabled = true;
};

// Searches nested layouts too: a widget in a sub-layout is still a direct child of the container
// that owns the outer layout.
bool layoutManages(const QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && layoutManages(item->layout(), widget))
            return true;
    }
    return false;
}

// Widgets that place their own inner widgets: those inner widgets are not the form's.
bool placesItsOwnChildren(const QWidget *w)
{
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTabWidget *>(w)
        || qobject_cast<const QStackedWidget *>(w) || qobject_cast<const QSplitter *>(w)
        || qobject_cast<const QToolBox *>(w) || qobject_cast<const QTabBar *>(w)
        || qobject_cast<const QMenuBar *>(w) || qobject_cast<const QToolBar *>(w)
        || qobject_cast<const QStatusBar *>(w) || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QLineEdit *>(w);
}

// The pages of a paged or scrolling widget: designed like forms, but placed by it.
QList<QWidget *> pagesOf(QWidget *w)
{
    QList<QWidget *> pages;
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            pages.append(tabs->widget(i));
    } else if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
        for (int i = 0; i < stack->count(); ++i)
            pages.append(stack->widget(i));
    } else if (auto *box = qobject_cast<QToolBox *>(w)) {
        for (int i = 0; i < box->count(); ++i)
            pages.append(box->widget(i));
    } else if (auto *splitter = qobject_cast<QSplitter *>(w)) {
        for (int i = 0; i < splitter->count(); ++i)
            pages.append(splitter->widget(i));
    } else if (auto *area = qobject_cast<QScrollArea *>(w)) {
        if (area->widget())
            pages.append(area->widget());
    }
    pages.removeAll(nullptr);
    return pages;
}

// Direct children only. Child dialogs and other windows are left out, since their geometry is not
// relative to this widget.
QList<QWidget *> childWidgets(const QWidget *w)
{
    QList<QWidget *> children;
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !child->isWindow())
            children.append(child);
    }
    return children;
}

// Scales only limits that were really set. A minimum of 0 and a maximum of QWIDGETSIZE_MAX mean
// "no limit" in Qt and stay as they are.
void scaleMinMax(QWidget *w, const FontScale &s)
{
    QSize min = w->minimumSize();
    QSize max = w->maximumSize();
    if (min.width() > 0)
        min.setWidth(s.x(min.width()));
    if (min.height() > 0)
        min.setHeight(s.y(min.height()));
    if (max.width() < QWIDGETSIZE_MAX)
        max.setWidth(s.x(max.width()));
    if (max.height() < QWIDGETSIZE_MAX)
        max.setHeight(s.y(max.height()));
    w->setMinimumSize(min);
    w->setMaximumSize(max);
}

// Scales the item sizes a view keeps for itself, which resizing the widget does not change. A
// combo box is handled through the list it pops up.
void scaleItemView(QWidget *w, const FontScale &s)
{
    if (auto *list = qobject_cast<QListView *>(w)) {
        const QSize grid = list->gridSize();
        if (grid.isValid())
            list->setGridSize(QSize(s.x(grid.width()), s.y(grid.height())));
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (auto *view = qobject_cast<QListView *>(combo->view())) {
            const QSize grid = view->gridSize();
            if (grid.isValid())
                view->setGridSize(QSize(s.x(grid.width()), s.y(grid.height())));
        }
    } else if (auto *tree = qobject_cast<QTreeView *>(w)) {
        // Sections the header sizes itself (stretched, fitted to contents, the stretched
        // last one) keep doing so.
        QHeaderView *header = tree->header();
        for (int i = 0; i < header->count(); ++i) {
            if (header->sectionResizeMode(i) != QHeaderView::Interactive
                && header->sectionResizeMode(i) != QHeaderView::Fixed)
                continue;
            // The stretched section is the last one on screen, which need not be the last index
            // once columns have been moved, hence the visual index.
            if (header->stretchLastSection() && header->visualIndex(i) == header->count() - 1)
                continue;
            header->resizeSection(i, s.x(header->sectionSize(i)));
        }
    } else if (auto *table = qobject_cast<QTableView *>(w)) {
        // Derived from the application font, not from the factors: a 16 pixel font gives rows of
        // 24 pixels, whatever the height was before.
        table->verticalHeader()->setDefaultSectionSize(std::abs(fontPixelHeight(ApplicationFont()))
                                                       * 3 / 2);
    }
}

void scaleControls(QWidget *container, QSize oldSize, const FontScale &s);

// Scales what is inside a child whose own geometry is already settled. The old size is passed in
// because the child may have been resized by now.
void scaleChild(QWidget *child, QSize oldChildSize, const FontScale &s)
{
    scaleItemView(child, s);
    if (placesItsOwnChildren(child)) {
        for (QWidget *page : pagesOf(child)) {
            const QSize oldPage = page->size();
            auto *area = qobject_cast<QScrollArea *>(child);
            // A resizable scroll area sizes its page itself; otherwise the page keeps its size
            // unless it is scaled here.
            if (area && !area->widgetResizable())
                page->resize(s.x(oldPage.width()), s.y(oldPage.height()));
            scaleControls(page, oldPage, s);
        }
        return;
    }
    scaleControls(child, oldChildSize, s);
}

// The children of container, placed from its old size to its present one.
void scaleControls(QWidget *container, QSize oldSize, const FontScale &s)
{
    // Held until all children are done, so the layout places them once, with the scaled limits.
    const LayoutHold hold(container);
    const QLayout *layout = container->layout();
    // The present size may be less than the scaled old one, when clampForm has cut the form.
    // Children anchored right or bottom follow this real size.
    const int W = container->width();
    const int H = container->height();
    const int oldW = oldSize.width();
    const int oldH = oldSize.height();
    for (QWidget *child : childWidgets(container)) {
        // Taken before any change, because scaleChild needs the old size further down.
        const QRect g = child->geometry();
        if (layoutManages(layout, child)) {
            scaleMinMax(child, s);
        } else {
            const Qt::Edges a = anchors(child);
            const bool leftRight = (a & Qt::LeftEdge) && (a & Qt::RightEdge);
            const bool topBottom = (a & Qt::TopEdge) && (a & Qt::BottomEdge);
            // Anchored on both sides, the child keeps its scaled margins and takes the rest. With
            // factor 1.5 and a container going from 200 to 300, a child at x 20 with width 160
            // gets 300 - s.x(40) = 240 and left 30, so the right margin grows from 20 to 30.
            const int width = leftRight ? W - s.x(oldW - g.width()) : s.x(g.width());
            // Without a left anchor the distance to the container's right edge is scaled. In the
            // same container a child at x 150 with width 30 moves to 300 - s.x(50) = 225 and
            // becomes 45 wide, which leaves 30 on the right, where 20 was before.
            const int left = (a & Qt::LeftEdge) ? s.x(g.x()) : W - s.x(oldW - g.x());
            const int height = topBottom ? H - s.y(oldH - g.height()) : s.y(g.height());
            const int top = (a & Qt::TopEdge) ? s.y(g.y()) : H - s.y(oldH - g.y());
            child->setGeometry(left, top, width, height);
        }
        scaleChild(child, g.size(), s);
    }
}

// Compares in a unit both fonts have. A font set in pixels reports a point size of -1 and one set
// in points a pixel size of -1, so a mixed pair is compared by the pixel size each resolves to.
bool sameSize(const QFont &a, const QFont &b)
{
    if (a.pointSizeF() > 0 && b.pointSizeF() > 0)
        return qFuzzyCompare(a.pointSizeF(), b.pointSizeF());
    if (a.pixelSize() > 0 && b.pixelSize() > 0)
        return a.pixelSize() == b.pixelSize();
    return QFontInfo(a).pixelSize() == QFontInfo(b).pixelSize();
}

// Only the size is taken over; family, weight and style stay those of the first font. The unit
// follows the source font, as a QFont holds its size in points or in pixels, not both.
QFont withSizeOf(QFont font, const QFont &sizeFrom)
{
    if (sizeFrom.pointSizeF() > 0)
        font.setPointSizeF(sizeFrom.pointSizeF());
    else
        font.setPixelSize(sizeFrom.pixelSize());
    return font;
}

// Text in the document can carry sizes of its own, which a new widget font would not reach.
// Merging sets the size alone, so bold, colours and families survive.
void changeTextSize(QTextEdit *edit, const QFont &to)
{
    QTextCharFormat format;
    if (to.pointSizeF() > 0)
        format.setFontPointSize(to.pointSizeF());
    else
        format.setProperty(QTextFormat::FontPixelSize, to.pixelSize());
    // A cursor of its own: the user's selection stays as it is.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    // Text typed next takes the new size as well.
    edit->mergeCurrentCharFormat(format);
}

void changeFonts(QWidget *w, const QFont &from, const QFont &to)
{
    for (QWidget *child : childWidgets(w)) {
        // A child that takes its parent's size follows the form by itself.
        const bool ownSize = child->testAttribute(Qt::WA_SetFont)
            && (child->font().resolveMask() & QFont::SizeResolved);
        // Decided before setFont below changes the child's font. A child with a size of its own
        // that differs from the form's keeps it.
        const bool hadFormSize = sameSize(child->font(), from);
        if (auto *edit = qobject_cast<QTextEdit *>(child); edit && hadFormSize)
            changeTextSize(edit, to);
        if (ownSize && hadFormSize)
            child->setFont(withSizeOf(child->font(), to));
        changeFonts(child, from, to);
    }
}

// Only a top-level form is clamped; an embedded one is positioned relative to its parent, so
// screen coordinates do not apply.
void clampForm(QWidget *form)
{
    if (!form->isWindow())
        return;
    QScreen *screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame with title bar and borders has to fit, but resize takes the client size. So only
    // the excess is subtracted: a frame 1000 high cut to 900 makes the client area 100 lower.
    const QRect frame = form->frameGeometry();
    const QRect clamped = clampToWorkArea(frame, screen->availableGeometry());
    if (clamped.size() != frame.size())
        form->resize(form->width() - (frame.width() - clamped.width()),
                     form->height() - (frame.height() - clamped.height()));
    // For a window, move places the frame's corner, so the clamped frame position can be used as
    // it is.
    if (clamped.topLeft() != frame.topLeft())
        form->move(clamped.topLeft());
}

} // namespace

void setApplicationMainWindow(QWidget *window)
{
    g_mainWindow = window;
}

void setAnchors(QWidget *widget, Qt::Edges edges)
{
    widget->setProperty(kAnchorsProperty, static_cast<int>(edges));
}

Qt::Edges anchors(const QWidget *widget)
{
    const QVariant value = widget->property(kAnchorsProperty);
    // Only an unset property gives the default. A stored 0 means no edges, which scaleControls
    // places like a child anchored right and bottom.
    if (!value.isValid())
        return Qt::LeftEdge | Qt::TopEdge;
    return Qt::Edges(value.toInt());
}

double averageCharWidth(const QFont &font)
{
    static const QString kAlphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return TextWidthForFont(font, kAlphabet) / 52.0;
}

int fontPixelHeight(const QFont &font)
{
    return QFontInfo(font).pixelSize();
}

// A factor stays 1 when the old font measures 0, which avoids the division. An average width going
// from 6 to 7.5 pixels gives a horizontal factor of 1.25.
FontScale::FontScale(const QFont &from, const QFont &to)
{
    const double fromWidth = averageCharWidth(from);
    const int fromHeight = std::abs(fontPixelHeight(from));
    if (fromWidth > 0)
        horizontal = averageCharWidth(to) / fromWidth;
    if (fromHeight > 0)
        vertical = static_cast<double>(std::abs(fontPixelHeight(to))) / fromHeight;
}

int FontScale::x(int value) const
{
    // Rounds to the nearest pixel for positive values, halves up: 10 at factor 1.25 is 12.5 and
    // gives 13. Negative values lean towards zero, as truncation follows the added half: -10 gives
    // -12.
    return static_cast<int>(std::trunc(value * horizontal + 0.5));
}

int FontScale::y(int value) const
{
    return static_cast<int>(std::trunc(value * vertical + 0.5));
}

QRect clampToWorkArea(QRect r, const QRect &area)
{
    // Right and bottom edges as Windows has them: one past the last pixel.
    const auto bottom = [](const QRect &q) { return q.y() + q.height(); };
    const auto right = [](const QRect &q) { return q.x() + q.width(); };
    // Moving comes before cutting, so size is lost only when the rectangle is larger than the
    // area. With an area from 0 to 900, a rectangle at y 300 and 1000 high moves to -100, then
    // back to 0, and is cut to 900.
    if (bottom(r) > bottom(area))
        r.moveTop(r.y() - (bottom(r) - bottom(area)));
    if (r.y() < area.y())
        r.moveTop(area.y());
    if (bottom(r) > bottom(area))
        r.setHeight(bottom(area) - r.y());
    if (right(r) > right(area))
        r.moveLeft(r.x() - (right(r) - right(area)));
    if (r.x() < area.x())
        r.moveLeft(area.x());
    if (right(r) > right(area))
        r.setWidth(right(area) - r.x());
    return r;
}

} // namespace cvn

QFont ApplicationFont()
{
    QWidget *main = cvn::g_mainWindow;
    // Searched again on each call, as the result is not stored in g_mainWindow.
    if (!main) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(w)) {
                main = w;
                break;
            }
        }
    }
    if (main)
        return main->font();
    static const QFont kDefault(QStringLiteral("MS Sans Serif"), 8);
    return kDefault;
}

void FitFormToFont(QWidget *form)
{
    if (!form)
        return;
    // Both fonts are copied up front, since the form's own font is replaced at the end.
    const QFont from = form->font();
    const QFont to = ApplicationFont();
    const cvn::FontScale s(from, to);
    {
        const cvn::ResizeHold hold(form);
        const QSize oldSize = form->size();
        form->resize(s.x(oldSize.width()), s.y(oldSize.height()));
        cvn::clampForm(form);
        cvn::scaleControls(form, oldSize, s);
        // Must run before the form's own font changes: children that inherit it would otherwise
        // already show the new size and no longer match the old one.
        cvn::changeFonts(form, from, to);
        form->setFont(cvn::withSizeOf(from, to));
    }
}

void FitAlignedFormToFont(QWidget *form)
{
    if (!form)
        return;
    const QFont from = form->font();
    const QFont to = ApplicationFont();
    const cvn::FontScale s(from, to);
    {
        const cvn::ResizeHold hold(form);
        // Destroyed before the resize hold, in reverse order of declaration: the layout places the
        // children first, and the form then gets its resize event.
        const cvn::LayoutHold layout(form);
        const QSize oldSize = form->size();
        form->resize(s.x(oldSize.width()), s.y(oldSize.height()));
        cvn::clampForm(form);
        cvn::changeFonts(form, from, to);
        form->setFont(cvn::withSizeOf(from, to));
    }
}
