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
from gi.repository import Atspi  # noqa: E402


def find(node, role: str, name: str, depth: int = 0):
    if node is None or depth > 60:
        return None
    if ((role == "*" or node.get_role_name() == role) and (node.get_name() or "") == name
            and node.get_state_set().contains(Atspi.StateType.SHOWING)):
        return node
    for i in range(node.get_child_count()):
        found = find(node.get_child_at_index(i), role, name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    warnings.simplefilter("ignore", DeprecationWarning)
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        node = find(app, role, name)
        if node is not None:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            print(box.x, box.y, box.width, box.height)
            return


if __name__ == "__main__":
    main()
