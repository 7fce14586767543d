#!/usr/bin/python3
"""Vantrel and Ostrine as a screen reader sees them, through AT-SPI.

Runs each program under Xvfb on a session bus of its own with at-spi2-core's
bus launcher (which starts the registry), as Orca would find it, and fails on:
a control without a name or named by its value, a combo box or slider without
a label, a trend plot without its readings as text, a statistics cell not
labelled by its row and its column, a top-level window with the filler role;
and, listening to the events the platform forwards, on an update outcome, a
reading start or stop, or a recording start, stop or failure that no
notification tells.

    AccessibilityTree.py <vantrel> <ostrine> <scratch dir>

Nothing here depends on the machine's themes, fonts or window manager: there
is none, the style is Qt's own and the settings folders are empty scratch
ones. Every process started here is ended by its id.
"""

import os
import shutil
import subprocess
import sys
import time

failures = []
checked = {"controls": 0}

# Roles a user operates, which must be named by their purpose.
CONTROL_ROLES = {
    "push button", "check box", "radio button", "combo box", "text", "slider",
    "spin button", "scroll bar", "menu item", "page tab", "toggle button", "list",
    "chart",
}
# Top-level windows: the roles a window may have.
WINDOW_ROLES = {"frame", "dialog", "alert", "window", "file chooser"}


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


class Session:
    """Xvfb, a private session bus and the accessibility bus on it."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.processes = []
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(runtime, mode=0o700)
        for folder in ("home", "config"):
            os.makedirs(os.path.join(scratch, folder))
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": os.path.join(scratch, "home"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
            "LC_ALL": "C.UTF-8",
            "KESTLY_SIM_PRIVATE": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            # Qt's own style, whatever desktop theme is installed.
            "QT_STYLE_OVERRIDE": "Fusion",
            "QT_QPA_PLATFORMTHEME": "",
        }
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        # Under AddressSanitizer: libxkbcommon-x11, which the xcb platform
        # loads, hands strndup a name that is not zero-terminated.
        self.env["ASAN_OPTIONS"] = self.env.get("ASAN_OPTIONS", "") + ":strict_string_checks=0"
        display = self.start_reporting(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            "xvfb")
        self.env["DISPLAY"] = ":" + display
        bus = self.start_reporting(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"],
            "dbus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "launcher")
        # pyatspi finds the accessibility bus through the session bus.
        os.environ.update(self.env)

    def log(self, name):
        return open(os.path.join(self.scratch, name + ".log"), "w")

    def start(self, command, name, env=None):
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=self.log(name), stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_reporting(self, command, name):
        """Starts `command`, which writes one line to the descriptor in {fd}."""
        read, write = os.pipe()
        process = subprocess.Popen([part.replace("{fd}", str(write)) for part in command],
                                   env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=self.log(name), stderr=subprocess.STDOUT,
                                   pass_fds=(write,))
        self.processes.append(process)
        os.close(write)
        line = b""
        deadline = time.monotonic() + 20
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 256)
            if not chunk:
                break
            line += chunk
        os.close(read)
        if not line.strip():
            raise SystemExit("FAIL: %s reported nothing" % command[0])
        return line.decode().strip()

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True)

    def focus(self, title):
        window = subprocess.run(
            ["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", title],
            env=self.env, capture_output=True, text=True).stdout.split()
        if not window:
            raise SystemExit("FAIL: no window named %s" % title)
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=self.env)

    def close(self):
        # Newest first, so that the programs end before their buses and display.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def wait_for(condition, seconds=20, step=0.05):
    """Runs the AT-SPI main loop's events until condition() holds."""
    import pyatspi
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        pump()
        found = condition()
        if found:
            return found
        time.sleep(step)
    return None


def pump():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def application(name):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def window_of(app, name):
    for window in app:
        if window is not None and window.name.startswith(name):
            return window
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def labels_of(node):
    import pyatspi
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def where(node):
    path = []
    while node is not None and node.getRoleName() != "application":
        path.append("%s %r" % (node.getRoleName(), node.name))
        node = node.parent
    return " < ".join(path)


def check_windows(app):
    for window in app:
        if window is None:
            continue
        role = window.getRoleName()
        if role not in WINDOW_ROLES:
            fail("window %r has the role %r" % (window.name, role))


def check_controls(window):
    """Every control named by its purpose, not by its value."""
    for node in descendants(window):
        role = node.getRoleName()
        if role not in CONTROL_ROLES:
            continue
        checked["controls"] += 1
        name = node.name
        if not name.strip():
            fail("unnamed control: " + where(node))
            continue
        value = None
        if role == "combo box":
            value = text_of(node)
            if not labels_of(node):
                fail("combo box without a label: " + where(node))
        elif role == "slider":
            value = str(int(node.queryValue().currentValue))
            if not labels_of(node):
                fail("slider without a label: " + where(node))
        elif role == "text":
            value = text_of(node)
        if value and (name == value or (role == "slider" and value in name)):
            fail("control named by its value %r: %s" % (value, where(node)))
        if role == "chart":
            readings = text_of(node)
            if not readings or "- -" in readings:
                fail("plot without its readings as text (%r): %s" % (readings, where(node)))


def expect_names(window, role, names):
    found = {node.name for node in descendants(window) if node.getRoleName() == role}
    for name in names:
        if name not in found:
            fail("no %s named %r in %r (found %s)" % (role, name, window.name, sorted(found)))


class Notifications:
    """The notifications the programs show, as a listener hears them."""

    def __init__(self):
        import pyatspi
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, "object:state-changed:showing")

    def hear(self, event):
        from gi.repository import GLib
        try:
            if event.detail1 == 1 and event.source.getRoleName() == "notification":
                self.heard.append(event.source.name)
        except GLib.Error:
            pass  # from a window that has closed since

    def expect(self, start, what):
        found = wait_for(lambda: any(name.startswith(start) for name in self.heard), 15)
        if not found:
            fail("no notification told %s (%r; heard %r)" % (what, start, self.heard))
        else:
            print("ok: heard %r" % [n for n in self.heard if n.startswith(start)][-1], flush=True)
        self.heard.clear()


def check_vantrel(session, program, scratch, notifications):
    vantrel = session.start([program], "vantrel")
    app = wait_for(lambda: application("Vantrel"))
    if app is None:
        raise SystemExit("FAIL: Vantrel did not appear on the accessibility bus")
    main = wait_for(lambda: window_of(app, "Brenlow Phase 2 Eng Test"))
    start = wait_for(lambda: next((n for n in descendants(main) if n.name == "Start Reading"
                                   and n.getRoleName() == "push button"), None))
    start.queryAction().doAction(0)
    notifications.expect("Reading started", "that reading started")
    wait_for(lambda: any(n.name == "Bit 23 (Port C7)" for n in descendants(main)))
    check_windows(app)
    check_controls(main)
    expect_names(main, "combo box", ["Card"])

    # Enter on the first panel, which Tab reaches after Start, opens its trend.
    session.focus("^Brenlow Phase 2 Eng Test$")
    session.key("Tab", "Tab", "Return")
    trend = wait_for(lambda: window_of(app, "Bit 0 (Port A0) Trend"))
    if trend is None:
        raise SystemExit("FAIL: Enter on the first panel opened no trend window")
    wait_for(lambda: all("- -" not in (text_of(n) or "") for n in descendants(trend)
                         if n.getRoleName() == "chart"), 5)
    check_windows(app)
    check_controls(trend)
    expect_names(trend, "chart", ["Frequency of line 0, last 10 minutes",
                                  "Duty Cycle of line 0, last 10 minutes"])
    expect_names(trend, "combo box", ["Span"])
    cells = [n for n in descendants(trend) if n.getRoleName() == "label" and len(labels_of(n)) == 2]
    headings = {tuple(labels_of(n)) for n in cells}
    rows = {"Frequency", "Duty Cycle"}
    columns = {"Current", "Min", "Max", "Mean", "Largest Step"}
    if headings != {(row, column) for row in rows for column in columns}:
        fail("statistics cells labelled by %s" % sorted(headings))
    session.key("Escape")
    wait_for(lambda: window_of(app, "Bit 0 (Port A0) Trend") is None, 5)

    # Ctrl+R asks for the file; the recording window's Escape ends it.
    session.focus("^Brenlow Phase 2 Eng Test$")
    recorded = os.path.join(scratch, "recorded.csv")
    session.key("ctrl+r")
    wait_for(lambda: window_of(app, "Record All Lines"))
    time.sleep(0.5)
    session.type(recorded)
    session.key("Return")
    notifications.expect('Recording to "%s" started' % recorded, "that recording started")
    recording = wait_for(lambda: window_of(app, "Recording All Lines"))
    if recording is None:
        fail("no recording window")
    else:
        check_windows(app)
        check_controls(recording)
        session.focus("^Recording All Lines$")
        session.key("Escape")
        notifications.expect("Recording stopped", "that recording stopped")

    # Ctrl+L opens the limits window; a file loaded through its dialog gives a
    # table, and the window's name and the table's description carry the
    # summary.
    limits_file = os.path.join(scratch, "bench.limits")
    with open(limits_file, "w", encoding="utf-8") as limits_text:
        limits_text.write("A5:freq=1MHz±0\nA5:freq=2MHz±1%\n")
    session.focus("^Brenlow Phase 2 Eng Test$")
    session.key("ctrl+l")
    limits = wait_for(lambda: window_of(app, "Limits"))
    if limits is None:
        fail("Ctrl+L opened no limits window")
    else:
        load = next((n for n in descendants(limits) if n.name == "Load…"
                     and n.getRoleName() == "push button"), None)
        load.queryAction().doAction(0)
        wait_for(lambda: window_of(app, "Load Limits"))
        time.sleep(0.5)
        session.type(limits_file)
        session.key("Return")
        summary = "1 of 2 rules fails"
        limits = wait_for(lambda: window_of(app, "Limits: bench.limits, " + summary), 10)
        if limits is None:
            fail("the limits window's name does not carry %r" % summary)
        else:
            check_windows(app)
            check_controls(limits)
            table = next((n for n in descendants(limits) if n.getRoleName() == "table"), None)
            if table is None or table.name != "Limits" or table.description != summary:
                fail("the limits table is not named Limits with the summary as its description: "
                     + (where(table) if table is not None else "no table"))
            session.focus("^Limits: ")
            session.key("Escape")
            wait_for(lambda: window_of(app, "Limits") is None, 5)

    # A file that cannot be written to: the recording fails.
    session.focus("^Brenlow Phase 2 Eng Test$")
    session.key("ctrl+r")
    wait_for(lambda: window_of(app, "Record All Lines"))
    time.sleep(0.5)
    session.type(os.path.join(scratch, "missing", "recorded.csv"))
    session.key("Return")
    notifications.expect("Recording failed", "that recording failed")
    session.key("Return")

    session.focus("^Brenlow Phase 2 Eng Test$")
    start = wait_for(lambda: next((n for n in descendants(main) if n.name == "Stop Reading"), None))
    start.queryAction().doAction(0)
    notifications.expect("Reading stopped", "that reading stopped")
    vantrel.terminate()
    vantrel.wait(10)


def check_ostrine(session, program, notifications):
    session.start([program], "ostrine")
    app = wait_for(lambda: application("Ostrine"))
    if app is None:
        raise SystemExit("FAIL: Ostrine did not appear on the accessibility bus")
    main = wait_for(lambda: window_of(app, "Pulse Train Test"))
    check_windows(app)
    check_controls(main)
    expect_names(main, "combo box", ["Card", "Pin Pair"])
    expect_names(main, "slider", ["Period", "Count"])
    expect_names(main, "text", ["Pulse Count"])
    update = next(n for n in descendants(main) if n.name == "Update Motor Control")
    update.queryAction().doAction(0)
    notifications.expect("Generated 3 pulses", "the update's outcome")


def main():
    vantrel, ostrine, scratch = sys.argv[1:4]
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "/usr/libexec/at-spi-bus-launcher"):
        if shutil.which(tool) is None:
            raise SystemExit("FAIL: %s is not installed (scripts/setup installs it)" % tool)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    # One session for both: the listener stays on the bus it first found.
    session = Session(scratch)
    try:
        notifications = Notifications()
        check_vantrel(session, vantrel, scratch, notifications)
        check_ostrine(session, ostrine, notifications)
    finally:
        session.close()
    if checked["controls"] < 100:
        fail("only %d controls checked" % checked["controls"])
    if failures:
        print("0 passed, %d failed" % len(failures))
        return 1
    print("ok: %d controls named by their purpose" % checked["controls"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
