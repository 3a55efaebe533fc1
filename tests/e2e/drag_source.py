#!/usr/bin/python3
"""A window that offers one file for dragging, as a file manager does: a drag
started on it carries the file's URI (text/uri-list).

    drag_source.py FILE    the window is titled "drag-source"
"""

import sys
from pathlib import Path

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    uri = Path(sys.argv[1]).resolve().as_uri()
    window = Gtk.Window(title="drag-source")
    window.set_default_size(200, 200)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label=Path(sys.argv[1]).name))
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect("drag-data-get",
                lambda _w, _ctx, data, _info, _time: data.set_uris([uri]))
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
