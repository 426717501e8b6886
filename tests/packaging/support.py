"""What the install and package checks share."""
import os
import re
import subprocess

APP_ID = "com.veltra.CDProbar"
PROGRAMS = ["cd-probar", "qlink-sim", "qlink-flash", "qlink-capture"]
ICON_SIZES = [16, 32, 48, 64, 128, 256]


def headless_env():
    """The environment of a login without a display (ssh): no DISPLAY, no Qt platform chosen."""
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def version_pattern(program, project_version):
    """'cd-probar 1.0.0.104': the program's name, the project version and the build number."""
    return re.compile(r"^%s %s\.[0-9]+\n$" % (re.escape(program), re.escape(project_version)))
