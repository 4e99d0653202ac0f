/*
 * Builds the Edit menu and ties it to whichever edit control has the focus when the menu opens.
 * Opening the menu records that control in m_editCtrl and sets the four items' enabled states;
 * choosing an item then runs its operation on the recorded control, not on the focus of that
 * moment. The enabled states are refreshed only on opening, so they can be stale in between.
 */
#include "app/shell/editmenuactions.h"

#include "app/shell/editmenu.h"
#include "controls/qxcombobox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace cvn {

namespace {

QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

// Serves QTextEdit and QPlainTextEdit, which both offer document() and textCursor() but share no
// base class that declares them. QLineEdit has neither and is described in mnuEditOpen().
template<typename Edit>
FocusedControl describe(Edit *edit, bool plain)
{
    FocusedControl control;
    control.isEditControl = true;
    control.isPlainEdit = plain;
    control.readOnly = edit->isReadOnly();
    control.canUndo = edit->document()->isUndoAvailable();
    control.selectionLength = static_cast<int>(edit->textCursor().selectedText().size());
    return control;
}

} // namespace

EditMenuActions::EditMenuActions(QMenu *menu)
    : QObject(menu)
{
    mnuUndo = item(menu, "mnuUndo", QStringLiteral("&Undo"));
    menu->addSeparator();
    mnuCut = item(menu, "mnuCut", QStringLiteral("Cu&t"));
    mnuCopy = item(menu, "mnuCopy", QStringLiteral("&Copy"));
    mnuPaste = item(menu, "mnuPaste", QStringLiteral("&Paste"));
    connect(menu, &QMenu::aboutToShow, this, &EditMenuActions::mnuEditOpen);
    connect(mnuUndo, &QAction::triggered, this, [this]() { onEdit([](auto *e) { e->undo(); }); });
    connect(mnuCut, &QAction::triggered, this, [this]() { onEdit([](auto *e) { e->cut(); }); });
    connect(mnuCopy, &QAction::triggered, this, [this]() { onEdit([](auto *e) { e->copy(); }); });
    connect(mnuPaste, &QAction::triggered, this, [this]() { onEdit([](auto *e) { e->paste(); }); });
}

// The generic lambda is compiled for each of the three edit classes, since undo, cut, copy and
// paste have no shared base. When the recorded control is gone, the QPointer is null, the casts
// fail and nothing happens.
template<typename Operation>
void EditMenuActions::onEdit(Operation operation)
{
    QWidget *target = m_editCtrl;
    if (auto *line = qobject_cast<QLineEdit *>(target))
        operation(line);
    else if (auto *text = qobject_cast<QTextEdit *>(target))
        operation(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(target))
        operation(plain);
}

void EditMenuActions::mnuEditOpen()
{
    QWidget *focused = QApplication::focusWidget();
    FocusedControl control;
    // Cleared first, so that opening the menu with the focus elsewhere leaves no earlier control
    // to act on.
    m_editCtrl = nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focused)) {
        m_editCtrl = line;
        control.isEditControl = true;
        // The edit box of a combo box is not a plain edit: it counts as read-only.
        const bool inCombo = qobject_cast<TQXComboBox *>(line->parentWidget())
            || qobject_cast<QComboBox *>(line->parentWidget());
        control.isPlainEdit = !inCombo;
        control.readOnly = line->isReadOnly();
        control.canUndo = line->isUndoAvailable();
        control.selectionLength = static_cast<int>(line->selectedText().size());
    } else if (auto *text = qobject_cast<QTextEdit *>(focused)) {
        m_editCtrl = text;
        control = describe(text, true);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused)) {
        m_editCtrl = plain;
        control = describe(plain, true);
    }
    // The clipboard may hold no data, or text that is empty; both count as nothing to paste.
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    const EditMenuState state =
        editMenuFor(control, clip && clip->hasText() && !clip->text().isEmpty());
    mnuUndo->setEnabled(state.undo);
    mnuCut->setEnabled(state.cut);
    mnuCopy->setEnabled(state.copy);
    mnuPaste->setEnabled(state.paste);
}

} // namespace cvn
