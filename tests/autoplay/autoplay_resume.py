#!/usr/bin/env python3
"""The autoplay bot plays an hour from an empty store through scripts/balance, which checks the
pacing (at least 12 levels, never more than 60 s of game time without a milestone); a second run
on the same store resumes where the first stopped (everything earned is still there)."""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def summary(output):
    lines = [l for l in output.splitlines() if l.startswith("{")]
    return json.loads(lines[-1]) if lines else None


def dump(floe, db):
    out = subprocess.run([floe, "--headless"], input=f"save {db}\nstore dump\nquit\n", text=True,
                         capture_output=True, timeout=60).stdout.splitlines()
    return json.loads(out[1])


def main(floe):
    out = tempfile.mkdtemp(prefix="floe-bot-")
    first = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "balance"), "--floe", floe,
                            "--out", out], text=True, capture_output=True, timeout=1500)
    print(first.stdout[-4000:], first.stderr[-2000:])
    failures = []
    if first.returncode != 0:
        failures.append("the hour from an empty store did not keep its pace (above)")
    db = os.path.join(out, "autoplay", "store.db")
    with open(os.path.join(out, "autoplay", "bot.log")) as log:
        s1 = summary(log.read())
    if not s1:
        print("FAIL: the first run printed no summary")
        return 1
    if s1["tutorialStep"] < 8:
        failures.append(f"tutorial ended at step {s1['tutorialStep']}")
    store1 = dump(floe, db)
    second = subprocess.run([floe, "--headless", "--autoplay", "--seed", "1", "--save", db,
                             "--minutes", "0.1"], text=True, capture_output=True, timeout=300)
    s2 = summary(second.stdout)
    if not s2:
        failures.append("second run printed no summary")
    else:
        for key in ("tutorialStep", "levelsCompleted", "money", "wood", "upgrades", "helpers"):
            if s1[key] != s2[key]:
                failures.append(f"{key}: {s1[key]} after the first run, {s2[key]} after restarting")
    store2 = dump(floe, db)
    if store1 != store2:
        failures.append("the store changed across a restart that earned nothing: "
                        f"{[e for e in store1 if e not in store2]} -> {[e for e in store2 if e not in store1]}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
