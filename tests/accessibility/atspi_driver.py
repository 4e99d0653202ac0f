"""Reading and driving a program through AT-SPI alone, as a screen reader does.

Everything here goes through the accessibility bus: the tree of accessible objects, their
roles, names, states, text and actions, and key events synthesized by the AT-SPI registry.
Nothing reaches into the program itself.
"""

import time

import pyatspi
from gi.repository import GLib

REGISTRY = pyatspi.Registry

# Key symbols (X11 keysyms) the suite presses.
TAB = 0xFF09
RETURN = 0xFF0D
ESCAPE = 0xFF1B
END = 0xFF57
DOWN = 0xFF54
BACKSPACE = 0xFF08
SPACE = 0x20

ALT = 1 << 3  # Mod1

# Key events take a moment to travel X, the registry and the program's event loop.
KEY_PAUSE = 0.08


class WaitTimeout(AssertionError):
    pass


def wait_until(probe, timeout, what, interval=0.1):
    """Calls probe until it returns something true, for at most timeout seconds.

    Objects can vanish between two calls (a window closes): a D-Bus error counts as
    "not yet"."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # stale objects raise GLib or D-Bus errors
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(interval)


def role(node):
    return node.getRoleName()


def has_state(node, state):
    return node.getState().contains(state)


def showing(node):
    try:
        return has_state(node, pyatspi.STATE_SHOWING)
    except Exception:
        return False


def text_of(node):
    """The object's text through the Text interface, or None when it has none."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def spoken(node):
    """What a screen reader says for the object: its name, then its text when that adds."""
    name = node.name or ""
    text = text_of(node)
    if text and text not in name:
        return f"{name} {text}".strip()
    return name


def describe(node):
    return f"{role(node)} '{node.name}'"


# The item views' own rows and cells are data, read through the view, not controls.
ITEM_VIEWS = {"table", "tree table", "tree", "list", "list box"}


def walk(node, ancestors=()):
    """Every showing object under node (node included), with its ancestors, depth first.

    A hidden object's subtree is left out: Qt keeps pages of other tabs and closed popups
    in the tree, some of them marked showing."""
    if not showing(node):
        return
    yield node, ancestors
    if role(node) in ITEM_VIEWS:
        return
    for child in node:
        if child is not None:
            yield from walk(child, ancestors + (node,))


def find_all(root, predicate):
    return [n for n, _ in walk(root) if predicate(n)]


def find(root, role_name=None, name=None, predicate=None):
    for node, _ in walk(root):
        if role_name is not None and role(node) != role_name:
            continue
        if name is not None and node.name != name:
            continue
        if predicate is not None and not predicate(node):
            continue
        return node
    return None


def wait_for(root, timeout, what, role_name=None, name=None, predicate=None):
    return wait_until(lambda: find(root, role_name, name, predicate), timeout, what)


def application(pid, timeout=20):
    """The accessible application of the process pid, once it has registered."""

    def probe():
        for app in REGISTRY.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return wait_until(probe, timeout, f"the application of process {pid} on the AT-SPI bus")


def windows(app):
    return [w for w in app if w is not None and showing(w)]


def focused(app):
    """The object that has the keyboard focus in the active window, or None."""
    for window in windows(app):
        if not has_state(window, pyatspi.STATE_ACTIVE):
            continue
        for node, _ in walk(window):
            if has_state(node, pyatspi.STATE_FOCUSED) and role(node) != "page tab list":
                found = node
                # The innermost focused object: a combo box reports its edit too.
                for inner, _ in walk(node):
                    if inner is not node and has_state(inner, pyatspi.STATE_FOCUSED):
                        found = inner
                return found
    return None


def press(keysym, modifiers=0, pause=KEY_PAUSE):
    """One key, with modifiers held (locked) around it."""
    if modifiers:
        REGISTRY.generateKeyboardEvent(modifiers, None, pyatspi.KEY_LOCKMODIFIERS)
    REGISTRY.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    if modifiers:
        REGISTRY.generateKeyboardEvent(modifiers, None, pyatspi.KEY_UNLOCKMODIFIERS)
    time.sleep(pause)


def alt(letter):
    press(ord(letter.lower()), ALT)


def type_text(text):
    REGISTRY.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    time.sleep(KEY_PAUSE * 2)


def do_action(node, *action_names):
    """Runs the first of action_names that the object offers."""
    actions = node.queryAction()
    offered = [actions.getName(i) for i in range(actions.nActions)]
    for wanted in action_names:
        if wanted in offered:
            actions.doAction(offered.index(wanted))
            return
    raise AssertionError(f"{describe(node)} offers none of {action_names} (only {offered})")


class FocusWatch:
    """The objects that take the keyboard focus, from the focus events AT-SPI sends, the
    way a screen reader learns what to speak."""

    def __init__(self):
        self.events = []
        self._context = GLib.MainContext.default()
        self._listening = False

    def _listen(self):
        # Registered once the program is up: a program tells AT-SPI which events it sends
        # when a listener registers, and one still starting can miss that.
        if not self._listening:
            REGISTRY.registerEventListener(self._on_focus, "object:state-changed:focused")
            self._listening = True
            time.sleep(0.2)

    def _on_focus(self, event):
        if event.detail1 == 1:
            self.events.append(event.source)

    def _drain(self, most=0.5):
        # Bounded: a busy program (a table filling) can keep the bus busy for long.
        deadline = time.monotonic() + most
        while self._context.iteration(False) and time.monotonic() < deadline:
            pass

    def clear(self):
        self._listen()
        self._drain()
        self.events.clear()

    def press(self, keysym, modifiers=0, timeout=0.4):
        """Presses a key and returns the object that took the focus, or None when the
        focus did not move within timeout."""
        self.clear()
        press(keysym, modifiers, pause=0)
        return self.wait(timeout)

    def wait(self, timeout):
        """The object that took the focus since the last press or clear, waiting up to
        timeout for one; None when none did."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._drain()
            if self.events:
                # One key can move the focus twice (a combo box and its edit): the last wins.
                time.sleep(0.02)
                self._drain()
                return self.events[-1]
            time.sleep(0.01)
        return None
