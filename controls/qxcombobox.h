// TQXComboBox: an edit box over a TQXListBox that completes what the user types from the list
// as each key is pressed, can insist that its text begins an item, and selects items by their
// identifier (field 1). The drop-down style floats the list below the edit box; the simple
// style shows it below the edit box all the time.
#pragma once

#include "controls/qxlistbox.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;
class QFrame;
class TQXComboBox;

namespace cvn {

class CaptionHolder;

// The edit box of the combo box; its keys go through the combo box first.
class ComboEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ComboEdit(TQXComboBox *combo);
    // The text area ends this many pixels before the right edge of the edit box.
    void setTextAreaEnd(int fromRight);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TQXComboBox *m_combo;
};

} // namespace cvn

class TQXComboBox : public QWidget
{
    Q_OBJECT
public:
    enum Style { DropDown, Simple };

    explicit TQXComboBox(QWidget *parent = nullptr);
    ~TQXComboBox() override;

    cvn::CaretItemModel &items() { return m_list->items(); }
    const cvn::CaretItemModel &items() const { return m_list->items(); }
    TQXListBox *listBox() const { return m_list; }
    QLineEdit *editBox() const;
    // The drop button, or nullptr in the simple style.
    QWidget *dropButton() const;
    // The floating panel that holds the list in the drop-down style.
    QWidget *dropDownPanel() const;

    int itemIndex() const { return m_list->itemIndex(); }
    // Selects the row (none for -1) and shows its display text, all selected, without the
    // completion and without change().
    void setItemIndex(int index);
    int selectByID(const QString &anID);

    QString text() const;
    // Replaces the text with the caret at its start, as the platform's edit box does; the
    // completion sees the change, and a text written this way stays as written.
    void setText(const QString &text);
    // As if the user had typed textToMatch.
    void setTextAutoComplete(const QString &textToMatch);

    Style style() const { return m_style; }
    void setStyle(Style style);
    bool droppedDown() const { return m_dropped; }
    void setDroppedDown(bool dropped);
    int dropDownCount() const { return m_dropDownCount; }
    void setDropDownCount(int rows) { m_dropDownCount = std::max(1, rows); }
    bool listItemsOnly() const { return m_listItemsOnly; }
    void setListItemsOnly(bool on) { m_listItemsOnly = on; }
    int charsNeedMatch() const { return m_charsNeedMatch; }
    void setCharsNeedMatch(int n) { m_charsNeedMatch = cvn::clampCharsNeedMatch(n); }
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on) { m_autoSelect = on; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    QString lastMatch() const { return m_lastMatch; }

    // Settings of the list, as TQXListBox.
    QChar delimiter() const { return m_list->delimiter(); }
    void setDelimiter(QChar delimiter) { m_list->setDelimiter(delimiter); }
    QString pieces() const { return m_list->pieces(); }
    void setPieces(const QString &pieces) { m_list->setPieces(pieces); }
    QString tabPositions() const { return m_list->tabPositions(); }
    void setTabPositions(const QString &positions) { m_list->setTabPositions(positions); }
    bool tabPosInPixels() const { return m_list->tabPosInPixels(); }
    void setTabPosInPixels(bool inPixels) { m_list->setTabPosInPixels(inPixels); }
    bool sorted() const { return m_list->sorted(); }
    void setSorted(bool sorted) { m_list->setSorted(sorted); }
    bool itemTipEnable() const { return m_list->itemTipEnable(); }
    void setItemTipEnable(bool enable) { m_list->setItemTipEnable(enable); }
    QColor itemTipColor() const { return m_list->itemTipColor(); }
    void setItemTipColor(const QColor &color) { m_list->setItemTipColor(color); }
    QString synonymChars() const { return m_list->synonymChars(); }
    void setSynonymChars(const QString &chars) { m_list->setSynonymChars(chars); }
    void setHideSynonyms(bool hide) { m_list->setHideSynonyms(hide); }
    QString caption() const;
    void setCaption(const QString &caption);

    // The edit box's height for the current font.
    int editHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // After each run of the completion that did not fall back, and after a row is picked.
    void change();
    // A row of the list was picked (before change()).
    void click();
    void dblClick();
    void dropDown();
    void dropDownClose();
    // The edit box's focus and keyboard events, passed through.
    void enter();
    void exit();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyPress(const QString &text);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class cvn::ComboEdit;
    // True when the key was handled here and must not reach the edit box.
    bool editKeyPress(QKeyEvent *event);
    void editFocusIn();
    void editFocusOut();
    void runCompletion(bool programmatic);
    void showRow(int row);
    void commitFocusedRow();
    void pickRow(int row);
    void doLayout();
    void placeDropDown();
    void buildForStyle();

    Style m_style = DropDown;
    cvn::ComboEdit *m_edit;
    TQXListBox *m_list;
    QToolButton *m_button = nullptr;
    QFrame *m_panel = nullptr;
    cvn::CaptionHolder *m_caption = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QString m_lastMatch;
    int m_dropDownCount = 8;
    int m_charsNeedMatch = 1;
    int m_maxLength = 0;
    bool m_listItemsOnly = false;
    bool m_autoSelect = true;
    bool m_dropped = false;
    bool m_regainingFocus = false;
};
