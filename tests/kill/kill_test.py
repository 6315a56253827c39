#!/usr/bin/env python3
"""Progress survives SIGKILL: the real program is played to a moment, killed, started again on the
same store, and what it restores is checked against what had been earned before the kill.

usage: kill_test.py FLOE [MOMENT...]   (no moment names: run them all)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

PLAYER = "/PersistentRoot/Player"
TUTORIAL = "/PersistentRoot/Tutorial"
PANEL = "/PersistentRoot/HUD/InGamePanel"
SITE = "/ExchangeArea/Site"
SITE_KEY = "ExchangeAreaconstructionHaveItems"
BASE_PORT = [0, 0, 22.5]
SITE_SPOT = [-11, 0, 5]
COIN_SPOT = [-5.9, 0, -3.9]  # three one-time coins lie within reach
SHORE_HOUSE = "/Level/Parts/Part0/Islands/Island0/Things/ShoreHouse"
WOOD_PRICE = 5


class Failure(Exception):
    pass


class Game:
    """One run of `floe --headless` on a store file, spoken to line by line."""

    def __init__(self, floe, db, log_dir):
        self.log = open(os.path.join(log_dir, "stderr.txt"), "a")
        # Seeded, so that every run of the test plays the same game.
        self.proc = subprocess.Popen([floe, "--headless", "--seed", "1", "--save", db],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                     text=True, bufsize=1)
        self.transcript = []

    def cmd(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().rstrip("\n")
        self.transcript.append(f"> {line}\n{answer}")
        if answer == "" and self.proc.poll() is not None:
            raise Failure(f"the program ended (code {self.proc.returncode}) at: {line}")
        if answer.startswith("error"):
            raise Failure(f"{line}: {answer}")
        return answer

    def get(self, path, member):
        return json.loads(self.cmd(f"get {path} {member}"))

    def goto(self, xyz):
        self.cmd("goto {} {} {} {}".format(PLAYER, *xyz))

    def dump(self):
        return {e["key"]: (e["kind"], e["value"]) for e in json.loads(self.cmd("store dump"))}

    def boot(self):
        self.cmd("boot")
        self.cmd("seconds 1.5")
        if self.scene() != "S_Base":
            raise Failure(f"booted into {self.scene()}, not the base")

    def scene(self):
        return json.loads(self.cmd("scene"))["name"]

    def until(self, what, test, seconds, step_frames=1):
        """Advances the clock a few frames at a time until test() holds."""
        for _ in range(int(seconds * 60 / step_frames) + 1):
            if test():
                return
            self.cmd(f"frames {step_frames}")
        raise Failure(f"within {seconds} s: {what}")

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=60)
        if self.proc.returncode != -signal.SIGKILL:
            raise Failure(f"the program was not killed (code {self.proc.returncode})")

    def quit(self):
        self.cmd("quit")
        self.proc.stdin.close()
        self.proc.wait(timeout=60)


class Checks:
    def __init__(self):
        self.failures = []

    def eq(self, what, got, want):
        if got != want:
            self.failures.append(f"{what}: got {got!r}, expected {want!r}")


def restored_store_matches(c, before, after):
    """Every key written before the kill reads back with its kind and value."""
    for key, value in before.items():
        c.eq(f"store key {key}", after.get(key), value)


def player_is_playable(c, g):
    """The player stands in the base, active, and the joystick moves it."""
    c.eq("scene", g.scene(), "S_Base")
    c.eq("player active", g.get(PLAYER, "GameObject.activeSelf"), True)
    c.eq("player on ship", g.get(PLAYER, "PlayerController.onShip"), False)
    c.eq("joystick shown", g.get(PANEL + "/Joystick", "GameObject.activeSelf"), True)
    c.eq("screen faded", g.get("/PersistentRoot/HUD/Fade", "Image.color")[-2:], "00")
    start = g.get(PLAYER, "Transform.position")
    g.cmd("stick 1 0")
    g.cmd("seconds 0.5")
    g.cmd("stick 0 0")
    end = g.get(PLAYER, "Transform.position")
    if not end[0] > start[0] + 0.5:
        c.failures.append(f"the stick did not move the player: {start} -> {end}")


# ------------------------------------------------------------------------------------------------
# Moments. Each plays a fresh store to its moment and returns (earned, checks after the restart).

def money_pickup(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.boot()
    g.goto(COIN_SPOT)
    g.until("a one-time coin is picked up", lambda: g.get(PLAYER, "PlayerController.moneyCount") > 0, 2)
    earned = {"money": g.get(PLAYER, "PlayerController.moneyCount"), "store": g.dump(),
              "coins": [p for p in json.loads(g.cmd("find MoneyItem")) if p.startswith("/OneTimeMoney/")]}
    g.kill()

    c = Checks()
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("wallet", g.get(PLAYER, "PlayerController.moneyCount"), earned["money"])
    c.eq("wallet on the HUD", g.get(PANEL + "/MoneyCounter/Count", "Text.text"), str(earned["money"]))
    restored_store_matches(c, earned["store"], g.dump())
    taken = [k for k in earned["store"] if k.startswith("MoneyBoxPickStatus")]
    if not taken:
        c.failures.append("no one-time coin was marked as taken before the kill")
    c.eq("coins left lying", json.loads(g.cmd("find MoneyItem")), earned["coins"])
    # Step 0 is reported half a second after the pickup; killed before that, the coin marked as
    # taken reports it at the next start, so the first step is not left waiting.
    c.eq("tutorial step", g.get(TUTORIAL, "TutorialController.activeTutorialIndex"), 1)
    g.goto(COIN_SPOT)
    g.cmd("seconds 1")
    c.eq("no coin taken twice", g.get(PLAYER, "PlayerController.moneyCount"), earned["money"])
    g.quit()
    return c


def tutorial_step(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.boot()
    g.goto(COIN_SPOT)
    g.until("tutorial step 0 is done", lambda: g.get(TUTORIAL, "TutorialController.activeTutorialIndex") == 1, 3)
    earned = g.dump()
    g.kill()

    c = Checks()
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("tutorial step", g.get(TUTORIAL, "TutorialController.activeTutorialIndex"), 1)
    restored_store_matches(c, earned, g.dump())
    g.quit()
    return c


def mid_pay_in(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.cmd("store set moneyCount int 60")
    g.boot()
    price = g.get(SITE, "Construction.constructionPrice")
    g.goto(SITE_SPOT)
    g.until("the pay-in has begun", lambda: g.get(SITE, "Construction.constructionHaveItems") >= 4, 3)
    paid = g.get(SITE, "Construction.constructionHaveItems")
    money = g.get(PLAYER, "PlayerController.moneyCount")
    earned = g.dump()
    g.kill()

    c = Checks()
    if not 0 < paid < price:
        c.failures.append(f"killed at {paid} of {price}: not in the middle of the pay-in")
    c.eq("money kept or paid before the kill", money + paid, 60)
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("wallet", g.get(PLAYER, "PlayerController.moneyCount"), money)
    c.eq("paid into the site", g.get(SITE, "Construction.constructionHaveItems"), paid)
    c.eq("site still open", g.get(SITE, "GameObject.activeSelf"), True)
    c.eq("amount still needed", g.get(SITE + "/PriceBoard/Needs", "Text.text"), str(price - paid))
    restored_store_matches(c, earned, g.dump())
    # The rest of the pay-in finishes the building.
    g.goto(SITE_SPOT)
    g.until("the exchange building stands", lambda: g.get("/ExchangeArea/Exchange", "GameObject.activeSelf"), 8, 10)
    c.eq("wallet after finishing", g.get(PLAYER, "PlayerController.moneyCount"), 60 - price)
    g.quit()
    return c


def mid_exchange(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.cmd(f"store set {SITE_KEY} int 20")
    g.cmd("store set Wood_CountInCargo int 12")
    g.boot()
    trigger = g.get("/ExchangeArea/Exchange/Trigger", "Transform.position")
    g.goto(trigger)
    g.until("some boxes are sold",
            lambda: 0 < g.get(PLAYER, "PlayerController.materialsCountInCargo") <= 8, 8, 5)
    cargo = g.get(PLAYER, "PlayerController.materialsCountInCargo")
    money = g.get(PLAYER, "PlayerController.moneyCount")
    earned = g.dump()
    g.kill()

    c = Checks()
    c.eq("every sold box paid", money, (12 - cargo) * WOOD_PRICE)
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("cargo count", g.get(PLAYER, "PlayerController.materialsCountInCargo"), cargo)
    c.eq("boxes on the player", len(json.loads(g.cmd("find MaterialItem"))), cargo)
    c.eq("wallet", g.get(PLAYER, "PlayerController.moneyCount"), money)
    restored_store_matches(c, earned, g.dump())
    # Selling the rest still works.
    g.goto(trigger)
    g.until("the cargo is sold out", lambda: g.get(PLAYER, "PlayerController.materialsCountInCargo") == 0, 10, 10)
    c.eq("wallet after selling out", g.get(PLAYER, "PlayerController.moneyCount"), 12 * WOOD_PRICE)
    g.quit()
    return c


def on_ship(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.cmd(f"store set {SITE_KEY} int 20")
    g.cmd("store set moneyCount int 7")
    g.cmd("store set Wood_CountInCargo int 3")
    g.boot()
    g.goto(BASE_PORT)
    g.until("the player boards", lambda: g.get(PLAYER, "PlayerController.onShip"), 3, 5)
    g.cmd("seconds 1.5")  # sailing, the screen faded out
    c = Checks()
    c.eq("still sailing from the base", g.scene(), "S_Base")
    earned = g.dump()
    g.kill()

    # On the ship is not saved: the next start sets the player down in the base with everything
    # earned, and a new journey goes to the same level.
    g = Game(floe, db, tmp)
    g.boot()
    player_is_playable(c, g)
    c.eq("wallet", g.get(PLAYER, "PlayerController.moneyCount"), 7)
    c.eq("cargo count", g.get(PLAYER, "PlayerController.materialsCountInCargo"), 3)
    c.eq("level", g.get("/PersistentRoot/Game", "GameController.levelIndex"), 0)
    restored_store_matches(c, earned, g.dump())
    g.goto(BASE_PORT)
    g.until("the journey reaches the level", lambda: g.scene() == "Level_0", 10, 30)
    g.until("the player is ashore", lambda: not g.get(PLAYER, "PlayerController.onShip"), 8, 30)
    c.eq("player active in the level", g.get(PLAYER, "GameObject.activeSelf"), True)
    g.quit()
    return c


def boxes_into_cargo(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.cmd(f"store set {SITE_KEY} int 20")
    g.boot()
    g.goto(BASE_PORT)
    g.until("the ship reaches the level", lambda: g.scene() == "Level_0", 10, 30)
    g.until("the player is ashore", lambda: not g.get(PLAYER, "PlayerController.onShip"), 8, 30)
    # Finishing the shore house by its last slot stands for carving the island.
    g.cmd(f"call {SHORE_HOUSE} LevelBuilding.AddSnowBlockToConstruction 5")
    g.until("the rewards are out", lambda: len(json.loads(g.cmd("find MaterialItem"))) == 8, 3, 10)
    first = g.get(SHORE_HOUSE + "/Rewards/Wood0", "Transform.position")
    g.goto(first)
    g.until("boxes entered the cargo", lambda: g.get(PLAYER, "PlayerController.materialsCountInCargo") > 0, 1)
    cargo = g.get(PLAYER, "PlayerController.materialsCountInCargo")
    tutorial = g.get(TUTORIAL, "TutorialController.activeTutorialIndex")
    earned = g.dump()
    g.kill()

    c = Checks()
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("cargo count", g.get(PLAYER, "PlayerController.materialsCountInCargo"), cargo)
    c.eq("boxes on the player", len(json.loads(g.cmd("find MaterialItem"))), cargo)
    c.eq("wood on the HUD", g.get(PANEL + "/WoodCounter/Count", "Text.text"), str(cargo))
    c.eq("tutorial step", g.get(TUTORIAL, "TutorialController.activeTutorialIndex"), tutorial)
    restored_store_matches(c, earned, g.dump())
    player_is_playable(c, g)
    g.quit()
    return c


def level_completed(floe, db, tmp):
    g = Game(floe, db, tmp)
    g.cmd(f"store set {SITE_KEY} int 20")
    g.boot()
    g.goto(BASE_PORT)
    g.until("the ship reaches the level", lambda: g.scene() == "Level_0", 10, 30)
    g.cmd("frames 1")
    g.cmd("call /Level LevelController.CompleteLevel")
    earned = g.dump()
    g.kill()

    c = Checks()
    c.eq("saved level", earned.get("levelIndex"), ("int", 1))
    g = Game(floe, db, tmp)
    g.boot()
    c.eq("level", g.get("/PersistentRoot/Game", "GameController.levelIndex"), 1)
    c.eq("level label", g.get(PANEL + "/LevelBar/LevelBadge/LevelNumber", "Text.text"), "2")
    player_is_playable(c, g)
    g.quit()
    return c


MOMENTS = {f.__name__: f for f in
           (money_pickup, tutorial_step, mid_pay_in, mid_exchange, on_ship, boxes_into_cargo, level_completed)}


def main(argv):
    floe = argv[1]
    names = argv[2:] or list(MOMENTS)
    failed = 0
    for name in names:
        tmp = tempfile.mkdtemp(prefix=f"floe-kill-{name}-")
        try:
            c = MOMENTS[name](floe, os.path.join(tmp, "store.db"), tmp)
            problems = c.failures
        except Failure as e:
            problems = [str(e)]
        print(f"{'FAIL' if problems else 'ok  '} {name}")
        for p in problems:
            print(f"     {p}")
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
