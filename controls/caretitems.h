// The item store of the caret-line list controls, kept free of widgets: every item is a whole
// delimited line as the server sent it, and beside it the text the list shows, computed once
// when the item is stored from the fields chosen by Pieces.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <stdexcept>

namespace cvn {

// An error raised by a list control for a setting it cannot take.
class ControlError : public std::runtime_error
{
public:
    explicit ControlError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr int kMaxPieces = 40;
inline constexpr int kMaxTabPositions = 40;

// "2,3" -> {2, 3}. Entries that are not positive numbers are ignored; at most kMaxPieces.
QVector<int> parsePieces(const QString &text);

// "5,45" -> {5, 45}. Positions must be strictly ascending by absolute value (a negative
// position is a right-aligned column); empty text gives no positions. Throws ControlError
// "Tab positions must be in ascending order" otherwise.
QVector<int> parseTabPositions(const QString &text);

// The text a list shows for item: the whole item without pieces, otherwise each chosen field
// followed by a blank (a tab when tabbed), with trailing blanks and control characters removed.
QString itemDisplayText(const QString &item, const QVector<int> &pieces, QChar delimiter,
                        bool tabbed);

// The record that travels with an item: an optional reference value and a check state.
struct CaretItemAttached
{
    QVariant reference;
    Qt::CheckState check = Qt::Unchecked;
    bool operator==(const CaretItemAttached &o) const
    {
        return reference == o.reference && check == o.check;
    }
};

class CaretItemList
{
public:
    using Attached = CaretItemAttached;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString &strings(int i) const { return m_items.at(i).full; }
    const QString &displayText(int i) const { return m_items.at(i).display; }
    const Attached &attached(int i) const { return m_items.at(i).attached; }
    void setAttached(int i, const Attached &a) { m_items[i].attached = a; }

    // Each returns the index the item was stored at: the end (or i) when not sorted, the place
    // of its display text when sorted (after items that compare equal).
    int add(const QString &item, const Attached &attached = {});
    // The index add would store item at.
    int placeOf(const QString &item) const;
    int insert(int i, const QString &item, const Attached &attached = {});
    // Replaces item i, keeping its attached record; a sorted list moves it to its place.
    int put(int i, const QString &item);
    void remove(int i);
    void clear() { m_items.clear(); }
    // The list holds exactly these lines afterwards (sorted when Sorted), attached records empty.
    void assign(const QStringList &lines);

    QStringList toStringList() const;
    QStringList displayTexts() const;
    // Every line followed by CR LF, as a whole text.
    QString text() const;

    // The first item whose whole display text equals s, case ignored; -1 when none.
    int indexOf(const QString &s) const;
    // The first item whose field 1 equals id exactly; -1 when none.
    int indexOfId(const QString &id) const;
    // The first item whose display text begins with prefix, case ignored; -1 when none and
    // for an empty prefix.
    int findPrefix(const QString &prefix) const;

    // Settings that shape the display texts. Changing one recomputes every display text and,
    // in a sorted list, re-sorts; the result maps each new index to the item's old index
    // (empty when nothing moved).
    QChar delimiter() const { return m_delimiter; }
    QVector<int> setDelimiter(QChar delimiter);
    const QVector<int> &pieces() const { return m_pieces; }
    QVector<int> setPieces(const QVector<int> &pieces);
    bool tabbed() const { return m_tabbed; }
    QVector<int> setTabbed(bool tabbed);
    bool sorted() const { return m_sorted; }
    QVector<int> setSorted(bool sorted);

private:
    struct Item
    {
        QString full;
        QString display;
        Attached attached;
    };
    QString display(const QString &full) const;
    int sortedPlace(const QString &display) const;
    QVector<int> recompute();
    QVector<int> sortItems();

    QVector<Item> m_items;
    QChar m_delimiter = u'^';
    QVector<int> m_pieces;
    bool m_tabbed = false;
    bool m_sorted = false;
};

// The completion of a combo box's edit text against its list.
struct CompletionInput
{
    QString text; // the edit text after the change
    int caret = 0; // the caret (the start of the selection when there is one)
    QString lastMatch; // the last text that matched, from the previous run
    int selectedRow = -1; // the list's selection before this run
    bool listItemsOnly = false;
    int charsNeedMatch = 1;
    // A text the program wrote: it stays as written when the caret is at its start.
    bool programmatic = false;
};

struct CompletionResult
{
    enum Kind {
        Untouched, // nothing happens
        Matched, // an item matched: text is its display text, the part after keep selected
        Unmatched, // no item matched: text is what was typed, caret at its end
        FellBack, // typing refused: text restored from the last matching text
    };
    Kind kind = Untouched;
    int row = -1;
    QString text;
    int keep = 0; // characters before the caret; the rest of the text is selected
    QString lastMatch;
    bool fireChange = false;
};

int clampCharsNeedMatch(int n);

CompletionResult completeText(const CaretItemList &items, const CompletionInput &in);

} // namespace cvn
