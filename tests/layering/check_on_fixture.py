#!/usr/bin/env python3
"""The include-direction check on its fixture: a tree with two includes that point up, one between
the library's layers and one between the playground's rooms, must exit 1 and name those two
alone; the same tree without them must exit 0 and print nothing (a room including a room below
it, the playground's commands including its rooms, and sim/main.cpp including a command are
all fine)."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "include_direction.py"
EXPECTED = [("pushwren/subscriptions/upward.cpp:2: pushwren/subscriptions/ includes "
             "pushwren/bridge/router.h from pushwren/bridge/, a layer above it"),
            ("sim/playground/site/upward.cpp:2: sim/playground/site/ includes "
             "sim/playground/server/http_session.h from sim/playground/server/, a layer above it")]
UPWARD = ["pushwren/subscriptions/upward.cpp", "sim/playground/site/upward.cpp"]


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def main():
    failures = []
    upward = run(HERE / "fixture")
    if upward.returncode != 1:
        failures.append(f"with upward includes the check exited {upward.returncode}, not 1")
    if upward.stdout.splitlines() != EXPECTED:
        failures.append(f"with upward includes the check printed {upward.stdout!r}, not the lines {EXPECTED!r}")
    with tempfile.TemporaryDirectory() as work:
        clean = pathlib.Path(work) / "fixture"
        shutil.copytree(HERE / "fixture", clean)
        for upward_file in UPWARD:
            (clean / upward_file).unlink()
        downward = run(clean)
        if downward.returncode != 0 or downward.stdout:
            failures.append(f"without them the check exited {downward.returncode} printing {downward.stdout!r}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
