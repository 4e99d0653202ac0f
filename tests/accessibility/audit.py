"""The rules a screen-reader user's view of a window must meet, and the known faults.

A control is an object a user operates or must hear: buttons, boxes, edits, lists, tabs,
menu items, images, and labels that take the focus (value labels reachable by Tab). Each
must have an accessible name. Containers (panels, fillers, frames) are not controls: a
screen reader passes through them.
"""

import atspi_driver as a11y
import pyatspi

CONTROL_ROLES = {
    "push button",
    "toggle button",
    "check box",
    "radio button",
    "combo box",
    "text",
    "password text",
    "entry",
    "spin button",
    "slider",
    "list",
    "list box",
    "table",
    "tree",
    "tree table",
    "page tab",
    "menu item",
    "check menu item",
    "radio menu item",
    "image",
    "link",
}


def combo_value(node):
    """The current text of a combo box: its edit's text, or its selected item's name."""
    for child in node:
        if child is not None and a11y.role(child) == "text":
            return a11y.text_of(child)
    return None


def own_name(node):
    """The accessible name, less a combo box's current value that Qt puts there when the
    box has no name of its own."""
    name = (node.name or "").strip()
    if a11y.role(node) == "combo box" and name and name == (combo_value(node) or "").strip():
        return ""
    return name


def is_control(node, ancestors):
    kind = a11y.role(node)
    if kind == "label":
        return a11y.has_state(node, pyatspi.STATE_FOCUSABLE)
    if kind == "image" and ancestors and a11y.role(ancestors[-1]) == "alert":
        # A message box's standard icon: the alert role already says what kind it is.
        return False
    return kind in CONTROL_ROLES


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def label_beside(node, ancestors):
    """The caption a sighted user reads for an unnamed control: the nearest named label
    on its left on the same line in the same window, or None."""
    try:
        x, y, _, h = extents(node)
    except Exception:
        return None
    middle = y + h / 2
    best = None
    for label, _ in a11y.walk(ancestors[0]) if ancestors else ():
        if a11y.role(label) != "label" or not label.name:
            continue
        lx, ly, lw, lh = extents(label)
        if ly <= middle <= ly + lh and lx + lw <= x + 4:
            if best is None or lx + lw > best[0]:
                best = (lx + lw, label.name)
    return best[1] if best else None


def fault_key(node, ancestors):
    """Where an object is, the same on every run: the window, the named ancestors on the
    way down, and the object's role."""
    steps = [f"{a11y.role(a)} '{own_name(a)}'" if own_name(a) else a11y.role(a)
             for a in ancestors if own_name(a) or a11y.role(a) == "combo box"]
    if not ancestors or not ancestors[0].name:
        steps.insert(0, a11y.describe(ancestors[0]) if ancestors else "?")
    last = a11y.role(node)
    if a11y.role(node) == "combo box" or (ancestors and a11y.role(ancestors[-1]) == "combo box"):
        # Unnamed combo boxes look alike: the caption beside tells them apart.
        caption = label_beside(node if a11y.role(node) == "combo box" else ancestors[-1],
                               ancestors)
        if caption:
            last += f" beside '{caption}'"
    return " > ".join(steps + [last])


class Finding:
    def __init__(self, key, where, detail):
        self.key = key
        self.where = where
        self.detail = detail

    def __str__(self):
        extra = f" (shows {self.detail!r})" if self.detail else ""
        return f"{self.key}  [seen on {self.where}]{extra}"


def unnamed_controls(window, where, nodes=None):
    """The showing controls of window (or of its walk already taken) that have no
    accessible name."""
    found = []
    for node, ancestors in nodes if nodes is not None else a11y.walk(window):
        if not is_control(node, ancestors) or own_name(node):
            continue
        found.append(Finding(fault_key(node, ancestors), where, (a11y.text_of(node) or "")[:40]))
    return found


def read_known_faults(path):
    """The known faults file: one fault key a line; '#' starts a comment."""
    keys = set()
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if line:
                keys.add(line)
    return keys


def tab_stop_expected(node, ancestors):
    """Whether Tab should reach the object: an enabled control that takes the focus. Page
    tabs and menu items are reached by the arrow keys, a combo box's parts with the box."""
    kind = a11y.role(node)
    if kind in ("page tab", "menu item", "check menu item", "radio menu item"):
        return False
    if any(a11y.role(a) in ("combo box", "menu", "menu bar") for a in ancestors):
        return False
    if not is_control(node, ancestors):
        return False
    state = node.getState()
    return state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_ENABLED)
