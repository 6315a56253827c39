#!/usr/bin/env python3
"""The autoplay bot, from an empty store, finishes the tutorial and all five levels; a second run
on the same store resumes where the first stopped (everything earned is still there)."""
import json
import subprocess
import sys
import tempfile


def summary(output):
    lines = [l for l in output.splitlines() if l.startswith("{")]
    return json.loads(lines[-1]) if lines else None


def dump(floe, db):
    out = subprocess.run([floe, "--headless"], input=f"save {db}\nstore dump\nquit\n", text=True,
                         capture_output=True, timeout=60).stdout.splitlines()
    return json.loads(out[1])


def main(floe):
    db = tempfile.mkdtemp(prefix="floe-bot-") + "/store.db"
    # Seeded, so that every run of the test plays the same game.
    first = subprocess.run([floe, "--headless", "--autoplay", "--seed", "1", "--save", db,
                            "--minutes", "25"], text=True, capture_output=True, timeout=900)
    s1 = summary(first.stdout)
    print(first.stdout[-3000:])
    if first.returncode != 0 or not s1:
        print("first run did not reach its goal", first.stderr[-2000:])
        return 1
    failures = []
    if s1["tutorialStep"] < 8:
        failures.append(f"tutorial ended at step {s1['tutorialStep']}")
    if s1["levelsCompleted"] < 5:
        failures.append(f"only {s1['levelsCompleted']} levels completed")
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
