#!/usr/bin/env python3
"""Screenshots of the leaderboard as a logged-in player with friends sees it: starts a
throwaway vialcaster-server, makes provider accounts (the player "Tess", three friends and one
stranger) with profile pictures and clear times, then runs the game in an offscreen window at
each size with the Ranks page open, typing the sign-in code on the provider's page as the
player would.

usage: tools/online_shots.py OUTDIR [--frames LIMIT] [--press PATH ...] [--game BIN] [--server BIN]
(--press: buttons the hub presses once the menu opens, one a frame, e.g.
Canvas/Hub/Pages/Ranks/Leaderboard/ButtonShare for the share dialog)
Look at every PNG it writes."""

import argparse
import http.client
import json
import os
import re
import sqlite3
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid
import zlib

PASSWORD = "correct horse battery"
PLAYER = "Tess"
# name, picture colours (background, face), fastest Grand Garden, Kindled Kitchen; None: no time
PEOPLE = [
    (PLAYER, ((70, 110, 200), (250, 214, 170)), 95.3, 121.5),
    ("Uma", ((200, 80, 110), (236, 190, 150)), 88, 140.2),
    ("Vic", ((60, 160, 110), (190, 140, 100)), 120.5, None),
    ("Wes", ((220, 160, 40), (120, 85, 60)), 101.25, 118),
    ("Zed", ((120, 120, 130), (230, 200, 170)), 70.4, 99.9),  # nobody's friend
]
FRIENDS = ["Uma", "Vic", "Wes"]


def png(size, background, face):
    """A simple portrait: a head with eyes on a plain ground, RGB."""
    rows = []
    c = size / 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            px = background
            dx, dy = x - c, y - c * 0.95
            if dx * dx + (dy * 0.9) ** 2 < (size * 0.3) ** 2:
                px = face
            if (y - size * 0.88) ** 2 + dx * dx * 0.35 < (size * 0.3) ** 2 and y > size * 0.7:
                px = tuple(max(0, v - 60) for v in background)
            for ex in (c - size * 0.11, c + size * 0.11):
                if (x - ex) ** 2 + (y - size * 0.44) ** 2 < (size * 0.04) ** 2:
                    px = (30, 30, 40)
            row += bytes(px)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


class Service:
    def __init__(self, binary, data):
        self.data = data
        for name, *_ in PEOPLE:
            subprocess.run([binary, "--data-dir", data, "admin", "add-user", name],
                           input=PASSWORD + "\n", text=True, check=True, capture_output=True)
        for f in FRIENDS:
            subprocess.run([binary, "--data-dir", data, "admin", "befriend", PLAYER, f], check=True,
                           capture_output=True)
        self.out = open(os.path.join(data, "out.txt"), "w+")
        self.proc = subprocess.Popen([binary, "--data-dir", data, "--port", "0", "--host",
                                      "127.0.0.1", "--threads", "8"], stdout=self.out,
                                     stderr=subprocess.STDOUT)
        for _ in range(300):
            time.sleep(0.05)
            self.out.seek(0)
            text = self.out.read()
            port = re.search(r"listening on https://[^:]+:(\d+)/", text)
            cert = re.search(r"certificate (\S+)", text)
            if port and cert:
                self.port, self.cert = int(port.group(1)), cert.group(1)
                break
        else:
            raise SystemExit("vialcaster-server did not start:\n" + text)
        self.host = f"127.0.0.1:{self.port}"
        self.tls = ssl.create_default_context(cafile=self.cert)
        self.tls.check_hostname = False

    def request(self, method, path, fields=None, bearer=None, body=None, ctype=None):
        conn = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls, timeout=10)
        headers = {}
        if fields is not None:
            body = urllib.parse.urlencode(fields)
            ctype = "application/x-www-form-urlencoded"
        if ctype:
            headers["Content-Type"] = ctype
        if bearer:
            headers["Authorization"] = "Bearer " + bearer
        conn.request(method, path, body=body, headers=headers)
        res = conn.getresponse()
        text = res.read()
        if res.status != 200:
            raise SystemExit(f"{method} {path}: {res.status} {text[:300]!r}")
        return text

    def page(self, fields, picture=None):
        if picture is None:
            return self.request("POST", "/vialcaster/social/device", fields)
        mark = uuid.uuid4().hex
        parts = [f'--{mark}\r\nContent-Disposition: form-data; name="{k}"\r\n\r\n{v}\r\n'.encode()
                 for k, v in fields.items()]
        parts.append(f'--{mark}\r\nContent-Disposition: form-data; name="picture"; '
                     f'filename="me.png"\r\nContent-Type: image/png\r\n\r\n'.encode() + picture +
                     b"\r\n")
        parts.append(f"--{mark}--\r\n".encode())
        return self.request("POST", "/vialcaster/social/device", body=b"".join(parts),
                            ctype="multipart/form-data; boundary=" + mark)

    def sign_in(self, name):
        code = json.loads(self.request("POST", "/vialcaster/social/device/code",
                                       {"client_id": "vialcaster-local"}))
        self.page({"user_code": code["user_code"], "name": name, "password": PASSWORD,
                   "action": "signin"})
        time.sleep(code["interval"])
        token = json.loads(self.request("POST", "/vialcaster/social/device/token",
                                        {"client_id": "vialcaster-local",
                                         "device_code": code["device_code"]}))["access_token"]
        me = json.loads(self.request("GET", "/vialcaster/social/me", bearer=token))
        login = json.loads(self.request("POST", "/vialcaster/mobile_api/loginorcreateuserviafacebook.php",
                                        {"facebook_user_id": me["id"], "username": me["name"],
                                         "device": "seed", "app_version": "1", "save_data": "",
                                         "access_token": token, "device_id": ""}))
        return login["user_id"], login["session_token"]

    def approve_pending(self, stop):
        """Types each new code the game shows on the provider's page, as the player."""
        seen = set()
        while not stop.is_set():
            try:
                db = sqlite3.connect(os.path.join(self.data, "service.sqlite"), timeout=5)
                codes = [r[0] for r in db.execute("SELECT user_code FROM device_codes WHERE state = 0")]
                db.close()
            except sqlite3.Error:
                codes = []
            for code in codes:
                if code in seen:
                    continue
                seen.add(code)
                try:
                    self.page({"user_code": code, "name": PLAYER, "password": PASSWORD,
                               "action": "signin"})
                except SystemExit as e:  # the game then waits on its sign-in; say why
                    print(f"could not approve {code}: {e}", file=sys.stderr)
            time.sleep(0.2)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "build", "default")
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    # A limit: the picture is taken once a row's picture is in (the "ranks" moment).
    ap.add_argument("--frames", type=int, default=3000000)
    ap.add_argument("--game", default=os.path.join(build, "vialcaster"))
    ap.add_argument("--server", default=os.path.join(build, "server", "vialcaster-server"))
    ap.add_argument("--sizes", default="540x960,390x844,1280x720")
    ap.add_argument("--press", nargs="*", default=[])
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vialcaster-shots-")
    svc = Service(args.server, os.path.join(work, "service"))
    try:
        for name, colours, garden, kitchen in PEOPLE:
            svc.page({"name": name, "password": PASSWORD, "action": "picture"}, png(96, *colours))
            user_id, session = svc.sign_in(name)
            for world, t in (("Grand_Garden", garden), ("Kindled_Kitchen", kitchen)):
                if t is not None:
                    svc.request("POST", "/vialcaster/mobile_api/submitscoretoleaderboard.php",
                                {"user_id": user_id, "world_name": world,
                                 "fastest_world_cleartime_seconds": t}, bearer=session)
        config = os.path.join(work, "config.json")
        with open(config, "w") as f:
            json.dump({"web": {"host": svc.host, "ca_file": svc.cert},
                       "social": {"displayName": "Vialcaster ID", "appId": "vialcaster-local"},
                       "headless": {"loginOffer": "OK"},
                       "hub": {"openPage": "ranks", "press": args.press},
                       "screenshot": {"moments": ["ranks"]}}, f)
        stop = threading.Event()
        approver = threading.Thread(target=svc.approve_pending, args=(stop,), daemon=True)
        approver.start()
        # One device for every size: a second device would be asked which record to keep.
        data = tempfile.mkdtemp(dir=work)
        subprocess.run([args.game, "store", "set", "istutorialcleared", "true", "--type", "string",
                        "--data-dir", data], check=True)
        for size in args.sizes.split(","):
            shot = os.path.join(args.out, f"{'pressed' if args.press else 'page'}-{size}.png")
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
            with open(shot[:-4] + ".err", "w") as err:
                r = subprocess.run([args.game, "--window-size", size, "--screenshot", shot,
                                    "--frames", str(args.frames), "--verbose", "--data-dir", data, "--config",
                                    config], env=env, stdout=subprocess.DEVNULL, stderr=err)
            shot = shot[:-4] + "-ranks.png"
            print(shot if r.returncode == 0 else f"failed at {size}: see {err.name}")
        stop.set()
    finally:
        svc.stop()


if __name__ == "__main__":
    sys.exit(main())
