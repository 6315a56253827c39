#!/usr/bin/env python3
"""The guided bot, which sees only the screen, plays a fresh game: it finishes the tutorial and
every level of the build list, and no stretch of game time without a milestone passes 60 s."""
import json
import subprocess
import sys


def main(floe):
    run = subprocess.run([floe, "--headless", "--autoplay", "--guided", "--minutes", "60",
                          "--max-stall", "60"], text=True, capture_output=True, timeout=1500)
    print(run.stdout[-4000:])
    lines = [l for l in run.stdout.splitlines() if l.startswith("{")]
    if not lines:
        print("no summary", run.stderr[-2000:])
        return 1
    s = json.loads(lines[-1])
    failures = []
    if s["tutorialStep"] < 8:
        failures.append(f"tutorial ended at step {s['tutorialStep']}")
    if s["levelsInBuildList"] < 1 or s["levelsCompleted"] < s["levelsInBuildList"]:
        failures.append(f"{s['levelsCompleted']} of {s['levelsInBuildList']} levels completed")
    if s["longestStallSeconds"] > 60:
        failures.append(f"longest stall {s['longestStallSeconds']:.1f} s: {s['stalls'][:1]}")
    if run.returncode != 0:
        failures.append(f"exit code {run.returncode}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
