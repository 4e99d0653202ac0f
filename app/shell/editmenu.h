// Enabling of the Edit menu (Undo, Cut, Copy, Paste) from what the focused control is.
#pragma once

namespace cvn {

struct FocusedControl
{
    bool isEditControl = false; // an edit-type control: the menu acts on it
    bool isPlainEdit =
        false; // a plain edit, memo or rich edit; other edit types count as read-only
    bool readOnly = false;
    bool canUndo = false;
    int selectionLength = 0;
};

struct EditMenuState
{
    bool undo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;

    friend bool operator==(const EditMenuState &a, const EditMenuState &b)
    {
        return a.undo == b.undo && a.cut == b.cut && a.copy == b.copy && a.paste == b.paste;
    }
};

EditMenuState editMenuFor(const FocusedControl &control, bool clipboardHasText);

} // namespace cvn
