#!/usr/bin/python3
"""A window that takes elements away and puts new ones in, all the time, as a page
or a progress row does while it is read: a label "Steady" that stays, and before it
a box of labels replaced every few milliseconds.

    churning_window.py TITLE
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    window = Gtk.Window(title=sys.argv[1])
    window.connect("destroy", Gtk.main_quit)
    outer = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    outer.pack_start(Gtk.Label(label="Steady"), False, False, 0)
    window.add(outer)
    changing = [None]
    count = [0]

    def replace():
        if changing[0] is not None:
            changing[0].destroy()
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        for i in range(20):
            inner = Gtk.Box()
            inner.pack_start(Gtk.Label(label=f"Passing {count[0]}.{i}"), False, False, 0)
            box.pack_start(inner, False, False, 0)
        count[0] += 1
        outer.pack_start(box, False, False, 0)
        outer.reorder_child(box, 0)  # read before the steady label
        box.show_all()
        changing[0] = box
        return GLib.SOURCE_CONTINUE

    replace()
    window.show_all()
    GLib.timeout_add(2, replace)
    Gtk.main()


if __name__ == "__main__":
    main()
