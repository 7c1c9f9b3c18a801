#!/usr/bin/env python3
"""Plays the tutorial the way a new player does, with real X input: starts a virtual X server
(Xvfb), opens the game on a fresh data directory in a 540 x 960 window, answers the login
offer with Escape, clicks and keys through the dialogue boxes, walks with the keys, and saves
screenshots along the way. Needs the Debian packages xvfb, xdotool and x11-apps (xwd).

    tools/tutorial_by_hand.py [--bin build/default/vialcaster] [--out shots/by-hand]

Prints what it does and where each screenshot went; the game's log goes to OUT/game.log.
"""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

W, H = 540, 960


def xwd_to_png(xwd, path):
    """Writes an xwd dump (32-bit ZPixmap, as Xvfb at depth 24 gives) as an RGB PNG."""
    (header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order,
     _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb,
     _map_entries, ncolors) = struct.unpack(">20I", xwd[:80])
    if bits_per_pixel != 32:
        raise SystemExit("xwd: %d bits per pixel is not handled" % bits_per_pixel)
    data = xwd[header_size + ncolors * 12:]
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = data[y * bytes_per_line: y * bytes_per_line + width * 4]
        for (p,) in struct.iter_unpack(order + "I", line):
            rows += bytes(((p >> rs) & 255, (p >> gs) & 255, (p >> bs) & 255))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Session:
    def __init__(self, binary, out):
        self.out = out
        os.makedirs(out, exist_ok=True)
        r, w = os.pipe()
        self.x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "700x1100x24",
                                   "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        self.env = dict(os.environ, DISPLAY=":" + os.read(r, 16).decode().strip())
        self.env.pop("SDL_VIDEODRIVER", None)
        os.close(r)
        self.data = tempfile.mkdtemp(prefix="vc-by-hand-")
        self.log = open(os.path.join(out, "game.log"), "w")
        self.game = subprocess.Popen([binary, "--data-dir", self.data, "--window-size",
                                      "%dx%d" % (W, H)], env=self.env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.window = None
        for _ in range(120):  # the window shows once the game has loaded its assets
            found = subprocess.run(["xdotool", "search", "--name", "Vialcaster"], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.window = found[0]
                break
            time.sleep(0.5)
        if not self.window:
            raise SystemExit("the game's window never showed; see %s" % self.log.name)
        geometry = self.xdo("getwindowgeometry", "--shell", self.window)
        pos = dict(line.split("=") for line in geometry.split())
        self.left, self.top = int(pos["X"]), int(pos["Y"])
        # No window manager: the keyboard goes where the pointer is.
        self.xdo("mousemove", str(self.left + W // 2), str(self.top + H // 2))
        self.shots = 0

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              check=True).stdout

    def wait(self, seconds):
        time.sleep(seconds)

    def click(self, x, y, what):
        """A left click at window pixels from the top-left corner."""
        print("click %s at %d,%d" % (what, x, y))
        self.xdo("mousemove", str(self.left + x), str(self.top + y))
        self.xdo("mousedown", "1")
        time.sleep(0.08)
        self.xdo("mouseup", "1")

    def key(self, name):
        print("key %s" % name)
        self.xdo("key", "--delay", "80", name)

    def hold(self, name, seconds):
        print("hold %s for %.1f s" % (name, seconds))
        self.xdo("keydown", name)
        time.sleep(seconds)
        self.xdo("keyup", name)

    def drag(self, start, end, seconds, what):
        print("drag %s from %s to %s for %.1f s" % (what, start, end, seconds))
        self.xdo("mousemove", str(self.left + start[0]), str(self.top + start[1]))
        self.xdo("mousedown", "1")
        self.xdo("mousemove", str(self.left + end[0]), str(self.top + end[1]))
        time.sleep(seconds)
        self.xdo("mouseup", "1")

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env,
                             capture_output=True, check=True).stdout
        xwd_to_png(xwd, path)
        print("screenshot %s" % path)

    def close(self):
        """Closes the game from outside: the X server drops its connection (xdotool
        windowkill), as when a session ends under it."""
        print("kill the window's X connection")
        subprocess.run(["xdotool", "windowkill", self.window], env=self.env,
                       capture_output=True)
        try:
            code = self.game.wait(10)
        except subprocess.TimeoutExpired:
            self.game.kill()
            code = "hung"
        self.x.terminate()
        self.x.wait()
        return code


# Where the dialogue box's Next button is drawn in a 540 x 960 window: the box hangs 260 units
# below the top of the 1080 x 1920 canvas, 1000 x 400, and the button sits in its lower right.
NEXT = (425, 290)
# The middle card of the level-up choice.
SKILL = (270, 485)


def main():
    ap = argparse.ArgumentParser()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    ap.add_argument("--bin", default=os.path.join(root, "build", "default", "vialcaster"))
    ap.add_argument("--out", default=os.path.join(root, "shots", "by-hand"))
    a = ap.parse_args()
    s = Session(a.bin, a.out)
    try:
        s.wait(3)
        s.shot("login-offer")
        s.key("Escape")  # the offer's No
        # How a player gets from where the talk ends to the door, room by room: keys held
        # (or nothing: standing still lets the spells fly) and for how long.
        routes = [
            [(None, 1.0), ("Up", 4.5)],
            [(None, 6.0), ("Up", 4.5)],
            # The seed spitter hides behind the hedge: step out of its cover, cast, go round.
            [("Left", 0.7), (None, 7.0), ("Up", 2.5), ("Right", 0.7), ("Up", 4.0)],
        ]
        for room, route in enumerate(routes):
            s.wait(2.2)
            s.shot("room%d-first-line" % (room + 1))
            # Lines come one by one as the box's animation asks for them; answer each: a click
            # on Next, Enter, or Space.
            answers = 0
            deadline = time.time() + 12
            while time.time() < deadline:
                if answers % 3 == 0:
                    s.click(NEXT[0], NEXT[1], "Next")
                elif answers % 3 == 1:
                    s.key("Return")
                else:
                    s.key("space")
                answers += 1
                s.wait(0.5)
                if answers == 1 and room == 0:
                    s.shot("room1-line-complete")
            s.shot("room%d-talk-done" % (room + 1))
            for i, (key, seconds) in enumerate(route):
                if key:
                    s.hold(key, seconds)
                else:
                    s.wait(seconds)
                    s.shot("room%d-stand-%d" % (room + 1, i))
            s.wait(1.5)
            s.shot("room%d-left" % (room + 1))
        s.wait(2)
        s.shot("first-run")
        # The first run opens with a skill choice: the middle of the three cards.
        s.click(SKILL[0], SKILL[1], "the middle skill")
        s.wait(1.5)
        s.shot("skill-picked")
        s.key("Escape")  # the pause screen
        s.wait(0.8)
        s.shot("pause")
        s.key("Escape")  # and back to the room
        s.wait(0.8)
        s.shot("resumed")
    finally:
        code = s.close()
        print("exit code after the close: %s" % code)
        print("log: %s" % os.path.join(a.out, "game.log"))
    saved = subprocess.run([a.bin, "store", "get", "saverundata", "--data-dir", s.data],
                           capture_output=True, text=True).stdout
    try:
        skills = [k.get("skillName") for k in json.loads(saved).get("skillList", [])]
    except ValueError:
        skills = []
    print("skills in the saved run: %s" % (", ".join(skills) or "none"))
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
