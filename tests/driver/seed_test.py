#!/usr/bin/env python3
"""Random numbers differ from run to run, and repeat with --seed N or the driver's `seed N`.

Each run boots the game to the base and shows a text pop-up, whose offset from the player is
random; the pop-up's position is what the runs are compared by."""
import subprocess
import sys

PLAY = ("save memory\nboot\nseconds 1.5\n"
        "call /PersistentRoot/Player PlayerController.SpawnRandTextPopup \"+1\"\n"
        "get /TextPopup Transform.position\nquit\n")


def popup(floe, args, before=""):
    out = subprocess.run([floe, "--headless", *args], input=before + PLAY, text=True,
                         capture_output=True, timeout=120).stdout.splitlines()
    if len(out) < 2 or not out[-2].startswith("["):
        sys.exit(f"floe {' '.join(args)}: unexpected answers {out}")
    return out[-2]


def main(floe):
    failures = []
    if popup(floe, []) == popup(floe, []):
        failures.append("two runs without a seed drew the same numbers")
    if popup(floe, ["--seed", "5"]) != popup(floe, ["--seed", "5"]):
        failures.append("--seed 5 did not repeat the run")
    if popup(floe, [], "seed 5\n") != popup(floe, [], "seed 5\n"):
        failures.append("the driver's seed 5 did not repeat the run")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
