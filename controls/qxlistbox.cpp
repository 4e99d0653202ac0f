/*
 * Shows caret-delimited items in a list, from the stored strings to the painted rows and the tips
 * laid over them. The model wraps a CaretItemList and announces its changes to the view, then
 * emits itemsChanged. The list box answers that signal, as well as clicks and keys, with
 * checkChange, which compares the selected row with m_lastIndex and emits change() when they
 * differ. Mouse moves and movement keys both end in showItemTip, which lays the shared ItemTip
 * over a row; m_tipRow remembers which one.
 */
#include "controls/qxlistbox.h"

#include "controls/caption.h"
#include "controls/itemtip.h"
#include "controls/tabtext.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace cvn {

CaretItemModel::CaretItemModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

// The row's text stays as it was, so itemsChanged is not emitted.
void CaretItemModel::setAttached(int i, const CaretItemList::Attached &attached)
{
    m_list.setAttached(i, attached);
    const QModelIndex at = index(i);
    Q_EMIT dataChanged(at, at);
}

int CaretItemModel::add(const QString &item)
{
    // Qt must be told the row before the list changes, so the place is asked for first. The list's
    // add() has to put the item at that same place.
    const int at = m_list.placeOf(item);
    beginInsertRows({}, at, at);
    m_list.add(item);
    endInsertRows();
    Q_EMIT itemsChanged();
    return at;
}

// In a sorted list the text decides the place and i is ignored. Otherwise i is limited to the
// list: with three items, 9 appends at row 3 and -1 inserts at row 0.
int CaretItemModel::insert(int i, const QString &item)
{
    if (m_list.sorted())
        return add(item);
    i = std::clamp(i, 0, m_list.count());
    beginInsertRows({}, i, i);
    m_list.insert(i, item);
    endInsertRows();
    Q_EMIT itemsChanged();
    return i;
}

// Unsorted, the item is replaced where it stands. Sorted, it is taken out and added again, so the
// result can be another row: putting "D" over "A" in A, C, E returns 1. Row i must exist.
int CaretItemModel::put(int i, const QString &item)
{
    if (!m_list.sorted()) {
        m_list.put(i, item);
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at);
        Q_EMIT itemsChanged();
        return i;
    }
    // Copied out before the removal, so that it can be given back to the item at its new row.
    const CaretItemList::Attached attached = m_list.attached(i);
    remove(i);
    const int at = add(item);
    m_list.setAttached(at, attached);
    return at;
}

void CaretItemModel::remove(int i)
{
    beginRemoveRows({}, i, i);
    m_list.remove(i);
    endRemoveRows();
    Q_EMIT itemsChanged();
}

void CaretItemModel::clear()
{
    beginResetModel();
    m_list.clear();
    endResetModel();
    Q_EMIT itemsChanged();
}

// The reset drops the selection, and itemsChanged follows it, so checkChange already sees that no
// row is selected.
void CaretItemModel::assign(const QStringList &lines)
{
    beginResetModel();
    m_list.assign(lines);
    endResetModel();
    Q_EMIT itemsChanged();
}

void CaretItemModel::addStrings(const QStringList &lines)
{
    // An empty range of rows must not reach beginInsertRows, whose last row would lie before its
    // first.
    if (lines.isEmpty())
        return;
    // Sorted lines can land in scattered places, which a single row range cannot describe. The
    // reset used instead costs the view its selection.
    if (m_list.sorted()) {
        beginResetModel();
        for (const QString &line : lines)
            m_list.add(line);
        endResetModel();
    } else {
        const int first = m_list.count();
        // One range covers the whole addition: two lines added to three items become rows 3 to 4.
        beginInsertRows({}, first, first + int(lines.size()) - 1);
        for (const QString &line : lines)
            m_list.add(line);
        endInsertRows();
    }
    Q_EMIT itemsChanged();
}

// Runs a change that may reorder the rows or alter their texts. The change returns, for each new
// row, the old row it came from, or an empty vector when no row has to be followed. The
// announcement must come before change() runs, so that views can save their positions as
// persistent indexes.
void CaretItemModel::reshape(const std::function<QVector<int>()> &change)
{
    Q_EMIT layoutAboutToBeChanged();
    const QVector<int> newToOld = change();
    if (!newToOld.isEmpty()) {
        // Selections and other persistent rows follow their items to their new places.
        QVector<int> oldToNew(newToOld.size());
        // Inverts the mapping. If newToOld is {2, 0, 1}, oldToNew becomes {1, 2, 0}, and a
        // selection on old row 2 moves to row 0.
        for (int n = 0; n < newToOld.size(); ++n)
            oldToNew[newToOld.at(n)] = n;
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &old : persistent)
            moved.append(index(oldToNew.value(old.row(), old.row())));
        changePersistentIndexList(persistent, moved);
    }
    Q_EMIT layoutChanged();
    // The display texts may have changed even where the order did not, so every row is reported as
    // well.
    if (m_list.count() > 0)
        Q_EMIT dataChanged(index(0), index(m_list.count() - 1));
    Q_EMIT itemsChanged();
}

void CaretItemModel::setDelimiter(QChar delimiter)
{
    reshape([&] { return m_list.setDelimiter(delimiter); });
}

void CaretItemModel::setPieces(const QVector<int> &pieces)
{
    reshape([&] { return m_list.setPieces(pieces); });
}

void CaretItemModel::setTabbed(bool tabbed)
{
    reshape([&] { return m_list.setTabbed(tabbed); });
}

void CaretItemModel::setSorted(bool sorted)
{
    reshape([&] { return m_list.setSorted(sorted); });
}

int CaretItemModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : m_list.count();
}

QVariant CaretItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_list.displayText(index.row());
    case FullStringRole:
        return m_list.strings(index.row());
    default:
        return {};
    }
}

namespace {

// Draws a row as plain text with its tab characters moved on to the column stops.
class TabbedRowDelegate : public QStyledItemDelegate
{
public:
    explicit TabbedRowDelegate(TQXListBox *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    { }

    // The style draws the row without its text, that is the background and selection, and the text
    // is then drawn over it with the list's tab stops.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        // The painter is shared with the other rows, so its font and pen are put back afterwards.
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Normal,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        drawTabbedText(*painter, opt.rect.adjusted(2, 0, -2, 0), text, m_list->tabStops());
        painter->restore();
    }

    // Does not look at the index: rows all have one size, as setUniformItemSizes promises the
    // view.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {m_list->viewport()->width(), m_list->itemHeight()};
    }

private:
    TQXListBox *m_list;
};

} // namespace

} // namespace cvn

using cvn::CaretItemModel;
using cvn::ItemTip;

TQXListBox::TQXListBox(QWidget *parent)
    : QListView(parent)
    , m_items(new CaretItemModel(this))
{
    // Paired with release() in the destructor.
    ItemTip::acquire();
    setModel(m_items);
    setItemDelegate(new cvn::TabbedRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Without tracking, mouse moves arrive only while a button is down, and tips could not follow
    // the mouse.
    viewport()->setMouseTracking(true);
    m_tipColor = palette().color(QPalette::Window);

    connect(m_items, &CaretItemModel::itemsChanged, this, &TQXListBox::checkChange);
    // Second half of the work begun in rowsAboutToBeRemoved. It runs before the model emits
    // itemsChanged, so checkChange finds the selection already cleared.
    connect(m_items, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_selectionRemoved)
            selectionModel()->clear();
        m_selectionRemoved = false;
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &) {
        Q_EMIT click();
        checkChange();
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { Q_EMIT dblClick(); });
    QScrollBar *bar = verticalScrollBar();
    // While the slider is dragged the tip is left alone; sliderReleased hides it at the end of the
    // drag.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int) {
        if (!bar->isSliderDown())
            hideItemTip();
    });
    connect(bar, &QScrollBar::sliderReleased, this, &TQXListBox::hideItemTip);
}

TQXListBox::~TQXListBox()
{
    ItemTip::hideFor(this);
    ItemTip::release();
}

// Reads the selected row, which is not the same as the view's current row; -1 when nothing is
// selected.
int TQXListBox::itemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// An index outside the list clears both the selection and the current row. change() follows only
// if the row differs from the last one reported.
void TQXListBox::setItemIndex(int index)
{
    if (index < 0 || index >= m_items->count()) {
        selectionModel()->clear();
    } else {
        const QModelIndex at = m_items->index(index);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        scrollTo(at);
    }
    checkChange();
}

// An unknown identifier returns -1 and leaves the selection as it was.
int TQXListBox::selectByID(const QString &anID)
{
    const int found = m_items->list().indexOfId(anID);
    if (found >= 0)
        setItemIndex(found);
    return found;
}

void TQXListBox::setDelimiter(QChar delimiter)
{
    m_items->setDelimiter(delimiter);
}

void TQXListBox::setPieces(const QString &pieces)
{
    m_pieces = pieces;
    m_items->setPieces(cvn::parsePieces(pieces));
}

void TQXListBox::setTabPositions(const QString &positions)
{
    const QVector<int> values = cvn::parseTabPositions(positions);
    m_tabPositions = positions;
    m_tabValues = values;
    // The model has to know whether tab positions exist, because its display texts depend on it;
    // the positions themselves matter only when painting.
    m_items->setTabbed(!values.isEmpty());
    viewport()->update();
}

void TQXListBox::setTabPosInPixels(bool inPixels)
{
    m_tabInPixels = inPixels;
    viewport()->update();
}

void TQXListBox::setSorted(bool sorted)
{
    m_items->setSorted(sorted);
}

void TQXListBox::setItemTipEnable(bool enable)
{
    m_tipEnable = enable;
    if (!enable)
        hideItemTip();
}

QColor TQXListBox::itemTipColor() const
{
    return m_tipColor;
}

void TQXListBox::setItemTipColor(const QColor &color)
{
    m_tipColor = color;
}

QString TQXListBox::caption() const
{
    return m_caption ? m_caption->caption() : QString();
}

void TQXListBox::setCaption(const QString &caption)
{
    if (!m_caption)
        m_caption = new cvn::CaptionHolder(this, this);
    m_caption->setCaption(caption);
}

// Turning the setting off is accepted and does nothing; turning it on throws.
void TQXListBox::setHideSynonyms(bool hide)
{
    if (hide)
        throw cvn::ControlError(QStringLiteral("Hide Synonyms only allowed on Long Lists"));
}

// Worked out from the current font at each call, so a font change leaves no old stops behind.
QVector<int> TQXListBox::tabStops() const
{
    return cvn::tabStopPixels(m_tabValues, m_tabInPixels, fontMetrics());
}

int TQXListBox::itemHeight() const
{
    return fontMetrics().height() + 2;
}

// One row less than fits, so that a page move keeps a row of the old page in view: 180 pixels with
// rows of 18 give 9. Very low lists still move by 1.
int TQXListBox::pageRows() const
{
    return std::max(1, viewport()->height() / itemHeight() - 1);
}

// Returns whether the key is a movement key, even if nothing could move, so that the caller does
// not pass it on. Without a current row the start is -1, so Down goes to row 0. From row 5 of 12
// with a page of 9, Page Down aims at 14 and stops at 11.
bool TQXListBox::moveByKey(int key, bool showTip)
{
    const int count = m_items->count();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int target;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        target = current - 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        target = current + 1;
        break;
    case Qt::Key_PageUp:
        target = current - pageRows();
        break;
    case Qt::Key_PageDown:
        target = current + pageRows();
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        return false;
    }
    // Needed before the clamp, whose upper bound would be -1 and so below its lower bound.
    if (count == 0)
        return true;
    target = std::clamp(target, 0, count - 1);
    // Also scrolls the row into view, which showItemTip below needs: it shows no tip for a row
    // outside the viewport.
    setItemIndex(target);
    if (showTip)
        showItemTip(target);
    return true;
}

// Lays the tip over the row in screen coordinates, across the full width of the viewport. When
// tips are off, the row is not there or not visible, or the program is not active, it hides the
// tip instead.
void TQXListBox::showItemTip(int row)
{
    if (!m_tipEnable || row < 0 || row >= m_items->count()
        || QGuiApplication::applicationState() != Qt::ApplicationActive) {
        hideItemTip();
        return;
    }
    ItemTip *tip = ItemTip::instance();
    const QRect rowRect = visualRect(m_items->index(row));
    if (!tip || !rowRect.isValid() || !viewport()->rect().intersects(rowRect)) {
        hideItemTip();
        return;
    }
    const QRect global(viewport()->mapToGlobal(QPoint(0, rowRect.top())),
                       QSize(viewport()->width(), rowRect.height()));
    tip->showOver(this, global, viewport()->width(), m_items->displayText(row), tabStops(), font(),
                  row == itemIndex(), m_tipColor);
    m_tipRow = row;
}

void TQXListBox::hideItemTip()
{
    ItemTip::hideFor(this);
    // Forgetting the row lets the next mouse move over it show the tip again.
    m_tipRow = -1;
}

void TQXListBox::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Deleting the selected item leaves no selection (the view would select a neighbour).
    const int selected = itemIndex();
    // Noted before the base class runs, since that may already move the current row. With row 4
    // selected, removing rows 3 to 5 sets the flag; with no selection, -1 lies before any start
    // and it stays false.
    m_selectionRemoved = selected >= start && selected <= end;
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

// Compares row numbers, not items: inserting a row above the selected row 2 makes it row 3, and
// change() is emitted.
void TQXListBox::checkChange()
{
    const int now = itemIndex();
    if (now == m_lastIndex)
        return;
    // Stored before the signal, so that a handler that leads back here does not set off the same
    // change() again.
    m_lastIndex = now;
    Q_EMIT change();
}

// Movement keys come first. Return, Enter and Space confirm the current row and are accepted even
// without one, so they do not travel on to the form. Other keys go to QListView, whose search by
// typing can move the selection, hence the check after it.
void TQXListBox::keyPressEvent(QKeyEvent *event)
{
    if (moveByKey(event->key(), hasFocus())) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            const int row = currentIndex().row();
            setItemIndex(row);
            Q_EMIT committed(row);
        }
        event->accept();
        return;
    default:
        QListView::keyPressEvent(event);
        checkChange();
    }
}

void TQXListBox::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    // The press already selects, so change() comes before the click() that follows the release.
    checkChange();
}

void TQXListBox::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    tipFromMouse(event->position().toPoint(), false);
}

void TQXListBox::tipFromMouse(const QPoint &pos, bool fromHint)
{
    const QModelIndex at = indexAt(pos);
    const int row = at.isValid() ? at.row() : -1;
    if (row < 0) {
        hideItemTip();
        return;
    }
    // The tip already lies over this row, so it is not laid again for each small move of the
    // mouse.
    if (row == m_tipRow && !fromHint)
        return;
    // A list that shows hints lays its tip only once the hint would appear.
    if (!toolTip().isEmpty() && !fromHint) {
        hideItemTip();
        return;
    }
    showItemTip(row);
}

void TQXListBox::focusOutEvent(QFocusEvent *event)
{
    hideItemTip();
    QListView::focusOutEvent(event);
}

// When the list has a hint and tips are on, the moment the hint would appear shows the item tip
// instead; returning true keeps Qt from showing the hint too. With tips off, the hint appears as
// usual.
bool TQXListBox::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        hideItemTip();
        break;
    case QEvent::ToolTip:
        if (!toolTip().isEmpty() && m_tipEnable) {
            const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
            tipFromMouse(pos, true);
            return true;
        }
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void TQXListBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        hideItemTip();
        // Row heights come from the font, so the rows have to be laid out again.
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

void TQXListBox::hideEvent(QHideEvent *event)
{
    // The tip is shared and placed on the screen, so it is taken away here along with the list.
    hideItemTip();
    QListView::hideEvent(event);
}
