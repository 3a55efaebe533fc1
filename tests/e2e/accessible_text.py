#!/usr/bin/python3
"""Prints what a program shows in its windows, read through the accessibility
bus (AT-SPI) as a screen reader would: one line per element on screen,

    <window name> TAB <role> TAB <name or text>

Hidden widgets, and everything inside them, are left out; a web page's
document is read whole.

    accessible_text.py PID
    accessible_text.py PID --menus    the menu bar's menus and items, open or not:
                                      <menu title> TAB <role> TAB <item>
    accessible_text.py PID --native   the program's own widgets only, no page: the
                                      page's elements are served by the web process,
                                      which answers nothing while the page waits, for
                                      example on the question before it is left
"""

import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


CONTAINERS = {"filler", "scroll pane", "panel"}


def _text(node) -> str:
    name = node.get_name() or ""
    if name:
        return name
    if node.get_text_iface() is not None:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)) or ""
    return ""


def children(node):
    """The element's children that are still there. A program takes elements away
    while it is read (a progress row replaced, a bar hidden); the bus then answers
    "no longer exists" for what went, which is no longer on screen, so it is left
    out rather than ending the reading."""
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            yield child


def programs(pid: int):
    """The accessibility tree's roots that the process serves."""
    for app in children(Atspi.get_desktop(0)):
        try:
            if app.get_process_id() == pid:
                yield app
        except GLib.Error:
            continue  # a program that ended while the desktop was read


def walk(node, window: str, pid: int | None, depth: int = 0, in_document: bool = False):
    """pid, when given, leaves out every element served by another process; the bus
    daemon, not the element's process, says which process that is."""
    if node is None or depth > 60:
        return
    try:
        if pid is not None and node.get_process_id() != pid:
            return
        role = node.get_role_name()
        in_document = in_document or role.startswith("document")
        # The web view's own containers do not report themselves as showing.
        if (not in_document and role not in CONTAINERS
                and not node.get_state_set().contains(Atspi.StateType.SHOWING)):
            return
        text = _text(node).replace("\t", " ").replace("\n", " ").strip()
    except GLib.Error:
        return  # gone while it was read (see children)
    if text:
        print(f"{window}\t{role}\t{text}")
    for child in children(node):
        walk(child, window, pid, depth + 1, in_document)


def walk_menus(node, menu: str, depth: int = 0):
    if node is None or depth > 60:
        return
    try:
        role = node.get_role_name()
        name = (node.get_name() or "").replace("\t", " ").strip()
    except GLib.Error:
        return  # gone while it was read (see children)
    if role in ("menu", "menu item") and name:
        print(f"{menu}\t{role}\t{name}")
    inner = name if role == "menu" else menu
    for child in children(node):
        walk_menus(child, inner, depth + 1)


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid = int(sys.argv[1])
    menus = "--menus" in sys.argv[2:]
    native = "--native" in sys.argv[2:]
    for app in programs(pid):
        for window in children(app):
            if menus:
                walk_menus(window, "")
                continue
            try:
                name = window.get_name() or ""
            except GLib.Error:
                continue
            walk(window, name, pid if native else None)


if __name__ == "__main__":
    main()
