#!/usr/bin/python3
"""The Linux program's main window as a screen reader reads it through AT-SPI: every text box and
check box has a name that says what it is, no two share one, and each position indicator is a
label saying whether its position is set. Run on a private session bus (dbus-run-session, which
starts the accessibility bus on demand) inside an X session:
  accessible_names_test.py PROGRAM
Needs python3-gi and gir1.2-atspi-2.0."""
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

EXPECTED_TEXT_BOXES = [
    "Link list file path",
    "Seconds between links",
    *[f"Break after position {k}, seconds" for k in range(1, 7)],
    "Break after the click cycle, minutes",
    "Seconds without a movement before the autorun",
]
EXPECTED_CHECK_BOXES = ["Mouse mover enabled", "Mouse clicks enabled", "Autorun disabled"]
EXPECTED_INDICATORS = [f"Position {k}: not set" for k in range(1, 7)]


def walk(node, rows):
    try:
        rows.append((node.get_role_name(), node.get_name()))
        children = node.get_child_count()
    except gi.repository.GLib.Error:
        return rows
    for i in range(children):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, rows)
    return rows


def read_window(deadline):
    """The (role, name) of every object of the program's window, once its text boxes are there."""
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and "pelmorand" in (app.get_name() or "").lower():
                rows = walk(app, [])
                if sum(role == "text" for role, _ in rows) >= len(EXPECTED_TEXT_BOXES):
                    return rows
        time.sleep(0.5)
    return None


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                   XDG_CACHE_HOME=f"{home}/.cache", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        running = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            Atspi.init()
            rows = read_window(time.time() + 60)
        finally:
            running.terminate()
            running.wait(timeout=30)
    if rows is None:
        print("FAILED: the program's window never showed its text boxes on the accessibility bus")
        return 1
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: {got!r} instead of {wanted!r}")

    expect("the text boxes", [name for role, name in rows if role == "text"], EXPECTED_TEXT_BOXES)
    expect("the check boxes", [name for role, name in rows if role == "check box"],
           EXPECTED_CHECK_BOXES)
    expect("the indicators",
           [name for role, name in rows if role == "label" and name.startswith("Position ")],
           EXPECTED_INDICATORS)
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("every text box and check box is named, and the indicators say their state")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
