"""One visit of the demo patient, by keyboard and through AT-SPI only.

Started by run-suite.sh, which has the program running against a private tessel-server.
Signs on in the sign-on window, reads the header, walks every tab listing the controls a
screen reader cannot name, enters an outside INR and changes one day of the weekly
schedule with key events, reads the totals back, completes the visit answering every
message box by keyboard, and checks on the server that the visit was filed as entered.
Every dialog that opens on the way must close by keyboard (Enter or Esc).

With --dump FILE it signs on, writes the main window's accessible tree to FILE and closes
the program instead.
"""

import datetime
import os
import re
import subprocess
import sys
import time
import traceback

import atspi_driver as a11y
import audit
import tree_dump

ACCESS_CODE = "DEMO1"
VERIFY_CODE = "DEMO1!"
PATIENT_NAME = "HARTWELL,MARGARET"  # demo patient 1001

MAIN_TABS = ["Demographics", "Pt Preferences", "Flowsheet", "Enter Information", "Exit", "Utilities"]
ENTRY_TABS = ["Enter Outside Lab Data", "New Flow Sheet Entry", "Complications"]


class Suite:
    def __init__(self):
        self.pid = int(os.environ["CORVANE_A11Y_PID"])
        self.known = audit.read_known_faults(os.environ["CORVANE_A11Y_KNOWN"])
        self.app = None
        self.findings = {}  # fault key -> first Finding
        self.failures = []
        self.passed = 0
        self.focus_watch = a11y.FocusWatch()
        self.silent_moves = 0  # focus moves in a row that sent no focus event

    # -- results ---------------------------------------------------------------------
    def check(self, condition, what):
        if condition:
            self.passed += 1
            print(f"  ok    {what}")
        else:
            self.failures.append(what)
            print(f"  FAIL  {what}")
        return condition

    def note_fault(self, finding):
        self.findings.setdefault(finding.key, finding)

    def audit(self, window, where, nodes=None):
        for finding in audit.unnamed_controls(window, where, nodes):
            self.note_fault(finding)

    def audit_panel(self, panel, where):
        """Audits what a panel holds alone (a walk of the whole window takes a second), its
        faults keyed from the window down as the window's own are."""
        main = self.main_window()
        ancestors = []
        node = panel.parent
        for _ in range(40):
            if node is None:
                break
            ancestors.insert(0, node)
            if node == main:
                break
            node = node.parent
        self.audit(main, where, list(a11y.walk(panel, tuple(ancestors))))

    # -- windows and message boxes --------------------------------------------------
    def main_window(self):
        for window in a11y.windows(self.app):
            if a11y.role(window) == "frame" and window.name == "Corvane":
                return window
        return None

    def dialogs(self):
        return [w for w in a11y.windows(self.app) if a11y.role(w) in ("alert", "dialog")]

    def read_message(self, box):
        labels = [n.name for n in a11y.find_all(box, lambda n: a11y.role(n) == "label") if n.name]
        return box.name, "\n".join(labels)

    def wait_active(self, window, what):
        """Keys go to the active window: wait until the window manager has given it the
        keyboard."""
        a11y.wait_until(lambda: a11y.has_state(window, a11y.pyatspi.STATE_ACTIVE), 10,
                        f"{what} to take the keyboard")

    def answer_messages(self, until=None, timeout=15, settle=0.6):
        """Reads every message box that shows, until `until` is true and no box has shown for
        `settle` s. Each box is answered by Enter (its default button) and must close on
        that."""
        deadline = time.monotonic() + timeout
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            boxes = [b for b in self.dialogs() if a11y.role(b) == "alert"]
            if not boxes:
                if (until is None or until()) and time.monotonic() - quiet_since >= settle:
                    return
                time.sleep(0.1)
                continue
            box = boxes[0]
            caption, text = self.read_message(box)
            print(f"  message box {caption!r}: {text!r}")
            self.audit(box, f"message box {caption!r}")
            self.wait_active(box, f"message box {caption!r}")
            a11y.press(a11y.RETURN)
            a11y.wait_until(lambda: not a11y.showing(box), 5,
                            f"message box {caption!r} to close by Enter")
            quiet_since = time.monotonic()
        raise a11y.WaitTimeout(f"messages did not settle within {timeout} s")

    # -- steps -----------------------------------------------------------------------
    def sign_on(self):
        print("sign-on")
        self.app = a11y.application(self.pid)
        first = a11y.wait_until(
            lambda: self.main_window() or next(
                (w for w in self.dialogs() if w.name == "Tessel Sign-on"), None),
            20, "the sign-on window or the main window")
        if first.name == "Tessel Sign-on":
            self.audit(first, "the sign-on window")
            self.wait_active(first, "the sign-on window")
            access = a11y.find(first, "password text", predicate=lambda n: "Access" in n.name)
            try:
                a11y.wait_until(lambda: a11y.has_state(access, a11y.pyatspi.STATE_FOCUSED), 5,
                                "the focus on the access code")
                focused = True
            except a11y.WaitTimeout:
                focused = False
            self.check(focused, "the sign-on window opens with the focus on the access code")
            self.sign_on_values(first)
            if focused:
                # Around the window, then back to the access code, where the codes go.
                self.tab_cycle("the sign-on window", list(a11y.walk(first)))
                for _ in range(10):
                    if a11y.has_state(access, a11y.pyatspi.STATE_FOCUSED):
                        break
                    self.focus_watch.press(a11y.TAB)
                self.check(a11y.has_state(access, a11y.pyatspi.STATE_FOCUSED),
                           "Tab comes back to the access code")
            a11y.type_text(ACCESS_CODE)
            a11y.press(a11y.TAB)
            a11y.type_text(VERIFY_CODE)
            a11y.press(a11y.RETURN)
        self.answer_messages(until=self.main_window, timeout=30)
        main = self.main_window()
        self.check(main is not None, "the main window shows once signed on")
        self.wait_active(main, "the main window")
        # Once signed on, the main window is the program's only window in the tree: the
        # splash and the sign-on window, closed, must be gone from it too.
        leftovers = [a11y.describe(w) for w in self.app
                     if w is not None and not (a11y.role(w) == "frame" and w.name == "Corvane")]
        if leftovers:
            self.note_fault(audit.Finding("start-up > in the tree after start: "
                                          + ", ".join(leftovers), "start-up", ""))

    def sign_on_values(self, window):
        """The server, volume, UCI and port the window shows must be heard; the port is the
        one value the suite knows. (The Tab walk checks that the values are reached.)"""
        port = os.environ["CORVANE_A11Y_PORT"]
        labels = a11y.find_all(window, lambda n: a11y.role(n) == "label")
        heard = [a11y.spoken(n) for n in labels]
        self.expect(any(port in h for h in heard), "sign-on > the port value is not heard",
                    f"{heard[-8:]}", "the sign-on window")

    def expect(self, condition, key, detail="", where="the header"):
        """A fault of the program as a screen reader meets it: listed, and checked against
        the known faults, like an unnamed control."""
        if not condition:
            self.note_fault(audit.Finding(key, where, detail))
        return condition

    def header(self):
        print("header")
        main = self.main_window()
        labels = [n for n in a11y.find_all(main, lambda n: a11y.role(n) == "label")]
        names = [n.name for n in labels if PATIENT_NAME in n.name]
        self.check(bool(names), f"the header names the patient ({names})")
        self.expect(names == [PATIENT_NAME], "header > patient name label: name is not the name "
                    "alone", f"{names}")
        ssn = [n.name for n in labels if re.fullmatch(r"(SSN )?\d{3}-\d{2}-\d{4}", n.name)]
        self.check(len(ssn) == 1, f"the header names the SSN ({ssn})")
        inr, date = self.last_inr()
        print(f"  last INR {inr!r} on {date!r}")
        self.expect(inr is not None, "header > last INR: value not heard", self.last_inr_spoken())
        self.expect(date is not None, "header > last INR: date not heard", self.last_inr_spoken())
        if date:
            self.check(parse_date(date) <= datetime.date.today(),
                       f"the last INR date {date} is not in the future")

    def last_inr_spoken(self):
        """What a screen reader says for the header's last INR: every focusable label whose
        spoken text begins "Last INR" (its caption "Last INR:" is not a tab stop)."""
        main = self.main_window()
        return [a11y.spoken(n) for n in a11y.find_all(
            main, lambda n: a11y.role(n) == "label" and n.name.startswith("Last INR")
            and a11y.has_state(n, a11y.pyatspi.STATE_FOCUSABLE))]

    def last_inr(self):
        """The last INR value and its date as a screen reader hears them, or None each."""
        spoken = " | ".join(self.last_inr_spoken())
        date = re.search(r"\b\d\d/\d\d/\d\d\b", spoken)
        rest = spoken.replace(date.group(0), " ") if date else spoken
        inr = re.search(r"[<>]?\b\d+(\.\d+)?\b", rest)
        return (inr.group(0) if inr else None), (date.group(0) if date else None)

    def select_tab(self, name):
        main = self.main_window()
        tab = a11y.wait_for(main, 5, f"tab {name!r}", "page tab", name)
        a11y.do_action(tab, "Press")
        a11y.wait_until(lambda: a11y.has_state(tab, a11y.pyatspi.STATE_SELECTED)
                        or a11y.has_state(tab, a11y.pyatspi.STATE_FOCUSED), 5,
                        f"tab {name!r} to be chosen")
        time.sleep(0.3)
        self.answer_messages(timeout=10, settle=0.3)

    def walk_tabs(self):
        print("walking every tab")
        for tab in MAIN_TABS:
            self.select_tab(tab)
            if tab == "Enter Information":
                for inner in ENTRY_TABS:
                    self.select_tab(inner)
                    self.walk_page(f"{tab} > {inner}")
            else:
                self.walk_page(tab)
        print(f"  walked {len(MAIN_TABS)} tabs and {len(ENTRY_TABS)} pages")

    def walk_page(self, page):
        main = self.main_window()
        nodes = list(a11y.walk(main))
        self.audit(main, f"tab {page}", nodes)
        self.tab_cycle(page, nodes)

    def tab_cycle(self, page, nodes, limit=150):
        """Tab from the page's tab around the window until the focus comes back: every
        control that can take the focus must be on the way (a screen-reader user finds
        the others only by chance)."""
        reached = []
        seen = set()
        last = a11y.focused(self.app)
        stayed = 0
        for _ in range(limit):
            node = self.focus_watch.press(a11y.TAB)
            if node is None:
                # No focus event yet. A date edit takes Tab from one of its fields to the
                # next before the focus leaves it.
                here = a11y.focused(self.app)
                if (here is not None and last is not None and here.path == last.path
                        and a11y.role(here) == "spin button" and stayed < 3):
                    stayed += 1
                    continue
                # Else allow a busy machine a late event (unless events have stopped).
                node = self.focus_watch.wait(0 if self.silent_moves >= 3 else 2.0)
            if node is None:
                # No focus event at all: a screen reader says nothing.
                node = a11y.focused(self.app)
                if node is None or (last is not None and node.path == last.path):
                    self.note_fault(audit.Finding(
                        f"keyboard > page {page}: Tab moves the focus nowhere", f"page {page}",
                        f"after {len(reached)} stops, on {node and a11y.describe(node)}"))
                    return
                self.silent_moves += 1
                self.note_fault(audit.Finding(
                    "keyboard > the focus moves without a focus event to "
                    + a11y.describe(node), f"page {page}", ""))
            else:
                self.silent_moves = 0
            stayed = 0
            last = node
            if node.path in seen:
                break
            seen.add(node.path)
            reached.append(node)
        else:
            self.note_fault(audit.Finding(f"keyboard > page {page}: the Tab cycle does not close",
                                          f"page {page}", f"{limit} stops"))
        # An object counts as reached when it, an object inside it or one around it took
        # the focus (a combo box's edit, a spin box's field).
        inside_reached = set(seen)
        for node in reached:
            parent = node.parent
            for _ in range(30):
                if parent is None:
                    break
                inside_reached.add(parent.path)
                parent = parent.parent
        for node, ancestors in nodes:
            if not audit.tab_stop_expected(node, ancestors):
                continue
            on_way = {node.path} | {a.path for a in ancestors}
            if a11y.role(node) == "radio button":
                # Tab reaches a group's checked button; the arrows move to the others.
                on_way |= {r.path for r in ancestors[-1] if r is not None
                           and a11y.role(r) == "radio button"}
            if not (on_way & seen or node.path in inside_reached):
                self.note_fault(audit.Finding(
                    "keyboard > Tab does not reach " + audit.fault_key(node, ancestors)
                    + (f" '{node.name}'" if node.name else ""), f"page {page}", ""))
        print(f"  {page}: {len(reached)} tab stops ({time.monotonic() - STARTED:.1f} s)")

    # -- panels that open on the pages --------------------------------------------------
    def open_panels(self):
        """The panels and reports that open on a page: each showing control must be named,
        and each closes again by keyboard."""
        print("panels: reminder, flowsheet edit mode, clinic reports")
        self.select_tab("Demographics")
        self.press_button("Set Reminder", settle=0.3)
        date = self.control("spin button", "Reminder Date")
        self.audit_panel(date.parent, "Demographics > reminder panel")
        self.press_button("Cancel", settle=0.3)
        a11y.wait_until(lambda: not a11y.showing(date), 5, "the reminder panel to close")
        self.check(True, "the reminder panel closes by its Cancel")

        self.select_tab("Flowsheet")
        a11y.alt("e")  # &Edit: the page's button, not the Edit menu
        self.answer_messages(timeout=5)  # "select a row"
        table = a11y.wait_for(self.main_window(), 5, "the flowsheet table", "table")
        for _ in range(40):  # a table offers no focus action: Tab to it
            if a11y.has_state(table, a11y.pyatspi.STATE_FOCUSED):
                break
            a11y.press(a11y.TAB)
        self.check(a11y.has_state(table, a11y.pyatspi.STATE_FOCUSED),
                   "Tab reaches the flowsheet table in edit mode")
        a11y.press(a11y.RETURN)  # opens the current entry
        self.answer_messages(timeout=5, settle=0.3)
        group = a11y.wait_for(self.main_window(), 5, "the edit mode group", "panel", "Edit Mode")
        self.check(True, "Alt+E and Enter open a flowsheet entry in edit mode")
        self.audit_panel(group, "Flowsheet > edit mode")
        cancel = a11y.find(group, "push button", "Cancel")
        a11y.do_action(cancel, "SetFocus")
        a11y.wait_until(lambda: a11y.has_state(cancel, a11y.pyatspi.STATE_FOCUSED), 5,
                        "the focus on the edit mode's Cancel")
        a11y.press(a11y.SPACE)
        self.answer_messages(timeout=5, settle=0.3)
        a11y.wait_until(lambda: not a11y.showing(group), 5, "edit mode to close by its Cancel")
        self.check(True, "edit mode closes by its Cancel")

        self.select_tab("Utilities")
        for report in ("Show percent in goal", "Find 45 day clinic load",
                       "Find patients lost to follow up"):
            self.press_button(report, timeout=20, settle=0.3)
            area = a11y.wait_for(self.main_window(), 10, "the report area", None, "Clinic report")
            self.check(a11y.showing(area), f"the report {report!r} shows")
            self.audit_panel(area, f"Utilities > {report}")
        print(f"  panels checked ({time.monotonic() - STARTED:.1f} s)")

    def letter_panels(self):
        """The Exit page's two letter panels open by their buttons and close by their X
        (on the Exit page, with a return date set)."""
        print("letter panels")
        for button, close in (("Completed Visit Letter", "Close Completed Visit Letter"),
                              ("Missed Appointment Letter", "Close Missed Appointment Letter")):
            self.press_button(button, settle=0.3)
            closer = self.control("push button", close)
            self.audit_panel(closer.parent, f"Exit > {button}")
            self.press_button(close, settle=0.3)
            a11y.wait_until(lambda: not a11y.showing(closer), 5, f"{button} to close")
            self.check(True, f"the panel {button!r} closes by its close button")

    # -- the visit, by keyboard ---------------------------------------------------------
    def control(self, role_name, name, timeout=5):
        return a11y.wait_for(self.main_window(), timeout, f"{role_name} {name!r}", role_name, name)

    def focus(self, role_name, name):
        """Moves the focus to a control as a screen reader's "focus this" does."""
        node = self.control(role_name, name)
        a11y.do_action(node, "SetFocus")
        a11y.wait_until(lambda: a11y.has_state(node, a11y.pyatspi.STATE_FOCUSED), 5,
                        f"the focus on {role_name} {name!r}")
        return node

    def press_button(self, name, timeout=15, settle=0.6):
        """Focuses a button and presses it with the space bar, then reads the messages."""
        self.focus("push button", name)
        a11y.press(a11y.SPACE)
        self.answer_messages(timeout=timeout, settle=settle)

    def replace_text(self, role_name, name, text):
        node = self.focus(role_name, name)
        a11y.press(a11y.END)
        for _ in range(len(a11y.text_of(node) or "")):
            a11y.press(a11y.BACKSPACE)
        a11y.type_text(text)
        return node

    def outside_inr(self, value):
        print(f"outside lab: INR {value} drawn today")
        self.select_tab("Enter Information")
        self.select_tab("Enter Outside Lab Data")
        inr = self.replace_text("text", "INR", value)
        self.check(a11y.text_of(inr) == value, f"the INR edit reads {value} ({a11y.text_of(inr)!r})")
        self.replace_text("text", "Location", "Lakeside Lab")
        self.press_button("OK")
        today = datetime.date.today().strftime("%m/%d/%y")
        heard_inr, heard_date = self.last_inr()
        if heard_inr is not None or heard_date is not None:
            self.check((heard_inr, heard_date) == (value, today),
                       f"the header now says last INR {value} on {today} "
                       f"({heard_inr!r} on {heard_date!r})")

    def weekly_schedule(self):
        """Sunday from half a tablet to one: 5 mg more a week (5 mg tablets)."""
        print("weekly schedule: Sunday one tablet")
        self.select_tab("New Flow Sheet Entry")
        group = a11y.find(self.main_window(), "panel", predicate=lambda n: "Daily Dosing" in n.name)
        self.check(group is not None, f"the dosing group is named ({group and group.name!r})")
        a11y.alt("d")  # Change &daily dosing
        sunday = self.control("text", "Sunday tablets")
        a11y.wait_until(lambda: a11y.has_state(sunday, a11y.pyatspi.STATE_FOCUSED), 5,
                        "the focus on Sunday tablets after Alt+D")
        self.check(True, "Alt+D opens the schedule with the focus on Sunday tablets")
        self.partial_tablet_warning()
        a11y.do_action(sunday, "SetFocus")
        a11y.wait_until(lambda: a11y.has_state(sunday, a11y.pyatspi.STATE_FOCUSED), 5,
                        "the focus back on Sunday tablets")
        before_t = self.total("Weekly total tablets")
        before_m = self.total("Weekly total milligrams")
        sunday_mg = self.control("text", "Sunday milligrams")
        strength = float(a11y.text_of(sunday_mg)) / float(a11y.text_of(sunday))
        old = float(a11y.text_of(sunday))
        a11y.press(a11y.END)
        for _ in range(len(a11y.text_of(sunday))):
            a11y.press(a11y.BACKSPACE)
        a11y.type_text("1")
        self.answer_messages(timeout=5, settle=0.3)
        self.check(a11y.text_of(sunday) == "1", f"Sunday tablets read 1 ({a11y.text_of(sunday)!r})")
        want_t = before_t - old + 1
        want_m = before_m + (1 - old) * strength
        got_t = self.total("Weekly total tablets")
        got_m = self.total("Weekly total milligrams")
        self.check(abs(got_t - want_t) < 1e-6 and abs(got_m - want_m) < 1e-6,
                   f"the weekly totals read {got_t:g} tablets and {got_m:g} mg "
                   f"(were {before_t:g} and {before_m:g}; {want_t:g} and {want_m:g} expected)")
        a11y.alt("o")  # &OK
        closed = lambda: not a11y.has_state(sunday, a11y.pyatspi.STATE_ENABLED)
        try:
            a11y.wait_until(closed, 2, "the schedule to close after Alt+O")
        except a11y.WaitTimeout:
            where = a11y.focused(self.app)
            self.note_fault(audit.Finding(
                "keyboard > New Flow Sheet Entry: Alt+O does not press the schedule's OK",
                "New Flow Sheet Entry", f"the focus went to {where and a11y.describe(where)}"))
            self.focus("push button", "OK")
            a11y.press(a11y.SPACE)
            a11y.wait_until(closed, 5, "the schedule to close after its OK")
        group = a11y.find(self.main_window(), "panel", predicate=lambda n: "Daily Dosing" in n.name)
        self.check(group is not None and group.name == "New Daily Dosing",
                   f"the dosing group now says {group and group.name!r}")
        self.replace_text("text", "Comments", "Seen by keyboard and screen reader.")
        return got_m

    def about_box(self):
        """Help > About opens by keyboard and closes by Esc, and again by Enter."""
        print("About box")
        for close_key, key_name in ((a11y.ESCAPE, "Esc"), (a11y.RETURN, "Enter")):
            a11y.alt("h")
            item = a11y.wait_until(lambda: a11y.find(
                self.app, "menu item", predicate=lambda n: n.name.startswith("About")), 5,
                "the Help menu with its About item")
            # Down through the menu to the item, then Enter: an action would wait on the
            # modal box it opens.
            for _ in range(10):
                if a11y.has_state(item, a11y.pyatspi.STATE_SELECTED) or a11y.has_state(
                        item, a11y.pyatspi.STATE_FOCUSED):
                    break
                a11y.press(a11y.DOWN)
            a11y.press(a11y.RETURN)
            box = a11y.wait_until(lambda: next((d for d in self.dialogs()
                                                if "About" in d.name), None), 10, "the About box")
            self.audit(box, f"dialog {box.name!r}")
            self.wait_active(box, "the About box")
            a11y.press(close_key)
            try:
                a11y.wait_until(lambda: not a11y.showing(box), 5, "the About box to close")
                self.check(True, f"the About box closes by {key_name}")
            except a11y.WaitTimeout:
                self.check(False, f"the About box closes by {key_name}")
                raise

    def complete_visit(self):
        print("Exit: draw date, visit type, complete")
        self.select_tab("Exit")
        self.focus("radio button", "Office subsequent office")
        a11y.press(a11y.SPACE)
        radio = self.control("radio button", "Office subsequent office")
        self.check(a11y.has_state(radio, a11y.pyatspi.STATE_CHECKED),
                   "Space checks the visit type 'subsequent office'")
        self.press_button("+ 14 days")
        self.letter_panels()  # a letter needs the return date
        order = self.control("check box", "Order Local INR draw")
        if not a11y.has_state(order, a11y.pyatspi.STATE_CHECKED):
            self.focus("check box", "Order Local INR draw")
            a11y.press(a11y.SPACE)
        self.focus("push button", "Complete visit")
        a11y.press(a11y.SPACE)
        self.until_exit(timeout=40)

    def until_exit(self, timeout):
        """Answers what the completion asks, by keyboard, until the program ends."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not process_running(self.pid):
                self.check(True, "the program ends once the visit is filed")
                return
            try:
                boxes = self.dialogs()
            except Exception:
                boxes = []  # the program is going away
            if not boxes:
                time.sleep(0.1)
                continue
            box = boxes[0]
            if a11y.role(box) == "alert":
                self.answer_messages(timeout=10, settle=0)
            elif box.name == "Service Connection":
                self.service_connection(box)
            else:
                self.audit(box, f"dialog {box.name!r}")
                raise AssertionError(f"an unexpected dialog {box.name!r} opened")
        raise a11y.WaitTimeout(f"the program did not end within {timeout} s of Complete visit")

    def service_connection(self, box):
        """Answers each question No (Space on its No box), then Enter for OK."""
        print(f"  dialog {box.name!r}")
        self.audit(box, f"dialog {box.name!r}")
        self.wait_active(box, f"dialog {box.name!r}")
        questions = a11y.find_all(box, lambda n: a11y.role(n) == "check box" and
                                  n.name.rstrip().endswith("No") and
                                  a11y.has_state(n, a11y.pyatspi.STATE_ENABLED))
        for no in questions:
            if a11y.has_state(no, a11y.pyatspi.STATE_CHECKED):
                continue
            a11y.do_action(no, "SetFocus")
            a11y.wait_until(lambda: a11y.has_state(no, a11y.pyatspi.STATE_FOCUSED), 5,
                            f"the focus on {no.name!r}")
            a11y.press(a11y.SPACE)
            a11y.wait_until(lambda: a11y.has_state(no, a11y.pyatspi.STATE_CHECKED), 5,
                            f"{no.name!r} checked by Space")
        self.check(bool(questions), f"answered {len(questions)} service-connection questions No")
        self.close_by_keyboard(box, [a11y.RETURN], "Enter for OK", fallback="o")

    def close_by_keyboard(self, box, keys, how, fallback=None):
        """Closes a dialog with keys; when it stays open, that is a fault of the keyboard
        walk, and the dialog's mnemonic (Alt+fallback) is tried so that the walk goes on."""
        # The name is taken first: a dialog whose OK ends the program is gone with it.
        name = box.name
        for key in keys:
            a11y.press(key)
        try:
            a11y.wait_until(lambda: not a11y.showing(box), 3, f"{name!r} to close")
            self.check(True, f"dialog {name!r} closes by {how}")
            return
        except a11y.WaitTimeout:
            if fallback is None:
                raise
        where = a11y.focused(self.app)
        self.note_fault(audit.Finding(f"keyboard > dialog {name!r}: {how} does not close it",
                                      f"dialog {name!r}",
                                      f"the focus is on {where and a11y.describe(where)}"))
        a11y.alt(fallback)
        a11y.wait_until(lambda: not a11y.showing(box), 5, f"{name!r} to close by Alt+{fallback}")

    def filed_visit(self, weekly_mg):
        """The server's record of the visit: today's entry with the INR and the schedule."""
        out = subprocess.run(
            [os.environ["CORVANE_A11Y_SERVER"], "visits", "--database",
             os.environ["CORVANE_A11Y_DATABASE"], "--patient", os.environ["CORVANE_A11Y_PATIENT"]],
            capture_output=True, text=True, timeout=20, check=True).stdout
        entries = [line.split("^") for line in out.splitlines() if re.match(r"\d+\^", line)]
        today = datetime.date.today().isoformat()
        mine = [e for e in entries if e[1] == today]
        self.check(len(mine) == 1, f"one visit filed today ({mine})")
        if mine:
            entry = mine[0]
            self.check(entry[2] == "completed" and entry[3] == "2.7"
                       and float(entry[4]) == weekly_mg,
                       f"filed completed with INR 2.7 and {weekly_mg:g} mg a week ({entry})")

    def partial_tablet_warning(self):
        """A fifth of a tablet on Monday: the warning box must say what it warns of, in its
        caption and text, and go with Enter; Monday then goes back to its tablets."""
        monday = self.control("text", "Monday tablets")
        before = a11y.text_of(monday)
        self.clear_and_type(monday, "0.2")  # the warning comes as the fraction is typed
        box = a11y.wait_until(lambda: next((b for b in self.dialogs()
                                            if a11y.role(b) == "alert"), None),
                              5, "the partial tablet warning")
        caption, text = self.read_message(box)
        print(f"  message box {caption!r}: {text!r}")
        self.check(caption == "Unreliable Partial Tablet"
                   and text.startswith("Fractions of tablets other than one half are not "
                                       "reliable."),
                   "the warning box is read as an alert with its caption and text")
        self.audit(box, f"message box {caption!r}")
        self.wait_active(box, f"message box {caption!r}")
        a11y.press(a11y.RETURN)
        a11y.wait_until(lambda: not a11y.showing(box), 5, "the warning to close by Enter")
        self.clear_and_type(monday, before)
        self.check(a11y.text_of(monday) == before, f"Monday tablets read {before} again")

    def clear_and_type(self, node, text):
        a11y.do_action(node, "SetFocus")
        a11y.wait_until(lambda: a11y.has_state(node, a11y.pyatspi.STATE_FOCUSED), 5,
                        f"the focus on {a11y.describe(node)}")
        a11y.press(a11y.END)
        for _ in range(len(a11y.text_of(node) or "")):
            a11y.press(a11y.BACKSPACE)
        a11y.type_text(text)

    def total(self, name):
        return float((a11y.text_of(self.control("text", name)) or "nan").replace(",", ""))

    def dump(self, path):
        tree_dump.write(self.main_window(), path)
        print(f"wrote {path}")


def process_running(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A process that ended but was not yet reaped by the runner is a zombie.
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        return stat.read().split(") ", 1)[1][0] != "Z"


def parse_date(text):
    return datetime.datetime.strptime(text, "%m/%d/%y").date()


STARTED = time.monotonic()


def main(argv):
    started = STARTED
    suite = Suite()
    try:
        suite.sign_on()
        if len(argv) == 2 and argv[0] == "--dump":
            suite.dump(argv[1])
            return 0
        suite.header()
        suite.walk_tabs()
        suite.open_panels()
        suite.outside_inr("2.7")
        suite.about_box()
        weekly = suite.weekly_schedule()
        suite.complete_visit()
        suite.filed_visit(weekly)
    except Exception:
        traceback.print_exc()
        suite.failures.append("the walk stopped: " + str(sys.exc_info()[1]))
    print(f"\naccessibility: the walk took {time.monotonic() - started:.1f} s")
    return report(suite)


def report(suite):
    new = [f for k, f in sorted(suite.findings.items()) if k not in suite.known]
    known = [f for k, f in sorted(suite.findings.items()) if k in suite.known]
    gone = sorted(suite.known - set(suite.findings))
    if known:
        print(f"\nknown faults still there ({len(known)}, listed in known-faults.txt):")
        for f in known:
            print(f"  {f}")
    if gone:
        print("\nlisted as known but no longer found (remove them from known-faults.txt):")
        for k in gone:
            print(f"  {k}")
    if new:
        print(f"\nFAULTS not listed in known-faults.txt ({len(new)}):")
        for f in new:
            print(f"  {f}")
    failed = len(suite.failures) + len(new)
    print(f"\naccessibility: {suite.passed} checks passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
