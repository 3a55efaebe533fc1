#!/usr/bin/python3
"""as_nobody.py [--no-user-namespaces] PROGRAM [ARG]...: runs PROGRAM as the
unprivileged user "nobody" (65534), as a user's session runs it, in a user namespace
of its own that maps every id to itself. With --no-user-namespaces that namespace may
not make further ones, as on a system that turns unprivileged user namespaces off.
Needs root. Exits with PROGRAM's status. PROGRAM must be where that user can reach
it, which a build in a folder of mode 0700 is not: the tests run a copy of it in
their home."""

import ctypes
import os
import sys

CLONE_NEWUSER = 0x10000000
NOBODY = 65534


def main() -> int:
    args = sys.argv[1:]
    forbid = args[:1] == ["--no-user-namespaces"]
    if forbid:
        args = args[1:]
    libc = ctypes.CDLL(None, use_errno=True)
    ready_r, ready_w = os.pipe()
    go_r, go_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(ready_r)
        os.close(go_w)
        if libc.unshare(CLONE_NEWUSER) != 0:
            os.write(2, f"unshare: {os.strerror(ctypes.get_errno())}\n".encode())
            os._exit(125)
        os.write(ready_w, b"x")
        os.read(go_r, 1)
        if forbid:
            # The limit of the namespace the program runs in: none below it.
            with open("/proc/sys/user/max_user_namespaces", "w") as f:
                f.write("0")
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        os.execvp(args[0], args)
    os.close(ready_w)
    os.close(go_r)
    if not os.read(ready_r, 1):
        _, status = os.waitpid(pid, 0)
        return os.waitstatus_to_exitcode(status)
    # Every id of the machine maps to itself, so files keep their owners.
    for name in ("uid_map", "gid_map"):
        with open(f"/proc/{pid}/{name}", "w") as f:
            f.write("0 0 65536\n")
    os.write(go_w, b"x")
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())
