#!/usr/bin/env python3
"""Kills headless bot play with SIGKILL at random moments and checks the store after each kill.

Each chain plays on its own data directory: start `vialcaster --headless --autoplay`, wait a
random time, SIGKILL it, then check that the store
  - opens with SQLite and passes PRAGMA integrity_check,
  - is read by the game itself (`vialcaster store dump` exits 0),
  - holds a player record and a saved run that are whole JSON objects when present,
and that progress never went backwards since the previous kill:
  - the account (level, experience) pair, compared level first,
  - the number of cleared worlds,
  - gold plus the gold spent on equipment levels (each owned piece's level costs, from the
    experience table), so spending on upgrades is not counted as a loss (the bot neither
    salvages pieces nor buys with gold; such spending would have to be counted here too),
  - a tutorial once marked cleared stays cleared.

Usage: tools/crashtest.py --binary build/default/vialcaster [--trials 50] [--chains 1]
Exit code 0 when every trial passed; each failure is one line on stderr.
"""

import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
EXPERIENCE_TABLE = os.path.join(HERE, "..", "assets", "tables", "experience.json")


def level_costs():
    """Gold for each level step, per rarity (the table's goldRequiredToNextLevel rows)."""
    with open(EXPERIENCE_TABLE) as f:
        table = json.load(f)
    costs = {}
    for row in table.get("equipmentExperiences", []):
        rarity = row.get("rarity")
        costs[rarity] = row.get("goldRequiredToNextLevel", [])
        if isinstance(rarity, str):
            names = ["Common", "Uncommon", "Rare", "Epic", "Legendary"]
            if rarity in names:
                costs[names.index(rarity)] = costs[rarity]
    return costs


def read_store(path):
    """The prefs rows as a dict, after SQLite's integrity check; raises on damage."""
    db = sqlite3.connect(path, timeout=5)
    try:
        check = db.execute("PRAGMA integrity_check").fetchone()[0]
        if check != "ok":
            raise RuntimeError("integrity_check: " + str(check))
        return {k: v for k, v in db.execute("SELECT key, value FROM prefs")}
    finally:
        db.close()


def progress(rows, costs):
    """The measures that may only grow, or None before the first record was written."""
    text = rows.get("playersavedata")
    if text is None:
        return None
    record = json.loads(text)
    if not isinstance(record, dict):
        raise RuntimeError("the player record is not a JSON object")
    spent = 0
    for piece in record.get("equipmentList", []):
        steps = costs.get(piece.get("rarity", 0), [])
        spent += sum(steps[: max(0, int(piece.get("current_level", 0)))])
    return {
        "account": (int(record.get("accountLevel", 0)), int(record.get("accountEXP", 0))),
        "clearedWorlds": int(record.get("clearedWorldCount", 0)),
        "goldAndSpent": int(record.get("goldCoins", 0)) + spent,
        "tutorial": str(rows.get("istutorialcleared", "false")).lower() == "true",
    }


def run_chain(chain, args, costs):
    failures = []
    rng = random.Random(args.seed * 1000 + chain)
    with tempfile.TemporaryDirectory(prefix="vialcaster-crash-") as data:
        store = os.path.join(data, "store.sqlite")
        before = None
        for trial in range(args.trials):
            label = f"chain {chain} trial {trial + 1}"
            with tempfile.TemporaryFile() as log:
                game = subprocess.Popen(
                    [args.binary, "--headless", "--autoplay", "--seed",
                     str(rng.randrange(1, 10**6)), "--data-dir", data],
                    stdout=subprocess.DEVNULL, stderr=log)
                time.sleep(rng.uniform(args.min_seconds, args.max_seconds))
                ended = game.poll()
                game.send_signal(signal.SIGKILL)
                game.wait()
                if ended is not None and ended != 0:
                    log.seek(0)
                    last = (log.read().decode(errors="replace").strip().splitlines() or [""])[-1]
                    failures.append(f"{label}: the game exited with {ended} before the kill: {last}")
                    continue
            if not os.path.exists(store):
                continue  # killed before the store was made
            try:
                rows = read_store(store)
                dump = subprocess.run([args.binary, "store", "dump", "--data-dir", data],
                                      capture_output=True, text=True)
                if dump.returncode != 0:
                    raise RuntimeError("store dump: " + dump.stderr.strip())
                if rows.get("saverundata") is not None and not isinstance(
                        json.loads(rows["saverundata"]), dict):
                    raise RuntimeError("the saved run is not a JSON object")
                now = progress(rows, costs)
            except (RuntimeError, sqlite3.Error, ValueError) as e:
                failures.append(f"{label}: {e}")
                continue
            if before is not None and now is None:
                failures.append(f"{label}: the player record is gone")
                continue
            if before is not None:
                for key in ("account", "clearedWorlds", "goldAndSpent", "tutorial"):
                    if now[key] < before[key]:
                        failures.append(f"{label}: {key} went back from {before[key]} to {now[key]}")
            if now is not None:
                before = now
        return failures, before


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--binary", required=True)
    p.add_argument("--trials", type=int, default=50, help="kills in all (default 50)")
    p.add_argument("--chains", type=int, default=1,
                   help="independent data directories played side by side")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--min-seconds", type=float, default=0.05)
    p.add_argument("--max-seconds", type=float, default=6.0)
    args = p.parse_args()
    costs = level_costs()
    chains = max(1, min(args.chains, args.trials))
    per = [args.trials // chains + (1 if c < args.trials % chains else 0) for c in range(chains)]
    started = time.time()

    def one(c):
        a = argparse.Namespace(**vars(args))
        a.trials = per[c]
        return run_chain(c, a, costs)

    with ThreadPoolExecutor(max_workers=chains) as pool:
        results = list(pool.map(one, range(chains)))
    failures = [f for r in results for f in r[0]]
    for f in failures:
        print("crashtest: " + f, file=sys.stderr)
    finals = [r[1] for r in results if r[1]]
    summary = ", ".join(
        f"account {f['account']}, cleared {f['clearedWorlds']}, gold+spent {f['goldAndSpent']}"
        for f in finals)
    print(f"crashtest: {args.trials} kills in {chains} chain(s), {len(failures)} failure(s), "
          f"{time.time() - started:.0f} s; last progress: {summary or 'none'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
