#!/usr/bin/python3
"""The main window as a screen reader reads it over AT-SPI.

Usage: atspi_window.py PROGRAM (inside an X session with its own D-Bus session bus; the
CTest entry runs it under xvfb-run and dbus-run-session). Starts the real program on a root of one base and
checks what Orca would be told: the top level is a window (role "frame") titled "ORQDados", and
its two panels are panels inside it, not further windows. Exits 1 with what it saw otherwise.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

EXPECTED_PANELS = {"Raiz e filtro", "Comandos"}


def find_application(name, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


def outline(node, depth=0):
    lines = ["  " * depth + f"{node.getRoleName()} '{node.name}'"]
    if depth < 2:
        for child in node:
            lines += outline(child, depth + 1)
    return lines


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="orq-atspi-")
    os.makedirs(os.path.join(root, "ORQ_DADOS", "BASE1"))
    open(os.path.join(root, "ORQ_DADOS", "BASE1", "ORQ.FDB"), "wb").close()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([program, root], env=env)
    try:
        app = find_application("ORQDados")
        if app is None:
            print("the program never appeared on the accessibility bus")
            return 1
        faults = []
        windows = [child for child in app if child.getRole() == pyatspi.ROLE_FRAME]
        if len(windows) != 1 or windows[0].name != "ORQDados":
            faults.append("expected one window (frame) named 'ORQDados'")
        else:
            panels = {c.name: c.getRoleName() for c in windows[0] if c.name in EXPECTED_PANELS}
            if set(panels) != EXPECTED_PANELS:
                faults.append(f"panels found: {sorted(panels)}")
            faults += [f"panel '{name}' has role '{role}'"
                       for name, role in sorted(panels.items()) if role != "panel"]
        if faults:
            print("\n".join(faults + ["what the screen reader sees:"] + outline(app)))
            return 1
        print("\n".join(outline(app)))
        return 0
    finally:
        process.terminate()
        process.wait()
        subprocess.run(["rm", "-rf", root], check=False)


if __name__ == "__main__":
    sys.exit(main())
