#!/usr/bin/python3
# What a screen reader hears of alerts on the desktop's accessibility bus:
# prints the name of every object with the alert role that comes to show,
# one line each, after a line "ready". Runs until it is ended.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def showing(event):
    if not event.detail1:
        return
    try:
        source = event.source
        if source.get_role() != Atspi.Role.ALERT:
            return
        print(source.get_name(), flush=True)
    except Exception as error:  # gone before it could be read
        print("unreadable: %s" % error, file=sys.stderr, flush=True)


def ignore(event):
    pass


shown = Atspi.EventListener.new(showing)
shown.register("object:state-changed:showing")
# As a screen reader does: name changes keep the names it reads up to date.
renamed = Atspi.EventListener.new(ignore)
renamed.register("object:property-change:accessible-name")
print("ready", flush=True)
Atspi.event_main()
