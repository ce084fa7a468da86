#!/usr/bin/python3
"""The login window as a screen reader sees it, over AT-SPI from outside the program.

Starts the program on an installation, finds the login window's fields on the accessibility
bus, types a user name and a password with synthesized key presses, and listens to every
"text-changed:insert" event. The user name's letters must come through (the listener hears
typing at all); nothing of the password may: no event from the password field, and no event
anywhere that carries its letters.

Run inside a display and a session bus: xvfb-run -a dbus-run-session -- atspi_login.py PROGRAM HOME
Exit 0: passed, 1: failed, 77: this machine cannot run it (no accessibility bus).
"""

import os
import signal
import subprocess
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as e:
    print(f"SKIP: no AT-SPI client library ({e})")
    sys.exit(77)

USER = "administrator"
PASSWORD = "qzwxkvjq"  # letters that are in neither the user name nor a caption of the window


def pump(seconds):
    """Lets the listener's D-Bus messages arrive."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def descendants(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from descendants(child, depth + 1)


def find_login(app_pid, timeout):
    """The user and password fields of the program's login window, once it is on view."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is None or app.get_process_id() != app_pid:
                    continue
            except GLib.Error:
                continue
            fields = {}
            for node in descendants(app):
                try:
                    name = node.get_name()
                    role = node.get_role()
                except GLib.Error:
                    continue
                if role in (Atspi.Role.TEXT, Atspi.Role.PASSWORD_TEXT, Atspi.Role.ENTRY) and name in (
                    "User Name",
                    "Password",
                ):
                    fields[name] = node
            if len(fields) == 2:
                return fields["User Name"], fields["Password"]
        pump(0.5)
    return None, None


def type_text(text):
    for ch in text:
        Atspi.generate_keyboard_event(0, ch, Atspi.KeySynthType.STRING)
        pump(0.05)


def main():
    program, home = sys.argv[1], sys.argv[2]
    Atspi.init()
    heard = []  # (name of the field, inserted text)

    def on_insert(event):
        try:
            name = event.source.get_name()
        except (GLib.Error, AttributeError):
            name = ""
        heard.append((name, str(event.any_data or "")))

    listener = Atspi.EventListener.new(on_insert)
    if not listener.register("object:text-changed:insert"):
        print("SKIP: the accessibility registry does not answer")
        return 77

    env = dict(os.environ)
    env.update(
        {
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        }
    )
    proc = subprocess.Popen([program, "--home", home], env=env)
    try:
        user, password = find_login(proc.pid, 180)
        if user is None:
            print("FAIL: the login window's fields were not found over AT-SPI")
            return 1

        if not Atspi.Component.grab_focus(user):
            print("FAIL: the user field did not take the focus")
            return 1
        pump(0.5)
        type_text(USER)
        pump(1.0)
        from_user = "".join(t for name, t in heard if name == "User Name")
        if USER not in from_user:
            print(f"FAIL: typing into the user field was not heard ({from_user!r}); the test hears nothing")
            return 1

        heard.clear()
        if not Atspi.Component.grab_focus(password):
            print("FAIL: the password field did not take the focus")
            return 1
        pump(0.5)
        type_text(PASSWORD)
        pump(1.5)
        from_password = [t for name, t in heard if name == "Password"]
        leaked = [t for _, t in heard if any(c in t for c in PASSWORD)]
        if from_password or leaked:
            print(f"FAIL: typing the password was announced: {from_password + leaked!r}")
            return 1
        print("PASS: the user name was heard, nothing of the password")
        return 0
    finally:
        listener.deregister("object:text-changed:insert")
        proc.send_signal(signal.SIGKILL)
        proc.wait()


if __name__ == "__main__":
    sys.exit(main())
