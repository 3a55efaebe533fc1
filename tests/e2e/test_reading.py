"""The tests' own reader of what a program shows (accessible_text.py): a program
takes elements away while it is read, and the reading still ends well, with what
stays on screen in it."""

import subprocess
from pathlib import Path

from harness import wait_until

HERE = Path(__file__).resolve().parent


def read(desktop, pid: int) -> subprocess.CompletedProcess:
    return desktop.run(["/usr/bin/python3", str(HERE / "accessible_text.py"), str(pid)],
                       check=False, timeout=60)


def test_elements_that_go_while_read_are_left_out(desktop, procs, artifacts):
    program = procs.spawn(["/usr/bin/python3", str(HERE / "churning_window.py"), "Churning"],
                          desktop.env, stdout=artifacts / "churning.stdout",
                          stderr=artifacts / "churning.stderr")
    wait_until(lambda: "Steady" in read(desktop, program.pid).stdout, 60, "the steady label")
    failures = []
    for _ in range(40):
        result = read(desktop, program.pid)
        if result.returncode != 0 or "Churning\tlabel\tSteady" not in result.stdout:
            failures.append(result.stderr.strip()[-300:] or result.stdout[-300:])
    assert not failures, failures
