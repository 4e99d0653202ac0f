/*
 * Works out the four Edit menu flags from a snapshot of the focused control.
 */
#include "app/shell/editmenu.h"

namespace cvn {

EditMenuState editMenuFor(const FocusedControl &control, bool clipboardHasText)
{
    EditMenuState state;
    // All four flags stay false for other controls.
    if (!control.isEditControl)
        return state;
    state.undo = control.canUndo;
    state.cut = control.selectionLength > 0;
    state.copy = state.cut;
    const bool readOnly = control.readOnly || !control.isPlainEdit;
    state.paste = clipboardHasText && !readOnly;
    return state;
}

} // namespace cvn
