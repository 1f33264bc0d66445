#!/usr/bin/python3
"""A screen reader's view of one process, read through AT-SPI (pyatspi).

Reads one command a line on standard input and answers each with one line of JSON:
  app PID       waits until the process PID offers a window; {"ok": bool}
  tree          every accessible of the process: name, role, states, parent's name, text
  text NAME     the text of the accessible NAME: whole, and line by line from the last
  focused       the name and role of the accessible that has the focus, or nulls
  listen        starts recording text, name and focus events; {"ok": true} once registered
  events        the events recorded since the last "events" (or "listen")
Between commands the main loop runs, so events are recorded as they come.
"""

import json
import sys
import time

import pyatspi
from gi.repository import GLib

app = None
events = []


def states(acc):
    return sorted(s.value_nick for s in acc.getState().getStates())


def text_of(acc):
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def walk(acc, parent_name, out):
    for child in acc:
        if child is None:
            continue
        out.append({"name": child.name, "role": child.getRoleName(), "states": states(child),
                    "parent": parent_name, "text": text_of(child)})
        walk(child, child.name, out)


def find_app(pid):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        for candidate in pyatspi.Registry.getDesktop(0):
            try:
                if candidate is not None and candidate.get_process_id() == pid and candidate.childCount > 0:
                    return candidate
            except GLib.Error:
                pass
        time.sleep(0.05)
    return None


def find(name):
    found = pyatspi.findDescendant(app, lambda acc: acc.name == name)
    return found


def lines_from_end(acc):
    text = acc.queryText()
    count = text.characterCount
    line, start, _ = text.getTextAtOffset(count, pyatspi.TEXT_BOUNDARY_LINE_START)
    lines = [line]
    while start > 0:
        line, start, _ = text.getTextBeforeOffset(start, pyatspi.TEXT_BOUNDARY_LINE_START)
        lines.append(line)
        if len(lines) > 10000:
            break
    return {"count": count, "all": text.getText(0, -1), "fromEnd": lines}


def extents(acc):
    """The object's place on screen, each character's, and the character found at each one's centre."""
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    text = acc.queryText()
    chars, found = [], []
    for offset in range(text.characterCount):
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        chars.append([x, y, width, height])
        found.append(text.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
                     if width > 0 else -1)
    return {"box": [box.x, box.y, box.width, box.height], "text": text.getText(0, -1), "chars": chars,
            "found": found}


def record(event):
    source = event.source
    events.append({"type": event.type, "name": source.name if source else None,
                   "role": source.getRoleName() if source else None,
                   "detail1": event.detail1, "detail2": event.detail2,
                   "data": event.any_data if isinstance(event.any_data, str) else None})


def answer(command):
    global app, events
    word, _, argument = command.partition(" ")
    if app is not None:
        # States and names are cached from events, which may still be on their way: ask afresh.
        app.clear_cache()
    if word == "app":
        app = find_app(int(argument))
        return {"ok": app is not None}
    if word == "tree":
        out = []
        walk(app, app.name, out)
        return out
    if word == "text":
        acc = find(argument)
        return lines_from_end(acc) if acc is not None else None
    if word == "extents":
        acc = find(argument)
        return extents(acc) if acc is not None else None
    if word == "focused":
        acc = pyatspi.findDescendant(app, lambda a: a.getState().contains(pyatspi.STATE_FOCUSED))
        return {"name": acc.name if acc else None, "role": acc.getRoleName() if acc else None}
    if word == "listen":
        events = []
        pyatspi.Registry.registerEventListener(
            record, "object:text-changed:insert", "object:text-changed:delete",
            "object:property-change:accessible-name", "object:state-changed:focused")
        return {"ok": True}
    if word == "events":
        seen, events = events, []
        return seen
    return {"error": "unknown command " + word}


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        reply = answer(line.strip())
    except Exception as error:  # the test shows it
        reply = {"error": repr(error)}
    sys.stdout.write(json.dumps(reply) + "\n")
    sys.stdout.flush()
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
pyatspi.Registry.start()
