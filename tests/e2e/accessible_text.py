#!/usr/bin/python3
"""Prints what a program shows in its windows, read through the accessibility
bus (AT-SPI) as a screen reader would: one line per element on screen,

    <window name> TAB <role> TAB <name or text>

Hidden widgets, and everything inside them, are left out; a web page's
document is read whole.

    accessible_text.py PID
    accessible_text.py PID --menus    the menu bar's menus and items, open or not:
                                      <menu title> TAB <role> TAB <item>
"""

import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


CONTAINERS = {"filler", "scroll pane", "panel"}


def _text(node) -> str:
    name = node.get_name() or ""
    if name:
        return name
    if node.get_text_iface() is not None:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)) or ""
    return ""


def walk(node, window: str, depth: int = 0, in_document: bool = False):
    if node is None or depth > 60:
        return
    role = node.get_role_name()
    in_document = in_document or role.startswith("document")
    # The web view's own containers do not report themselves as showing.
    if (not in_document and role not in CONTAINERS
            and not node.get_state_set().contains(Atspi.StateType.SHOWING)):
        return
    text = _text(node).replace("\t", " ").replace("\n", " ").strip()
    if text:
        print(f"{window}\t{role}\t{text}")
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), window, depth + 1, in_document)


def walk_menus(node, menu: str, depth: int = 0):
    if node is None or depth > 60:
        return
    role = node.get_role_name()
    name = (node.get_name() or "").replace("\t", " ").strip()
    if role in ("menu", "menu item") and name:
        print(f"{menu}\t{role}\t{name}")
    inner = name if role == "menu" else menu
    for i in range(node.get_child_count()):
        walk_menus(node.get_child_at_index(i), inner, depth + 1)


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid = int(sys.argv[1])
    menus = "--menus" in sys.argv[2:]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and menus:
                walk_menus(window, "")
            elif window is not None:
                walk(window, window.get_name() or "")


if __name__ == "__main__":
    main()
