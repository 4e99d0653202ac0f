"""The accessible tree of a window as indented text: role and name of every object."""

import atspi_driver as a11y


def lines(node, depth=0, hidden=False):
    """Depth-first; objects not showing (other tabs' pages, closed popups) are marked, and
    the rows and cells of item views are counted rather than listed."""
    hidden = hidden or not a11y.showing(node)
    state = "  (not showing)" if hidden else ""
    name = f" \"{node.name}\"" if node.name else ""
    yield f"{'  ' * depth}- {a11y.role(node)}{name}{state}"
    children = [c for c in node if c is not None]
    if a11y.role(node) in a11y.ITEM_VIEWS:
        if children:
            yield f"{'  ' * (depth + 1)}- ({len(children)} rows, cells and headers)"
        return
    if a11y.role(node) == "chart" and len(children) > 3:
        # A long history: the first points show how they are named, the rest are counted.
        for child in children[:3]:
            yield from lines(child, depth + 1, hidden)
        yield f"{'  ' * (depth + 1)}- (and {len(children) - 3} more points)"
        return
    for child in children:
        yield from lines(child, depth + 1, hidden)


def write(window, path):
    body = "\n".join(lines(window))
    with open(path, "w", encoding="utf-8") as out:
        out.write(HEADER + "\n```\n" + body + "\n```\n")


HEADER = """# The main window's accessible tree

What a screen reader finds in Corvane's main window, as AT-SPI shows it: the role and the
accessible name of every object, indented by depth, for demo patient 1001 just after sign-on.
Objects on the tabs not shown are in the tree too, marked "(not showing)" (as is everything
under an object not showing); the rows and cells
of tables and lists are counted, not listed, and of the chart's points the first three are
listed and the others counted.

Written by the accessibility suite (`tests/accessibility/run-suite.sh build/dev --dump
docs/accessibility-tree.md`); regenerate it after changing what a control is called.
"""
