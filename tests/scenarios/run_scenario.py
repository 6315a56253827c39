#!/usr/bin/env python3
"""Runs a scenario script against `floe --headless` and checks every answer.

Scenario format, one item per line:
    > COMMAND            a driver command (its one-line answer is checked by the next line)
    = TEXT               the answer must be exactly TEXT
    ~ REGEX              the answer must match REGEX (Python re.search)
    ? anything           the answer is not checked
    !restart             end this run of the program and start a new one on the same store
    !kill                end this run with SIGKILL right after the previous answer
    # comment / blank    ignored
A command without a following check must answer "ok". ${TMP} in a line is replaced by a
temporary folder of this run.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile


def run(floe, path):
    tmp = tempfile.mkdtemp(prefix="floe-scenario-")
    with open(path) as f:
        lines = [l.rstrip("\n").replace("${TMP}", tmp) for l in f]
    items = []
    for number, line in enumerate(lines, 1):
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        items.append((number, s))

    proc = None
    failures = 0

    def start():
        # Seeded: a script checks answers that must come out the same in every run.
        return subprocess.Popen([floe, "--headless", "--seed", "1"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                bufsize=1)

    proc = start()
    i = 0
    while i < len(items):
        number, s = items[i]
        if s == "!restart":
            proc.stdin.close()
            proc.wait(timeout=60)
            proc = start()
            i += 1
            continue
        if s == "!kill":
            proc.send_signal(signal.SIGKILL)
            proc.wait(timeout=60)
            proc = start()
            i += 1
            continue
        if not s.startswith("> "):
            print(f"{path}:{number}: expected a command line starting with '> '")
            return 1
        command = s[2:]
        proc.stdin.write(command + "\n")
        proc.stdin.flush()
        answer = proc.stdout.readline().rstrip("\n")
        check = items[i + 1][1] if i + 1 < len(items) else None
        ok = True
        if check and check[:2] in ("= ", "~ ", "? "):
            i += 1
            kind, want = check[0], check[2:]
            if kind == "=":
                ok = answer == want
            elif kind == "~":
                ok = re.search(want, answer) is not None
        else:
            ok = answer == "ok"
            want = "ok"
        if not ok:
            failures += 1
            print(f"{path}:{number}: {command}\n    answered: {answer}\n    expected: {check or 'ok'}")
        i += 1
    if proc.poll() is None:
        proc.stdin.close()
        proc.wait(timeout=60)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run(sys.argv[1], sys.argv[2]))
