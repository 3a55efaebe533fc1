"""The tests' own readers of what a program shows (accessible_text.py and
accessible_place.py): a program takes elements away while it is read, and the
reading still ends well, with what stays on screen in it."""

import re
import subprocess
from pathlib import Path

import pytest

from harness import wait_until

HERE = Path(__file__).resolve().parent

READERS = {
    # reader: (its arguments after the PID, what its output holds for the steady label)
    "accessible_text.py": ([], re.compile(r"^Churning\tlabel\tSteady$", re.M)),
    "accessible_place.py": (["label", "Steady"], re.compile(r"^-?\d+ -?\d+ [1-9]\d* [1-9]\d*$")),
}


@pytest.mark.parametrize("reader", READERS)
def test_elements_that_go_while_read_are_left_out(reader, desktop, procs, artifacts):
    arguments, steady = READERS[reader]

    def read() -> subprocess.CompletedProcess:
        argv = ["/usr/bin/python3", str(HERE / reader), str(program.pid)] + arguments
        return desktop.run(argv, check=False, timeout=60)

    program = procs.spawn(["/usr/bin/python3", str(HERE / "churning_window.py"), "Churning"],
                          desktop.env, stdout=artifacts / "churning.stdout",
                          stderr=artifacts / "churning.stderr")
    wait_until(lambda: steady.search(read().stdout), 60, "the steady label")
    failures = []
    for _ in range(40):
        result = read()
        if result.returncode != 0 or not steady.search(result.stdout):
            failures.append(result.stderr.strip()[-300:] or result.stdout[-300:])
    assert not failures, failures
