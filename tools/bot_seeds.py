#!/usr/bin/env python3
"""Plays whole runs with the built-in bot on fresh saves, one process a seed, in parallel, and
prints the average rooms reached and the longest run in game seconds.

    tools/bot_seeds.py [--bin build/default/vialcaster] [--seeds 1-10] [--runs 3] [-j 8]
"""
import argparse
import concurrent.futures as cf
import json
import os
import subprocess
import sys
import tempfile


def play(binary, seed, runs, timeout):
    with tempfile.TemporaryDirectory(prefix="vc-seed%d-" % seed) as data:
        try:
            p = subprocess.run([binary, "--headless", "--autoplay", "--seed", str(seed), "--runs", str(runs),
                                "--data-dir", data], capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return seed, None, "hang (over %d s of wall time)" % timeout
        lines = []
        for line in p.stdout.splitlines():
            line = line.strip()
            if line.startswith("{") and '"run"' in line:
                try:
                    lines.append(json.loads(line))
                except ValueError:
                    pass
        if p.returncode != 0:
            return seed, lines, "exit code %d: %s" % (p.returncode, p.stderr.strip()[-300:])
        if len(lines) < runs:
            return seed, lines, "only %d of %d runs finished" % (len(lines), runs)
        return seed, lines, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "default", "vialcaster"))
    ap.add_argument("--seeds", default="1-10")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("-j", type=int, default=8)
    ap.add_argument("--timeout", type=int, default=900)
    a = ap.parse_args()
    lo, _, hi = a.seeds.partition("-")
    seeds = list(range(int(lo), int(hi or lo) + 1))
    failed = False
    first_rooms, all_seconds, all_rooms = [], [], []
    victories = {}
    with cf.ThreadPoolExecutor(max_workers=a.j) as pool:
        for seed, lines, problem in pool.map(lambda s: play(a.bin, s, a.runs, a.timeout), seeds):
            lines = lines or []
            # result/rooms/game seconds, with the world when it is not the first
            summary = " ".join("%s%s/%d/%.0fs" % ("w%d:" % l["world"] if l.get("world") else "", l["result"][0],
                                                   l["rooms"], l["gameSeconds"]) for l in lines)
            print("seed %2d: %s%s" % (seed, summary, ("  FAILED: " + problem) if problem else ""))
            failed |= problem is not None
            if lines and lines[0].get("world", 0) == 0:
                first_rooms.append(lines[0]["rooms"])
            all_seconds += [l["gameSeconds"] for l in lines]
            all_rooms += [l["rooms"] for l in lines if l.get("world", 0) == 0]
            for l in lines:
                if l["result"] == "victory":
                    victories[l.get("world", 0)] = victories.get(l.get("world", 0), 0) + 1
    avg = sum(first_rooms) / len(first_rooms) if first_rooms else 0
    print("average rooms of the first run (first world): %.2f over %d seeds" % (avg, len(first_rooms)))
    if all_rooms:
        print("average rooms of every first-world run: %.2f over %d runs" % (sum(all_rooms) / len(all_rooms),
                                                                           len(all_rooms)))
    print("victories by world: %s" % (", ".join("world %d: %d" % kv for kv in sorted(victories.items())) or "none"))
    print("longest run: %.1f game seconds" % (max(all_seconds) if all_seconds else 0))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
