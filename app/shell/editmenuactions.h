// The Edit menu's items (Undo, Cut, Copy, Paste) on the control that has the focus when the
// menu opens: enabled by the rules of editmenu.h, acting on that control when chosen.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace cvn {

class EditMenuActions : public QObject
{
    Q_OBJECT

public:
    // Fills menu with mnuUndo, a separator, mnuCut, mnuCopy and mnuPaste.
    explicit EditMenuActions(QMenu *menu);

    // The edit control the items act on (set when the menu opens).
    QWidget *editControl() const { return m_editCtrl; }

private:
    void mnuEditOpen();
    template<typename Operation>
    void onEdit(Operation operation);

    QAction *mnuUndo = nullptr;
    QAction *mnuCut = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuPaste = nullptr;
    QPointer<QWidget> m_editCtrl;
};

} // namespace cvn
