/*
 * Turns delimited lines into list rows: each line is stored beside the display text built from its
 * chosen fields. Ordering, text searches and completion work on that display text, while indexOfId
 * reads the line itself. Changing delimiter, pieces or tabs goes through recompute, which rebuilds
 * the texts before any re-sort. In a sorted list the binary searches rely on the items staying
 * ordered by lessText, so a changed display text must be followed by placing or sorting.
 */
#include "controls/caretitems.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace cvn {

ControlError::ControlError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

QVector<int> parsePieces(const QString &text)
{
    QVector<int> result;
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // toInt clears ok for blank, non-numeric and overflowing entries, so "2,x,0,3" gives {2,
        // 3}; the limit below counts accepted numbers, not entries.
        if (ok && n > 0)
            result.append(n);
        if (result.size() == kMaxPieces)
            break;
    }
    return result;
}

QVector<int> parseTabPositions(const QString &text)
{
    const QString order = QStringLiteral("Tab positions must be in ascending order");
    QVector<int> result;
    const QStringList parts = text.split(u',');
    for (const QString &part : parts) {
        const QString field = part.trimmed();
        if (field.isEmpty())
            continue;
        bool ok = false;
        const int p = field.toInt(&ok);
        if (!ok)
            throw ControlError(order);
        // Comparing absolute values lets right-aligned columns mix with the others: "5,-45"
        // passes, while "5,-45,45" throws because 45 is not beyond 45.
        if (!result.isEmpty() && std::abs(p) <= std::abs(result.last()))
            throw ControlError(order);
        result.append(p);
        if (result.size() == kMaxTabPositions)
            break;
    }
    return result;
}

QString itemDisplayText(const QString &item, const QVector<int> &pieces, QChar delimiter,
                        bool tabbed)
{
    if (pieces.isEmpty())
        return item;
    // Field boundaries once per item rather than one scan per chosen field.
    qsizetype end = item.indexOf(QChar(u'\0'));
    // Fields end at the first NUL, so text behind it is shown only when no pieces are chosen.
    if (end < 0)
        end = item.size();
    QVarLengthArray<qsizetype, 16> starts;
    starts.append(0);
    for (qsizetype i = 0; i < end; ++i) {
        if (item.at(i) == delimiter)
            starts.append(i + 1);
    }
    // "7^Smith^Ann" gives starts {0, 2, 8} and end 11; pieces {3, 2} take 8 to 11 and 2 to 7,
    // building "Ann Smith " before the trailing blank goes.
    const qsizetype fields = starts.size();
    const QChar space = tabbed ? QChar(u'\t') : QChar(u' ');
    QString out;
    for (int n : pieces) {
        if (n <= fields) {
            const qsizetype from = starts[n - 1];
            const qsizetype to = n < fields ? starts[n] - 1 : end;
            out += QStringView(item).mid(from, to - from);
        }
        // A missing field still adds its separator, so with tabs the later fields stay in their
        // columns.
        out += space;
    }
    qsizetype keep = out.size();
    while (keep > 0 && out.at(keep - 1).unicode() <= u' ')
        --keep;
    out.truncate(keep);
    return out;
}

namespace {

bool lessText(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

QString CaretItemList::display(const QString &full) const
{
    return itemDisplayText(full, m_pieces, m_delimiter, m_tabbed);
}

int CaretItemList::sortedPlace(const QString &text) const
{
    // Needs m_items ordered by lessText. upper_bound steps past equal texts, so duplicates keep
    // the order in which they were added.
    const auto it = std::upper_bound(
        m_items.cbegin(), m_items.cend(), text,
        [](const QString &t, const Item &item) { return lessText(t, item.display); });
    return int(it - m_items.cbegin());
}

int CaretItemList::add(const QString &item, const Attached &attached)
{
    Item entry {item, display(item), attached};
    const int at = m_sorted ? sortedPlace(entry.display) : count();
    m_items.insert(at, std::move(entry));
    return at;
}

int CaretItemList::placeOf(const QString &item) const
{
    return m_sorted ? sortedPlace(display(item)) : count();
}

int CaretItemList::insert(int i, const QString &item, const Attached &attached)
{
    if (m_sorted)
        return add(item, attached);
    i = std::clamp(i, 0, count());
    m_items.insert(i, Item {item, display(item), attached});
    return i;
}

int CaretItemList::put(int i, const QString &item)
{
    // Copied, not referenced, because remove destroys the item before add stores the record again.
    const Attached attached = m_items.at(i).attached;
    if (m_sorted) {
        // The old entry leaves first, so the place found, and the index returned, already count
        // without it.
        m_items.remove(i);
        return add(item, attached);
    }
    m_items[i].full = item;
    m_items[i].display = display(item);
    return i;
}

void CaretItemList::remove(int i)
{
    m_items.remove(i);
}

void CaretItemList::assign(const QStringList &lines)
{
    m_items.clear();
    m_items.reserve(lines.size());
    for (const QString &line : lines)
        m_items.append(Item {line, display(line), {}});
    if (m_sorted)
        sortItems();
}

QStringList CaretItemList::toStringList() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const Item &item : m_items)
        out.append(item.full);
    return out;
}

QStringList CaretItemList::displayTexts() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const Item &item : m_items)
        out.append(item.display);
    return out;
}

QString CaretItemList::text() const
{
    QString out;
    for (const Item &item : m_items)
        out += item.full + QStringLiteral("\r\n");
    return out;
}

int CaretItemList::indexOf(const QString &s) const
{
    for (int i = 0; i < count(); ++i) {
        if (QString::compare(m_items.at(i).display, s, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CaretItemList::indexOfId(const QString &id) const
{
    for (int i = 0; i < count(); ++i) {
        const QString &full = m_items.at(i).full;
        qsizetype end = full.indexOf(m_delimiter);
        const qsizetype nul = full.indexOf(QChar(u'\0'));
        // Field 1 ends at whichever comes first, delimiter or NUL; with neither, the whole line is
        // the id. "12^Ann" matches "12" but not "1".
        if (nul >= 0 && (end < 0 || nul < end))
            end = nul;
        if (QStringView(full).left(end < 0 ? full.size() : end) == id)
            return i;
    }
    return -1;
}

int CaretItemList::findPrefix(const QString &prefix) const
{
    if (prefix.isEmpty())
        return -1;
    if (m_sorted) {
        // Items beginning with the prefix form one run that starts where the prefix itself
        // would be placed.
        const auto it = std::lower_bound(
            m_items.cbegin(), m_items.cend(), prefix,
            [](const Item &item, const QString &t) { return lessText(item.display, t); });
        // lower_bound also stops at a merely greater text: with "Adams" and "Baker", the prefix
        // "Al" lands on "Baker", hence this check.
        if (it != m_items.cend() && it->display.startsWith(prefix, Qt::CaseInsensitive))
            return int(it - m_items.cbegin());
        return -1;
    }
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).display.startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QVector<int> CaretItemList::recompute()
{
    for (Item &item : m_items)
        item.display = display(item.full);
    return m_sorted ? sortItems() : QVector<int> {};
}

QVector<int> CaretItemList::sortItems()
{
    QVector<int> order(m_items.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes rather than items, so order[new] is the old index: displays "b", "a" give {1,
    // 0}. The indexes start ascending, so finding them still ascending means nothing moved.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return lessText(m_items.at(a).display, m_items.at(b).display);
    });
    if (std::is_sorted(order.cbegin(), order.cend()))
        return {};
    QVector<Item> sortedItems;
    sortedItems.reserve(m_items.size());
    for (int old : order)
        sortedItems.append(std::move(m_items[old]));
    m_items = std::move(sortedItems);
    return order;
}

QVector<int> CaretItemList::setDelimiter(QChar delimiter)
{
    if (delimiter == m_delimiter)
        return {};
    m_delimiter = delimiter;
    return recompute();
}

QVector<int> CaretItemList::setPieces(const QVector<int> &pieces)
{
    m_pieces = pieces;
    return recompute();
}

QVector<int> CaretItemList::setTabbed(bool tabbed)
{
    if (tabbed == m_tabbed)
        return {};
    m_tabbed = tabbed;
    return recompute();
}

QVector<int> CaretItemList::setSorted(bool sorted)
{
    if (sorted == m_sorted)
        return {};
    m_sorted = sorted;
    return m_sorted ? sortItems() : QVector<int> {};
}

int clampCharsNeedMatch(int n)
{
    return std::clamp(n, 1, 15);
}

CompletionResult completeText(const CaretItemList &items, const CompletionInput &in)
{
    CompletionResult r;
    r.lastMatch = in.lastMatch;
    const int caret = std::clamp(in.caret, 0, int(in.text.size()));
    // With the caret at the start nothing counts as typed, so the existing text is left alone and
    // the result stays Untouched.
    if ((!in.listItemsOnly || in.programmatic) && !in.text.isEmpty() && caret == 0)
        return r;

    const QString typed = in.text.left(caret);
    int row = -1;
    // A row already selected lifts the minimum length, so a text shortened below it can still
    // match.
    if (typed.size() >= clampCharsNeedMatch(in.charsNeedMatch) || in.selectedRow >= 0)
        row = items.findPrefix(typed);

    if (row < 0 && in.listItemsOnly && !typed.isEmpty()) {
        r.kind = CompletionResult::FellBack;
        // Refused typing returns to the previous match: after "sm" matched "Smith", typing "smx"
        // gives "Smith" with keep 2. fireChange stays false; with no earlier match the text
        // becomes empty.
        r.row = items.findPrefix(in.lastMatch);
        r.text = r.row >= 0 ? items.displayText(r.row) : QString();
        r.keep = std::min(int(in.lastMatch.size()), int(r.text.size()));
        return r;
    }
    r.fireChange = true;
    r.row = row;
    if (row < 0) {
        r.kind = CompletionResult::Unmatched;
        r.text = typed;
        r.keep = int(typed.size());
    } else {
        r.kind = CompletionResult::Matched;
        // Typing "smi" against "Smith" yields the item's own spelling with keep 3, leaving "th" as
        // the selected part.
        r.text = items.displayText(row);
        r.keep = int(typed.size());
        // Only a match updates lastMatch; an unmatched text must not become what a later refusal
        // restores.
        r.lastMatch = typed;
    }
    return r;
}

} // namespace cvn
