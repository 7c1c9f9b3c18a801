#!/usr/bin/env python3
"""Draws the picture icons of assets/icons/ as small stacks of shapes (circles, rounded and
square boxes, diamonds in a unit square, y up), each kind from one rule with its own colours,
so every reward, piece of equipment and world shows a picture rather than a letter.
Run again after changing a rule; icons not named here are left as they are."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets", "icons")


def part(shape, color, x, y, w, h):
    return {"shape": shape, "color": color, "rect": [round(x, 3), round(y, 3), round(w, 3), round(h, 3)]}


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
    garden = [part("Circle", "#3f7a3a", -0.1, 0.32, 0.45, 0.35), part("Circle", "#3f7a3a", 0.6, 0.3, 0.5, 0.4),
              part("Rounded", "#c8a86a", 0.42, 0, 0.16, 0.48), part("Circle", "#ffe04a", 0.22, 0.16, 0.12, 0.12),
              part("Circle", "#e7739a", 0.72, 0.12, 0.12, 0.12), part("Circle", "#fff6d0", 0.7, 0.72, 0.16, 0.16)]
    write("world_gg_back", "Square", "#6f9a4e", world("#9ad0f0", "#6f9a4e", garden))
    write("world_gg_front", "None", "#00000000", garden[:2] + garden[3:5])
    tiles = [part("Square", "#d8c7a4", 0.125 * i, 0.12 * (i % 2), 0.125, 0.12) for i in range(8)] + \
            [part("Square", "#d8c7a4", 0.125 * i, 0.24 + 0.12 * (i % 2), 0.125, 0.12) for i in range(8)]
    kitchen = tiles + [part("Square", "#e6e0d4", 0, 0.45, 1, 0.08), part("Rounded", "#6b7078", 0.32, 0.53, 0.36, 0.26),
                       part("Rounded", "#9aa0a8", 0.28, 0.76, 0.44, 0.06), part("Circle", "#ffffff90", 0.4, 0.86, 0.1, 0.1),
                       part("Circle", "#ffffff70", 0.52, 0.92, 0.08, 0.08)]
    write("world_kk_back", "Square", "#b99b74", world("#6e4f37", "#b99b74", kitchen))
    write("world_kk_front", "None", "#00000000", kitchen[-5:])


if __name__ == "__main__":
    main()
