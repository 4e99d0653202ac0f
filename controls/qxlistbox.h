// TQXListBox: a list box whose items are whole caret-delimited server lines, of which it shows
// the fields chosen by Pieces, in columns when TabPositions are set.
#pragma once

#include "controls/caretitems.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>

#include <functional>

namespace cvn {

class CaptionHolder;

// The items of a caret-line list: the full lines and their display texts, kept in step on
// every change, as the list view's model. Reading an item gives the full line; IndexOf looks
// at the display texts.
class CaretItemModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { FullStringRole = Qt::UserRole + 1 };

    explicit CaretItemModel(QObject *parent = nullptr);

    int count() const { return m_list.count(); }
    QString strings(int i) const { return m_list.strings(i); }
    QString operator[](int i) const { return m_list.strings(i); }
    QString displayText(int i) const { return m_list.displayText(i); }
    CaretItemList::Attached attached(int i) const { return m_list.attached(i); }
    void setAttached(int i, const CaretItemList::Attached &attached);

    int add(const QString &item);
    int insert(int i, const QString &item);
    int put(int i, const QString &item);
    void remove(int i);
    void clear();
    // Holds exactly these lines afterwards.
    void assign(const QStringList &lines);
    void addStrings(const QStringList &lines);

    int indexOf(const QString &s) const { return m_list.indexOf(s); }
    QStringList toStringList() const { return m_list.toStringList(); }
    QString text() const { return m_list.text(); }
    const CaretItemList &list() const { return m_list; }

    void setDelimiter(QChar delimiter);
    void setPieces(const QVector<int> &pieces);
    void setTabbed(bool tabbed);
    void setSorted(bool sorted);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // After any change of the items or of their order.
    void itemsChanged();

private:
    // A change of the settings that shape display texts; change returns the new order.
    void reshape(const std::function<QVector<int>()> &change);

    CaretItemList m_list;
};

} // namespace cvn

class TQXListBox : public QListView
{
    Q_OBJECT
public:
    explicit TQXListBox(QWidget *parent = nullptr);
    ~TQXListBox() override;

    cvn::CaretItemModel &items() { return *m_items; }
    const cvn::CaretItemModel &items() const { return *m_items; }
    QString displayText(int i) const { return m_items->displayText(i); }

    // The selected row, -1 for none.
    int itemIndex() const;
    void setItemIndex(int index);
    // Selects the first item whose field 1 is anID (case matters) and returns its index; with
    // none, returns -1 and leaves the selection alone.
    int selectByID(const QString &anID);

    QChar delimiter() const { return m_items->list().delimiter(); }
    void setDelimiter(QChar delimiter);
    QString pieces() const { return m_pieces; }
    void setPieces(const QString &pieces);
    QString tabPositions() const { return m_tabPositions; }
    // Throws cvn::ControlError when the positions are not strictly ascending; the previous
    // positions then stay.
    void setTabPositions(const QString &positions);
    bool tabPosInPixels() const { return m_tabInPixels; }
    void setTabPosInPixels(bool inPixels);
    bool sorted() const { return m_items->list().sorted(); }
    void setSorted(bool sorted);
    bool itemTipEnable() const { return m_tipEnable; }
    void setItemTipEnable(bool enable);
    QColor itemTipColor() const;
    void setItemTipColor(const QColor &color);
    QString caption() const;
    void setCaption(const QString &caption);
    QString synonymChars() const { return m_synonymChars; }
    void setSynonymChars(const QString &chars) { m_synonymChars = chars; }
    bool hideSynonyms() const { return false; }
    // Hidden synonyms need the long-list mode, which these lists do not have: turning them on
    // throws cvn::ControlError.
    void setHideSynonyms(bool hide);

    // Column stops in pixels for the current font.
    QVector<int> tabStops() const;
    // The height of one row.
    int itemHeight() const;
    // Whole rows that fit, less one (at least one).
    int pageRows() const;

    // Moves the focused row for a navigation key (which selects it) and keeps it in view;
    // showTip lays the item tip over it. False for keys that are not navigation keys.
    bool moveByKey(int key, bool showTip);
    // Lays the item tip over row when tips are enabled and the program is active.
    void showItemTip(int row);
    void hideItemTip();
    // The rows are in step with the last check; fires change() when the selection moved.
    void checkChange();

Q_SIGNALS:
    // The selected row differs from the one seen at the previous check.
    void change();
    void click();
    void dblClick();
    // Enter or Space committed the focused row as the selection.
    void committed(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void tipFromMouse(const QPoint &pos, bool fromHint);

    cvn::CaretItemModel *m_items;
    cvn::CaptionHolder *m_caption = nullptr;
    QString m_pieces;
    QString m_tabPositions;
    QVector<int> m_tabValues;
    QString m_synonymChars = QStringLiteral("<>");
    QColor m_tipColor;
    bool m_tabInPixels = false;
    bool m_tipEnable = true;
    int m_lastIndex = -1;
    int m_tipRow = -1;
    bool m_selectionRemoved = false;
};
