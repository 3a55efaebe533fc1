#!/usr/bin/python3
"""Prints where an element a program shows is on screen, read through the
accessibility bus: "x y width height" of the first showing element of the role
whose name is the one given (any role for "*"), nothing when there is none.

    accessible_place.py PID ROLE NAME
"""

import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from accessible_text import children, programs  # noqa: E402


def find(node, role: str, name: str, depth: int = 0):
    if node is None or depth > 60:
        return None
    try:
        if ((role == "*" or node.get_role_name() == role) and (node.get_name() or "") == name
                and node.get_state_set().contains(Atspi.StateType.SHOWING)):
            return node
    except GLib.Error:
        return None  # gone while it was read: not on screen
    for child in children(node):
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    for app in programs(pid):
        node = find(app, role, name)
        if node is None:
            continue
        try:
            box = node.get_extents(Atspi.CoordType.SCREEN)
        except GLib.Error:
            continue  # found, then gone: not on screen any more
        print(box.x, box.y, box.width, box.height)
        return


if __name__ == "__main__":
    main()
