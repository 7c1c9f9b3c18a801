#!/usr/bin/env python3
"""Draws the picture icons of assets/icons/ as small stacks of shapes (circles, rings, rounded
and square boxes, diamonds and triangles in a unit square, y up, each may be turned), each kind
from one rule with its own colours, so every reward, skill, element, friend and world shows a
picture rather than a letter. Run again after changing a rule; icons not named here are left
as they are."""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets", "icons")


def part(shape, color, x, y, w, h):
    return {"shape": shape, "color": color, "rect": [round(x, 3), round(y, 3), round(w, 3), round(h, 3)]}


def at(shape, color, cx, cy, w, h, angle=0, thickness=None):
    """A shape by its centre; `angle` turns it anticlockwise (a triangle points up at 0)."""
    p = part(shape, color, cx - w / 2, cy - h / 2, w, h)
    if angle:
        p["angle"] = round(angle, 1)
    if thickness is not None:
        p["thickness"] = thickness
    return p


def stroke(color, x0, y0, x1, y1, width):
    """A bar from one point to another, as a pen would draw it."""
    length = math.hypot(x1 - x0, y1 - y0)
    return at("Rounded", color, (x0 + x1) / 2, (y0 + y1) / 2, length + width, width,
              math.degrees(math.atan2(y1 - y0, x1 - x0)))


def arrow(color, x0, y0, x1, y1, width=0.1, head=0.26):
    """A shaft ending in a head at (x1, y1)."""
    a = math.atan2(y1 - y0, x1 - x0)
    bx, by = x1 - math.cos(a) * head * 0.8, y1 - math.sin(a) * head * 0.8
    hx, hy = x1 - math.cos(a) * head * 0.5, y1 - math.sin(a) * head * 0.5
    return [stroke(color, x0, y0, bx, by, width), at("Triangle", color, hx, hy, head, head, math.degrees(a) - 90)]


def heart(color, cx, cy, s):
    r = s * 0.3
    return [at("Circle", color, cx - r * 0.78, cy + s * 0.12, 2 * r, 2 * r),
            at("Circle", color, cx + r * 0.78, cy + s * 0.12, 2 * r, 2 * r),
            at("Square", color, cx, cy - s * 0.08, s * 0.55, s * 0.55, 45)]


def star(color, cx, cy, s, points=5, inner=0.3, spin=0):
    out = [at("Circle", color, cx, cy, s * inner * 1.6, s * inner * 1.6)]
    for k in range(points):
        a = math.radians(90 + spin + 360 * k / points)
        r = s * 0.27
        out.append(at("Triangle", color, cx + math.cos(a) * r, cy + math.sin(a) * r, s * 0.26, s * 0.5,
                      math.degrees(a) - 90))
    return out


def flame(outer, inner, cx, cy, s):
    return [at("Circle", outer, cx, cy - s * 0.12, s * 0.62, s * 0.62),
            at("Triangle", outer, cx, cy + s * 0.22, s * 0.56, s * 0.62),
            at("Circle", inner, cx, cy - s * 0.18, s * 0.34, s * 0.34),
            at("Triangle", inner, cx, cy + 0.02, s * 0.3, s * 0.36)]


def bolt(color, cx, cy, s):
    """A zig-zag flash: down to the left, a step across, down to a point."""
    def p(x, y):
        return cx + x * s, cy + y * s
    return [stroke(color, *p(0.16, 0.42), *p(-0.1, 0.02), s * 0.2), stroke(color, *p(-0.12, 0.02), *p(0.14, 0.02), s * 0.16),
            stroke(color, *p(0.12, 0.02), *p(-0.06, -0.26), s * 0.14),
            at("Triangle", color, *p(-0.1, -0.34), s * 0.18, s * 0.22, 150)]


def sword(blade, hilt, cx, cy, s, angle):
    """A sword pointing along `angle` (degrees from +x) through (cx, cy)."""
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    tip = (cx + ux * s * 0.45, cy + uy * s * 0.45)
    guard = (cx - ux * s * 0.2, cy - uy * s * 0.2)
    pommel = (cx - ux * s * 0.42, cy - uy * s * 0.42)
    return [stroke(blade, guard[0], guard[1], tip[0] - ux * s * 0.06, tip[1] - uy * s * 0.06, s * 0.13),
            at("Triangle", blade, tip[0] - ux * s * 0.03, tip[1] - uy * s * 0.03, s * 0.13, s * 0.12, angle - 90),
            at("Rounded", hilt, guard[0], guard[1], s * 0.36, s * 0.08, angle + 90),
            stroke(hilt, guard[0], guard[1], pommel[0], pommel[1], s * 0.08),
            at("Circle", hilt, pommel[0], pommel[1], s * 0.11, s * 0.11)]


def face(skin, cx, cy, s, eye="#1d2333", mouth="smile"):
    out = [at("Circle", skin, cx, cy, s, s),
           at("Circle", eye, cx - s * 0.18, cy + s * 0.06, s * 0.12, s * 0.15),
           at("Circle", eye, cx + s * 0.18, cy + s * 0.06, s * 0.12, s * 0.15)]
    if mouth == "smile":
        out += [at("Circle", eye, cx + dx * s, cy - s * 0.2 + abs(dx) * s * 0.45, s * 0.07, s * 0.07)
                for dx in (-0.16, -0.08, 0, 0.08, 0.16)]
    elif mouth == "open":
        out += [at("Circle", eye, cx, cy - s * 0.2, s * 0.2, s * 0.16), at("Circle", "#e85a6a", cx, cy - s * 0.24, s * 0.12, s * 0.07)]
    elif mouth == "worried":
        out += [at("Rounded", eye, cx, cy - s * 0.22, s * 0.22, s * 0.06, 8),
                stroke(eye, cx - s * 0.26, cy + s * 0.2, cx - s * 0.1, cy + s * 0.25, s * 0.05),
                stroke(eye, cx + s * 0.26, cy + s * 0.2, cx + s * 0.1, cy + s * 0.25, s * 0.05)]
    elif mouth == "angry":
        out += [at("Rounded", eye, cx, cy - s * 0.2, s * 0.26, s * 0.07),
                stroke(eye, cx - s * 0.28, cy + s * 0.26, cx - s * 0.08, cy + s * 0.16, s * 0.07),
                stroke(eye, cx + s * 0.28, cy + s * 0.26, cx + s * 0.08, cy + s * 0.16, s * 0.07)]
    return out


def write(name, shape, color, parts):
    with open(os.path.join(ROOT, name + ".json"), "w") as f:
        json.dump({"shape": shape, "color": color, "parts": parts}, f)
        f.write("\n")


def staff(wood, tip, glow):
    # A staff leaning right: a shaft of stacked small boxes, a knob and a glow round it.
    shaft = [part("Rounded", wood, 0.22 + i * 0.07, 0.1 + i * 0.085, 0.12, 0.16) for i in range(7)]
    return shaft + [part("Circle", glow, 0.56, 0.56, 0.36, 0.36), part("Circle", tip, 0.62, 0.62, 0.24, 0.24)]


def hat(felt, band, brim):
    return [part("Rounded", brim, 0.1, 0.18, 0.8, 0.14), part("Diamond", felt, 0.22, 0.24, 0.56, 0.66),
            part("Rounded", felt, 0.28, 0.24, 0.44, 0.2), part("Rounded", band, 0.27, 0.28, 0.46, 0.08)]


def ring(metal, stone):
    return [part("Circle", metal, 0.18, 0.12, 0.64, 0.64), part("Circle", "#1d2333", 0.3, 0.24, 0.4, 0.4),
            part("Diamond", stone, 0.36, 0.6, 0.28, 0.3), part("Circle", "#ffffffb0", 0.44, 0.72, 0.08, 0.08)]


def world(sky, ground, features):
    return [part("Square", sky, 0, 0.45, 1, 0.55), part("Square", ground, 0, 0, 1, 0.48)] + features


def main():
    staffs = {"woodenstaff": ("#8a5a2b", "#9ad8ff", "#9ad8ff60"), "vinerod": ("#4e7a2e", "#b8f070", "#b8f07060"),
              "thornwand": ("#3a4a2a", "#e85a8a", "#e85a8a60"), "emberwhisk": ("#5a3020", "#ff8a30", "#ff8a3070"),
              "ladle": ("#9aa0a8", "#d8dde6", "#ffffff40")}
    for name, (wood, tip, glow) in staffs.items():
        write("weapon_" + name, "Rounded", "#2b3550", staff(wood, tip, glow))
    write("core_weapon", "Rounded", "#3a3040", staff("#c8a050", "#fff0a0", "#fff0a060"))
    hats = {"oldhat": ("#6b4a8c", "#e0b040", "#5a3d78"), "acornhelm": ("#8a5a2b", "#5a3a1a", "#6a4a2a"),
            "petalcap": ("#e7739a", "#ffe04a", "#c85a80"), "chefhat": ("#f4f4f0", "#d8d8d0", "#e0e0d8"),
            "potlid": ("#7a8088", "#c8ccd4", "#5f6670")}
    for name, (felt, band, brim) in hats.items():
        write("hat_" + name, "Rounded", "#2b3550", hat(felt, band, brim))
    write("core_hat", "Rounded", "#3a3040", hat("#c8a050", "#fff0a0", "#a08040"))
    rings = {"cinderloop": ("#c87a3a", "#ff5a2a"), "dewdrop": ("#c8ccd4", "#7ad0ff"),
             "fire": ("#e0b040", "#ff4a2a"), "saltgrain": ("#d8d8d0", "#f4f4f0"), "thornband": ("#5a7a3a", "#e85a8a")}
    for name, (metal, stone) in rings.items():
        write("ring_" + name, "Circle", "#2b3550", ring(metal, stone))
    write("core_ring", "Rounded", "#3a3040", ring("#e0b040", "#fff0a0"))
    write("goldcoin", "Circle", "#ffc93c", [part("Circle", "#e0a020", 0.14, 0.14, 0.72, 0.72),
                                            part("Circle", "#ffd860", 0.22, 0.22, 0.56, 0.56),
                                            part("Rounded", "#e0a020", 0.44, 0.3, 0.12, 0.4),
                                            part("Circle", "#fff6d0", 0.3, 0.6, 0.12, 0.12)])
    write("gem", "Diamond", "#5ad0ff", [part("Diamond", "#a8ecff", 0.2, 0.35, 0.6, 0.55),
                                        part("Diamond", "#ffffff", 0.38, 0.6, 0.16, 0.2)])
    # Worlds: the garden's lawn, hedges and a flower; the kitchen's tiles, a pot on a counter.
    # The hub shows the progress on a plate over the bottom middle: the flowers keep clear of it.
    garden = [part("Circle", "#3f7a3a", -0.1, 0.32, 0.45, 0.35), part("Circle", "#3f7a3a", 0.6, 0.3, 0.5, 0.4),
              part("Rounded", "#c8a86a", 0.42, 0, 0.16, 0.48), part("Circle", "#ffe04a", 0.06, 0.2, 0.12, 0.12),
              part("Circle", "#e7739a", 0.8, 0.24, 0.12, 0.12), part("Circle", "#fff6d0", 0.7, 0.72, 0.16, 0.16)]
    write("world_gg_back", "Square", "#6f9a4e", world("#9ad0f0", "#6f9a4e", garden))
    write("world_gg_front", "None", "#00000000", garden[:2] + garden[3:5])
    tiles = [part("Square", "#d8c7a4", 0.125 * i, 0.12 * (i % 2), 0.125, 0.12) for i in range(8)] + \
            [part("Square", "#d8c7a4", 0.125 * i, 0.24 + 0.12 * (i % 2), 0.125, 0.12) for i in range(8)]
    kitchen = tiles + [part("Square", "#e6e0d4", 0, 0.45, 1, 0.08), part("Rounded", "#6b7078", 0.32, 0.53, 0.36, 0.26),
                       part("Rounded", "#9aa0a8", 0.28, 0.76, 0.44, 0.06), part("Circle", "#ffffff90", 0.4, 0.86, 0.1, 0.1),
                       part("Circle", "#ffffff70", 0.52, 0.92, 0.08, 0.08)]
    write("world_kk_back", "Square", "#b99b74", world("#6e4f37", "#b99b74", kitchen))
    write("world_kk_front", "None", "#00000000", kitchen[-5:])
    symbols()


W = "#ffffff"
INK = "#1d2333"


def orb(name, color, parts):
    """A friend's or boss's orb: their picture small inside a glowing ball."""
    write(name + "_orb", "Circle", color + "80", [at("Circle", color, 0.5, 0.5, 0.8, 0.8)] +
          [scaled(p, 0.72) for p in parts] + [at("Circle", "#ffffffa0", 0.32, 0.7, 0.14, 0.14)])


def scaled(p, k):
    q = dict(p)
    x, y, w, h = p["rect"]
    q["rect"] = [round(0.5 + (x - 0.5) * k, 3), round(0.5 + (y - 0.5) * k, 3), round(w * k, 3), round(h * k, 3)]
    return q


def symbols():
    # Bosses: each one's face with what it is known by.
    gardener = face("#f0c8a0", 0.5, 0.42, 0.56) + [
        at("Rounded", "#d8b060", 0.5, 0.7, 0.86, 0.1), at("Rounded", "#d8b060", 0.5, 0.8, 0.46, 0.22),
        at("Rounded", "#a04030", 0.5, 0.72, 0.47, 0.05), at("Circle", "#e8e8e8", 0.5, 0.2, 0.36, 0.22),
        stroke("#c8ccd4", 0.74, 0.12, 0.92, 0.34, 0.06), stroke("#c8ccd4", 0.92, 0.12, 0.74, 0.34, 0.06)]
    headchef = face("#f0c8a0", 0.5, 0.4, 0.56) + [
        at("Rounded", "#ffffff", 0.5, 0.7, 0.5, 0.14), at("Circle", "#ffffff", 0.36, 0.82, 0.26, 0.26),
        at("Circle", "#ffffff", 0.64, 0.82, 0.26, 0.26), at("Circle", "#ffffff", 0.5, 0.88, 0.28, 0.28),
        at("Rounded", "#6a4a2a", 0.41, 0.29, 0.16, 0.06, 10), at("Rounded", "#6a4a2a", 0.59, 0.29, 0.16, 0.06, -10)]
    desserter = [at("Rounded", "#f4e0c0", 0.5, 0.36, 0.66, 0.4), at("Rounded", "#f090b8", 0.5, 0.52, 0.7, 0.14)] + \
        [at("Circle", "#f090b8", 0.22 + 0.14 * k, 0.45, 0.1, 0.12) for k in range(5)] + [
        at("Rounded", "#fff6d0", 0.5, 0.68, 0.08, 0.2), at("Circle", "#ffb030", 0.5, 0.84, 0.1, 0.12),
        at("Circle", INK, 0.4, 0.34, 0.07, 0.09), at("Circle", INK, 0.6, 0.34, 0.07, 0.09),
        at("Rounded", INK, 0.5, 0.24, 0.14, 0.04)]
    buddy = face("#d8a060", 0.5, 0.45, 0.66, mouth="angry") + [
        at("Circle", "#d8a060", 0.22, 0.76, 0.2, 0.2), at("Circle", "#d8a060", 0.78, 0.76, 0.2, 0.2),
        at("Circle", "#a06a30", 0.22, 0.76, 0.1, 0.1), at("Circle", "#a06a30", 0.78, 0.76, 0.1, 0.1)]
    for name, color, picture in (("gardener", "#4a7a3a", gardener), ("headchef", "#8a6a50", headchef),
                                 ("desserter", "#e07aa8", desserter), ("buddy", "#c08a40", buddy)):
        write("boss_" + name, "Circle", color, picture)
        orb("boss_" + name, color, picture)

    # Friends.
    cat = face("#f0a060", 0.5, 0.44, 0.62) + [
        at("Triangle", "#f0a060", 0.3, 0.74, 0.2, 0.24, 15), at("Triangle", "#f0a060", 0.7, 0.74, 0.2, 0.24, -15),
        at("Triangle", "#f8c8a8", 0.31, 0.72, 0.1, 0.12, 15), at("Triangle", "#f8c8a8", 0.69, 0.72, 0.1, 0.12, -15),
        stroke(INK, 0.1, 0.36, 0.28, 0.38, 0.02), stroke(INK, 0.72, 0.38, 0.9, 0.36, 0.02)]
    dog = face("#c89870", 0.5, 0.44, 0.62) + [
        at("Rounded", "#7a5030", 0.2, 0.52, 0.16, 0.36, -15), at("Rounded", "#7a5030", 0.8, 0.52, 0.16, 0.36, 15),
        at("Circle", "#2a1a10", 0.5, 0.36, 0.14, 0.1)]
    snake = [at("Circle", "#5fae5a", 0.5, 0.3, 0.5, 0.22), at("Circle", "#5fae5a", 0.6, 0.5, 0.44, 0.2),
             at("Circle", "#6fc86a", 0.46, 0.66, 0.42, 0.34), at("Circle", INK, 0.38, 0.7, 0.08, 0.1),
             at("Circle", INK, 0.54, 0.7, 0.08, 0.1), stroke("#e04050", 0.46, 0.5, 0.46, 0.42, 0.03)]
    sprout = face("#8fd870", 0.5, 0.4, 0.62) + [
        stroke("#4e8a2e", 0.5, 0.7, 0.5, 0.82, 0.05), at("Circle", "#60c060", 0.38, 0.86, 0.22, 0.12, 20),
        at("Circle", "#60c060", 0.62, 0.86, 0.22, 0.12, -20)]
    for name, color, picture in (("cat", "#e09050", cat), ("dog", "#b08060", dog), ("snake", "#3a6a3a", snake),
                                 ("sprout", "#3a7a3a", sprout)):
        write("friend_" + name, "Circle", color, picture)
        if name != "snake":
            orb("friend_" + name, color, picture)
    for mood, mouth in (("happy", "smile"), ("talk", "open"), ("worried", "worried")):
        pic = face("#8fd870", 0.5, 0.42, 0.7, mouth=mouth) + [
            stroke("#4e8a2e", 0.5, 0.76, 0.5, 0.88, 0.05), at("Circle", "#60c060", 0.38, 0.9, 0.22, 0.12, 20),
            at("Circle", "#60c060", 0.62, 0.9, 0.22, 0.12, -20)]
        write("face_sprout_" + mood, "Circle", "#d8f0c0" if mood != "worried" else "#f0e0b0", pic)

    # Elements.
    write("element_fire", "Circle", "#ff6a2a", flame("#ffd040", "#fff6d0", 0.5, 0.46, 0.8))
    write("element_ice", "Circle", "#7fd8ff",
          [stroke(W, 0.5 + math.cos(a) * 0.32, 0.5 + math.sin(a) * 0.32, 0.5 - math.cos(a) * 0.32,
                  0.5 - math.sin(a) * 0.32, 0.08) for a in (math.pi / 2, math.pi / 6, -math.pi / 6)] +
          [at("Diamond", W, 0.5 + math.cos(a) * 0.3, 0.5 + math.sin(a) * 0.3, 0.14, 0.14)
           for a in (math.radians(30 + 60 * k) for k in range(6))])
    write("element_lightning", "Circle", "#ffd83a", bolt(W, 0.5, 0.5, 0.8))
    write("element_earth", "Circle", "#9c7b4f",
          [at("Triangle", "#6a5030", 0.38, 0.44, 0.56, 0.5), at("Triangle", "#c8a878", 0.62, 0.4, 0.48, 0.42),
           at("Triangle", W, 0.38, 0.62, 0.18, 0.14), at("Rounded", "#5a4020", 0.5, 0.22, 0.7, 0.08)])
    write("element_soul", "Circle", "#b48cff",
          [at("Circle", "#f0e8ff", 0.5, 0.42, 0.46, 0.46), at("Triangle", "#f0e8ff", 0.56, 0.72, 0.3, 0.4, -20),
           at("Circle", "#5a3a9a", 0.42, 0.44, 0.08, 0.11), at("Circle", "#5a3a9a", 0.58, 0.44, 0.08, 0.11)])
    write("element_wind", "Circle", "#6fdc84",
          [stroke(W, 0.18, 0.64, 0.62, 0.64, 0.08), at("Ring", W, 0.66, 0.72, 0.18, 0.18, thickness=0.06),
           stroke(W, 0.24, 0.48, 0.8, 0.48, 0.08), stroke(W, 0.16, 0.32, 0.56, 0.32, 0.08),
           at("Ring", W, 0.6, 0.25, 0.16, 0.16, thickness=0.06)])
    write("energy", "Circle", "#5fd35f", bolt(W, 0.5, 0.5, 0.78))

    # Room events.
    write("event_bonfire", "Circle", "#ff9a2e", flame("#ffe060", "#fff6d0", 0.5, 0.56, 0.6) + [
        stroke("#6a4020", 0.2, 0.18, 0.8, 0.3, 0.1), stroke("#8a5a2b", 0.2, 0.3, 0.8, 0.18, 0.1)])
    write("event_cage", "Rounded", "#7a6a5a", [at("Rounded", "#3a3028", 0.5, 0.84, 0.8, 0.08),
                                              at("Rounded", "#3a3028", 0.5, 0.16, 0.8, 0.08)] +
          [at("Rounded", "#c8c0b0", 0.18 + 0.16 * k, 0.5, 0.07, 0.66) for k in range(5)] +
          [at("Circle", "#ffe04a", 0.42, 0.46, 0.08, 0.1), at("Circle", "#ffe04a", 0.58, 0.46, 0.08, 0.1)])
    write("event_fairy", "Circle", "#66c8ff", [
        at("Circle", "#e0f6ff", 0.32, 0.6, 0.3, 0.4, 30), at("Circle", "#e0f6ff", 0.68, 0.6, 0.3, 0.4, -30),
        at("Circle", "#ffe8d0", 0.5, 0.66, 0.2, 0.2), at("Triangle", "#ff90c8", 0.5, 0.4, 0.24, 0.34),
        at("Circle", "#fff6a0", 0.2, 0.26, 0.08, 0.08), at("Circle", "#fff6a0", 0.8, 0.3, 0.06, 0.06)])
    write("event_fountain", "Circle", "#4fa8d8", [
        at("Rounded", "#d8d8e0", 0.5, 0.26, 0.76, 0.16), at("Rounded", "#b8b8c4", 0.5, 0.16, 0.5, 0.1),
        at("Rounded", "#d8d8e0", 0.5, 0.44, 0.1, 0.22), stroke("#c8f0ff", 0.5, 0.56, 0.5, 0.8, 0.08),
        stroke("#c8f0ff", 0.5, 0.78, 0.3, 0.5, 0.06), stroke("#c8f0ff", 0.5, 0.78, 0.7, 0.5, 0.06),
        at("Circle", "#ffffff", 0.5, 0.82, 0.12, 0.12)])
    write("event_meat", "Rounded", "#9a4a32", [
        at("Circle", "#c8603a", 0.42, 0.58, 0.5, 0.46, 30), at("Circle", "#e08060", 0.38, 0.62, 0.26, 0.2, 30),
        stroke("#f4eee0", 0.56, 0.42, 0.76, 0.22, 0.1), at("Circle", "#f4eee0", 0.8, 0.24, 0.12, 0.12),
        at("Circle", "#f4eee0", 0.74, 0.16, 0.12, 0.12)])
    write("event_statue", "Rounded", "#a8a89a", [
        at("Rounded", "#6a6a60", 0.5, 0.16, 0.66, 0.12), at("Rounded", "#d8d8cc", 0.5, 0.42, 0.34, 0.4),
        at("Circle", "#d8d8cc", 0.5, 0.72, 0.24, 0.24), at("Rounded", "#d8d8cc", 0.5, 0.26, 0.5, 0.1)])
    write("event_wine", "Circle", "#8a2a5a", [
        at("Circle", "#e8e0f0", 0.5, 0.6, 0.46, 0.4), at("Square", "#8a2a5a", 0.5, 0.72, 0.5, 0.2),
        at("Circle", "#c02a4a", 0.5, 0.6, 0.38, 0.3), at("Rounded", "#e8e0f0", 0.5, 0.32, 0.07, 0.28),
        at("Rounded", "#e8e0f0", 0.5, 0.18, 0.32, 0.06)])
    write("event_result_good", "Circle", "#3f9f4f", arrow(W, 0.5, 0.2, 0.5, 0.8, 0.14, 0.42))
    write("event_result_bad", "Circle", "#b03a3a", arrow(W, 0.5, 0.8, 0.5, 0.2, 0.14, 0.42))
    write("event_result_neutral", "Circle", "#8a8a8a", [at("Rounded", W, 0.5, 0.5, 0.52, 0.14)])

    # Camp buffs.
    write("buff_attackdamage", "Rounded", "#c8463c", sword("#e8ecf4", "#e0b040", 0.5, 0.5, 0.82, 45) +
          sword("#e8ecf4", "#e0b040", 0.5, 0.5, 0.82, 135))
    write("buff_attackspeed", "Rounded", "#e0a030", [
        stroke(W, 0.24, 0.28, 0.44, 0.5, 0.1), stroke(W, 0.24, 0.72, 0.44, 0.5, 0.1),
        stroke(W, 0.5, 0.28, 0.7, 0.5, 0.1), stroke(W, 0.5, 0.72, 0.7, 0.5, 0.1)])
    write("buff_collisiondamage", "Rounded", "#a05030", star(W, 0.5, 0.5, 0.82, 8, 0.28) +
          [at("Circle", "#a05030", 0.5, 0.5, 0.2, 0.2)])
    write("buff_maxhealth", "Rounded", "#d04060", heart(W, 0.5, 0.48, 0.72))
    write("buff_moregold", "Rounded", "#e8b830", [
        at("Rounded", "#a07010", 0.5, 0.22 + 0.13 * k, 0.6, 0.14) for k in range(3)] +
        [at("Rounded", "#ffe070", 0.5, 0.24 + 0.13 * k, 0.54, 0.08) for k in range(3)] +
        [at("Circle", "#fff0a0", 0.68, 0.74, 0.28, 0.28), at("Rounded", "#c89020", 0.68, 0.74, 0.06, 0.16)])
    write("buff_moreloot", "Rounded", "#8060c0", [
        at("Rounded", "#8a5a2b", 0.5, 0.36, 0.7, 0.4), at("Rounded", "#a87038", 0.5, 0.62, 0.7, 0.18),
        at("Rounded", "#e0b040", 0.5, 0.52, 0.72, 0.05), at("Rounded", "#e0b040", 0.5, 0.48, 0.12, 0.14),
        at("Diamond", "#9ad8ff", 0.36, 0.78, 0.16, 0.16), at("Circle", "#ffe070", 0.62, 0.8, 0.14, 0.14)])

    # Level-up skills.
    write("skill_attack_damage", "Rounded", "#d9534f", sword(W, "#ffd0a0", 0.5, 0.5, 0.86, 45))
    write("skill_attack_speed", "Rounded", "#f0a030", bolt(W, 0.56, 0.5, 0.72) +
          [stroke(W, 0.12, 0.62, 0.3, 0.62, 0.06), stroke(W, 0.08, 0.46, 0.26, 0.46, 0.06),
           stroke(W, 0.12, 0.3, 0.3, 0.3, 0.06)])
    write("skill_agility", "Rounded", "#26a69a", [
        at("Rounded", W, 0.46, 0.3, 0.44, 0.16), at("Rounded", W, 0.38, 0.5, 0.18, 0.36),
        at("Circle", "#bff0e8", 0.66, 0.56, 0.3, 0.16, 20), at("Circle", "#bff0e8", 0.68, 0.44, 0.3, 0.14, 5),
        stroke(W, 0.1, 0.2, 0.24, 0.2, 0.05)])
    write("skill_bloodthirst", "Circle", "#8b1e2d", heart(W, 0.44, 0.52, 0.6) +
          [at("Circle", "#ff5060", 0.72, 0.28, 0.16, 0.16), at("Triangle", "#ff5060", 0.72, 0.38, 0.13, 0.14)])
    write("skill_critical_chance", "Rounded", "#d4a91c", [
        at("Ring", W, 0.5, 0.5, 0.66, 0.66, thickness=0.08), at("Ring", W, 0.5, 0.5, 0.34, 0.34, thickness=0.07),
        at("Circle", W, 0.5, 0.5, 0.1, 0.1), stroke(W, 0.5, 0.06, 0.5, 0.2, 0.06), stroke(W, 0.5, 0.8, 0.5, 0.94, 0.06),
        stroke(W, 0.06, 0.5, 0.2, 0.5, 0.06), stroke(W, 0.8, 0.5, 0.94, 0.5, 0.06)])
    write("skill_dodge_chance", "Rounded", "#3aa7c9", arrow(W, 0.8, 0.64, 0.18, 0.64, 0.09, 0.26) +
          arrow(W, 0.2, 0.36, 0.82, 0.36, 0.09, 0.26))
    write("skill_fury", "Rounded", "#f4511e", star("#ffe070", 0.5, 0.5, 0.86, 7, 0.32) +
          star(W, 0.5, 0.5, 0.46, 7, 0.3, 25))
    write("skill_headshot", "Circle", "#444a5a", [
        at("Circle", W, 0.5, 0.56, 0.56, 0.5), at("Rounded", W, 0.5, 0.32, 0.34, 0.2),
        at("Circle", "#444a5a", 0.39, 0.56, 0.14, 0.16), at("Circle", "#444a5a", 0.61, 0.56, 0.14, 0.16),
        at("Diamond", "#444a5a", 0.5, 0.42, 0.07, 0.09)] +
        [at("Rounded", "#444a5a", 0.43 + 0.07 * k, 0.27, 0.03, 0.1) for k in range(3)])
    write("skill_heal", "Circle", "#43a047", [at("Rounded", W, 0.5, 0.5, 0.6, 0.2), at("Rounded", W, 0.5, 0.5, 0.2, 0.6)])
    write("skill_max_health", "Rounded", "#d94f70", heart(W, 0.46, 0.46, 0.66) +
          [at("Rounded", "#ffe070", 0.78, 0.78, 0.28, 0.09), at("Rounded", "#ffe070", 0.78, 0.78, 0.09, 0.28)])
    write("skill_rage", "Rounded", "#b71c1c", flame("#ff7a30", "#ffd040", 0.5, 0.54, 0.86) +
          [stroke(INK, 0.34, 0.5, 0.46, 0.44, 0.06), stroke(INK, 0.66, 0.5, 0.54, 0.44, 0.06)])
    write("skill_shot_front", "Rounded", "#3f6fd1", arrow(W, 0.36, 0.14, 0.36, 0.84, 0.09, 0.26) +
          arrow(W, 0.64, 0.14, 0.64, 0.84, 0.09, 0.26))
    write("skill_shot_rear", "Rounded", "#3f6fd1", arrow(W, 0.5, 0.6, 0.5, 0.86, 0.09, 0.24) +
          arrow(W, 0.5, 0.4, 0.5, 0.14, 0.09, 0.24) + [at("Circle", "#ffd040", 0.5, 0.5, 0.14, 0.14)])
    write("skill_shot_side", "Rounded", "#3f6fd1", arrow(W, 0.4, 0.5, 0.12, 0.5, 0.09, 0.24) +
          arrow(W, 0.6, 0.5, 0.88, 0.5, 0.09, 0.24) + [at("Circle", "#ffd040", 0.5, 0.5, 0.14, 0.14)])
    write("skill_shot_diagonal", "Rounded", "#3f6fd1", arrow(W, 0.4, 0.4, 0.16, 0.84, 0.08, 0.22) +
          arrow(W, 0.6, 0.4, 0.84, 0.84, 0.08, 0.22) + [at("Circle", "#ffd040", 0.5, 0.3, 0.14, 0.14)])
    write("skill_shot_multi", "Rounded", "#3f6fd1", arrow(W, 0.5, 0.14, 0.5, 0.86, 0.08, 0.22) +
          arrow(W, 0.26, 0.14, 0.26, 0.76, 0.08, 0.22) + arrow(W, 0.74, 0.14, 0.74, 0.76, 0.08, 0.22))
    write("skill_smart", "Rounded", "#7e57c2", [
        at("Rounded", "#f4eee0", 0.32, 0.4, 0.34, 0.48, -8), at("Rounded", "#f4eee0", 0.68, 0.4, 0.34, 0.48, 8),
        at("Rounded", "#c8b8e8", 0.5, 0.4, 0.05, 0.5)] + star("#ffe070", 0.5, 0.8, 0.34))
    write("skill_wall_walk", "Rounded", "#8d6e63",
          [at("Rounded", "#d8c0b0", 0.24 + 0.2 * (k % 2) + 0.0, 0.22 + 0.2 * (k // 2), 0.17, 0.16) for k in range(6)] +
          [at("Circle", "#f0f0ff", 0.64, 0.56, 0.36, 0.36), at("Triangle", "#f0f0ff", 0.7, 0.34, 0.3, 0.3, 160),
           at("Circle", INK, 0.58, 0.58, 0.06, 0.08), at("Circle", INK, 0.7, 0.58, 0.06, 0.08)])

    # Small marks.
    write("worn_badge", "Rounded", "#3f8f4f", [stroke(W, 0.22, 0.52, 0.42, 0.3, 0.12),
                                              stroke(W, 0.42, 0.3, 0.8, 0.72, 0.12)])
    write("mystery_piece", "Rounded", "#b067e0", [
        at("Rounded", "#f0d0ff", 0.5, 0.38, 0.6, 0.44), at("Rounded", "#f8e8ff", 0.5, 0.62, 0.68, 0.14),
        at("Rounded", "#ffd040", 0.5, 0.46, 0.12, 0.6), at("Circle", "#ffd040", 0.4, 0.76, 0.16, 0.12, 30),
        at("Circle", "#ffd040", 0.6, 0.76, 0.16, 0.12, -30)])
    for slot in ("spellmix_slot0", "spellmix_slot1"):
        write(slot, "Rounded", "#2d3550", [at("Ring", "#6a7aa0", 0.5, 0.5, 0.64, 0.64, thickness=0.06),
                                           at("Rounded", "#6a7aa0", 0.5, 0.5, 0.3, 0.08),
                                           at("Rounded", "#6a7aa0", 0.5, 0.5, 0.08, 0.3)])
    write("spellmix_confirmed", "Diamond", "#ffe9a8", [
        at("Circle", "#ff6a2a", 0.38, 0.5, 0.3, 0.3), at("Circle", "#7fd8ff", 0.62, 0.5, 0.3, 0.3),
        at("Circle", W, 0.5, 0.5, 0.14, 0.14)])
    write("exp_orb", "Circle", "#6fe3ff", [at("Circle", "#b8f2ff", 0.5, 0.5, 0.6, 0.6),
                                           at("Circle", W, 0.36, 0.64, 0.18, 0.18)])


if __name__ == "__main__":
    main()
