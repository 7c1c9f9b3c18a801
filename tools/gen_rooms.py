#!/usr/bin/env python3
"""Writes the room templates of assets/rooms/ and the world table assets/tables/worlds.json.

Rooms are laid out by hand-tuned rules with a fixed seed, so running this again gives the same
files. Edit the layouts here, not the generated JSON.
"""
import json
import os
import random

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets")
W, D = 14.0, 24.0  # room floor, x in [-7, 7], z in [-12, 12]
GAP = 3.5           # width of the exit in the far wall

WORLDS = {
    "gg": {"key": "gg", "name": "Grand_Garden", "floor": "#6f9a4e", "wall": "#4d6b3a", "tuft": "#5c8a3e",
           "hedge": "#3f7a3a", "obstacle": ["#3f6e38", "#7a6248", "#8b8b7a"],
           "bosses": ["templates/enemies/boss_gardener", "templates/enemies/boss_buddy"],
           "minions": ["templates/enemies/walker", "templates/enemies/beetsaber", "templates/enemies/ranged",
                       "templates/enemies/creeper", "templates/enemies/pollenator"],
           # the basic event room's object first, then one per special event room
           "events": ["templates/events/bonfire", "templates/events/fountain", "templates/events/fairy",
                      "templates/events/statue"],
           "friend": "templates/friends/cat", "hazard": "templates/hazards/bramble"},
    "kk": {"key": "kk", "name": "Kindled_Kitchen", "floor": "#b99b74", "wall": "#6e4f37", "tile": "#d8c7a4",
           "top": "#e6e0d4", "obstacle": ["#9a4a32", "#5f5f6a", "#c9b18a"],
           "bosses": ["templates/enemies/boss_headchef", "templates/enemies/boss_desserter"],
           "minions": ["templates/enemies/walker", "templates/enemies/beetsaber", "templates/enemies/ranged",
                       "templates/enemies/creeper", "templates/enemies/pollenator"],
           "events": ["templates/events/bonfire", "templates/events/meat", "templates/events/wine",
                      "templates/events/cage"],
           "friend": "templates/friends/dog", "hazard": "templates/hazards/hot_grill"},
}

# Spots tried in order for a room's props (event object, friend figure): the middle of the room
# first, away from the hero's start at (0, -9). Chosen without the random generator, so adding a
# prop leaves every other room's layout as it was.
PROP_SPOTS = [(0.0, 1.0), (0.0, -2.0), (0.0, 4.0), (-3.0, 1.0), (3.0, 1.0), (-3.0, -3.0), (3.0, -3.0)] + \
    [(x, z) for z in (-5.0, -1.0, 3.0, 7.0) for x in (-4.5, -1.5, 1.5, 4.5)]


def prop(template, taken):
    for x, z in PROP_SPOTS:
        if all((x - px) ** 2 + (z - pz) ** 2 >= 2.2 ** 2 for px, pz in taken):
            taken.append((x, z))
            return {"template": template, "position": [x, 0, z]}
    raise SystemExit("no free spot for %s" % template)


def box(name, pos, size, color, tag=None, layer=None, collider=True, trigger=False, shape="Box"):
    comps = []
    if collider:
        c = {"type": "BoxCollider", "size": size}
        if trigger:
            c["isTrigger"] = True
        comps.append(c)
    comps.append({"type": "MeshRenderer", "mesh": shape, "size": size, "material": {"color": color}})
    node = {"name": name, "position": pos, "components": comps}
    if tag:
        node["tag"] = tag
    if layer is not None:
        node["layer"] = layer
    return node


def pillar(name, pos, radius, height, color):
    return {"name": name, "tag": "obstacle", "layer": 9, "position": [pos[0], height / 2, pos[1]],
            "components": [{"type": "CapsuleCollider", "radius": radius, "height": height},
                           {"type": "MeshRenderer", "mesh": "Cylinder", "size": [radius * 2, height, radius * 2],
                            "material": {"color": color}}]}


def walls(style):
    c = style["wall"]
    side = (W - GAP) / 2
    south = box("WallSouth", [0, 1.5, -D / 2 - 0.5], [W + 2, 3, 1], c, tag="wall")
    # The wall nearest the camera is drawn as a low kerb (it still stops everything at full
    # height), so it never hides the hero's feet.
    south["components"][1].update({"size": [W + 2, 0.5, 1], "offset": [0, -1.25, 0]})
    return [
        box("WallWest", [-W / 2 - 0.5, 1.5, 0], [1, 3, D + 2], c, tag="wall"),
        box("WallEast", [W / 2 + 0.5, 1.5, 0], [1, 3, D + 2], c, tag="wall"),
        south,
        box("WallNorthWest", [-(GAP / 2 + side / 2), 1.5, D / 2 + 0.5], [side, 3, 1], c, tag="wall"),
        box("WallNorthEast", [GAP / 2 + side / 2, 1.5, D / 2 + 0.5], [side, 3, 1], c, tag="wall"),
    ]


def look(mesh, pos, size, color, shadow=False, emission=None):
    """A piece of scenery: drawn only, nothing collides with it."""
    mat = {"color": color}
    if emission:
        mat["emission"] = emission
    comp = {"type": "MeshRenderer", "mesh": mesh, "size": size, "material": mat}
    if not shadow:
        comp["castShadow"] = False
    return {"position": [round(v, 3) for v in pos], "components": [comp]}


def scenery(key, style, seed):
    """Each world's own floor, wall tops and props along the walls, from its own random numbers
    so the play layout of every room stays as it was."""
    rng = random.Random(seed)
    out = []
    if key == "kk":
        # Kitchen: a tiled floor, counter tops with a lip on the walls, pots and jars on them.
        for ix in range(int(W // 2)):
            for iz in range(int(D // 2)):
                if (ix + iz) % 2 == 0:
                    out.append(look("Plane", [-W / 2 + 1 + ix * 2, 0.012, -D / 2 + 1 + iz * 2], [1.96, 1, 1.96],
                                    style["tile"]))
        for x in (-W / 2 - 0.5, W / 2 + 0.5):
            out.append(look("Box", [x, 3.06, 0], [1.3, 0.12, D + 2], style["top"]))
            for z in range(-10, 11, 4):
                z += rng.uniform(-1.0, 1.0)
                kind = rng.random()
                if kind < 0.45:
                    out.append(look("Cylinder", [x, 3.4, z], [0.7, 0.6, 0.7], rng.choice(["#9aa0a8", "#6b7078"]), True))
                elif kind < 0.8:
                    out.append(look("Cylinder", [x, 3.45, z], [0.45, 0.7, 0.45], rng.choice(["#d8a24a", "#b9483a", "#5f8fb0"]), True))
                else:
                    out.append(look("Sphere", [x, 3.35, z], [0.55, 0.5, 0.55], rng.choice(["#d9482f", "#e2c04a", "#86b04a"]), True))
        out.append(look("Box", [0, 3.06, D / 2 + 0.5], [W + 2, 0.12, 1.3], style["top"]))
    else:
        # Garden: grass tufts and flowers over the lawn, hedges rounded over the walls, stones.
        for _ in range(26):
            x, z = rng.uniform(-W / 2 + 0.4, W / 2 - 0.4), rng.uniform(-D / 2 + 0.4, D / 2 - 0.4)
            out.append(look("Cone", [x, 0.12, z], [0.28, 0.24, 0.28], style["tuft"]))
        for _ in range(14):
            x, z = rng.uniform(-W / 2 + 0.5, W / 2 - 0.5), rng.uniform(-D / 2 + 0.5, D / 2 - 0.5)
            out.append(look("Sphere", [x, 0.1, z], [0.22, 0.14, 0.22], rng.choice(["#f2e46b", "#f4f4f0", "#e7739a", "#9a7fe0"])))
        for x in (-W / 2 - 0.5, W / 2 + 0.5):
            for z in range(-12, 13, 3):
                out.append(look("Sphere", [x, 3.0, z + rng.uniform(-0.3, 0.3)], [1.5, 1.1, 3.2], style["hedge"]))
        for x in (-5.25, -1.75 - 1.75, 3.5, 5.25):
            out.append(look("Sphere", [x, 3.0, D / 2 + 0.5], [1.9, 1.1, 1.5], style["hedge"]))
        for _ in range(5):
            x, z = rng.choice([-1, 1]) * rng.uniform(W / 2 - 0.9, W / 2 - 0.4), rng.uniform(-D / 2 + 1, D / 2 - 1)
            out.append(look("Sphere", [x, 0.15, z], [0.6, 0.32, 0.5], "#9a958a", True))
    return {"name": "Scenery", "children": out}


def gate_and_door(with_gate):
    nodes = []
    if with_gate:
        nodes.append({"name": "Gate", "position": [0, 0, D / 2 + 0.2],
                      "components": [{"type": "Animator", "controller": "animators/gate"}, {"type": "LevelGate"}],
                      "children": [{"name": "Bars", "position": [0, 1.2, 0],
                                    "components": [{"type": "MeshRenderer", "mesh": "Box", "size": [GAP, 2.4, 0.3],
                                                    "material": {"color": "#8a6a4a"}}]}]})
    nodes.append({"name": "Door", "tag": "door", "position": [0, 1.5, D / 2 + 1.0],
                  "components": [{"type": "BoxCollider", "size": [GAP, 3, 0.8]}, {"type": "LevelDoor"},
                                 {"type": "MeshRenderer", "mesh": "Box", "size": [GAP, 0.05, 0.8],
                                  "material": {"color": "#f3e6a0", "emission": "#5a5020"}}]})
    return nodes


def obstacles(rng, style, count, keep_clear):
    out = []
    tries = 0
    placed = []
    while len(out) < count and tries < 500:
        tries += 1
        x = rng.uniform(-W / 2 + 1.5, W / 2 - 1.5)
        z = rng.uniform(-D / 2 + 4.5, D / 2 - 3.0)
        if abs(x) < GAP / 2 + 0.5 and z > D / 2 - 5:
            continue  # keep the way to the exit open
        if any((x - px) ** 2 + (z - pz) ** 2 < 3.2 ** 2 for px, pz in placed + keep_clear):
            continue
        placed.append((x, z))
        color = rng.choice(style["obstacle"])
        n = len(out) + 1
        if rng.random() < 0.5:
            sx, sz = rng.choice([(1.2, 1.2), (2.0, 1.0), (1.0, 2.0), (1.6, 1.6)])
            out.append(box("Obstacle%02d" % n, [round(x, 2), 0.6, round(z, 2)], [sx, 1.2, sz], color,
                           tag="obstacle", layer=9))
        else:
            out.append(pillar("Obstacle%02d" % n, (round(x, 2), round(z, 2)), rng.choice([0.5, 0.7, 0.9]), 1.6, color))
    return out, placed


def spawns(points, templates):
    """`templates` holds template names, or (name, first room index) pairs for spawn points that
    join the room only from that far into a run."""
    children = []
    for i, ((x, z), t) in enumerate(zip(points, templates)):
        t, first = t if isinstance(t, tuple) else (t, 0)
        comps = [{"type": "SpawnPoint", "fixedSpawnTargetTemplate": t}]
        if first > 0:
            comps.append({"type": "SpawnFromRoomIndex", "fromRoomIndex": first})
        children.append({"name": "SpawnPoint%02d" % (i + 1), "position": [round(x, 2), 0, round(z, 2)],
                         "components": comps})
    return {"name": "EnemySpawns", "components": [{"type": "SpawnPositions"}], "children": children}


def free_points(rng, n, taken):
    pts = []
    tries = 0
    while len(pts) < n and tries < 2000:
        tries += 1
        x = rng.uniform(-W / 2 + 1.2, W / 2 - 1.2)
        z = rng.uniform(-1.0, D / 2 - 2.0)
        if any((x - px) ** 2 + (z - pz) ** 2 < 2.2 ** 2 for px, pz in pts + taken):
            continue
        pts.append((x, z))
    return pts


# Where a boss stands: far enough from the hero's start, and the corner of the desserter's walk
# (3 right, 5 back), which stays inside the room from here.
BOSS_SPOT = (-1.5, 7.0)


def room(name, style, kind, rng, enemies=(), gate=True, n_obstacles=4, extra=(), props=(), boss_spot=None):
    children = [
        {"name": "Area", "position": [0, 3, 0],
         "components": [{"type": "BoxCollider", "enabled": False, "isTrigger": True, "size": [W, 6, D]}]},
        {"name": "Floor", "position": [0, 0, 0],
         "components": [{"type": "MeshRenderer", "mesh": "Plane", "size": [W, 1, D], "castShadow": False,
                         "material": {"color": style["floor"]}}]},
        {"name": "Sign", "position": [-W / 2 + 1.2, 0.05, -D / 2 + 1.2],
         "children": [{"name": "Number", "components": [{"type": "Text", "text": "", "fontSize": 40}]}]},
    ] + walls(style) + gate_and_door(gate) + [scenery(style["key"], style, name)]
    keep = [(0.0, -9.0)] + ([boss_spot, (boss_spot[0] + 3, boss_spot[1] - 5)] if boss_spot else [])
    obs, placed = obstacles(rng, style, n_obstacles, keep)
    if obs:
        children.append({"name": "Obstacles", "children": obs})
    taken = list(placed)
    if enemies:
        pts = [boss_spot] if boss_spot else free_points(rng, len(enemies), placed + [(0.0, -9.0)])
        children.append(spawns(pts, enemies))
        taken += pts
    children += list(extra)
    for template in props:
        children.append(prop(template, taken))
    comp = {"type": "LevelRoom", "room": "#Area", "door": "#Door", "textLevelNumber": "#Sign/Number"}
    if gate:
        comp["gate"] = "#Gate"
    if enemies:
        comp["enemySpawnPositions"] = "#EnemySpawns"
    return {"name": name, "components": [comp], "children": children}


def write(rel, obj):
    path = os.path.join(ROOT, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def minion_mix(rng, style, room_number, total):
    """Rooms are drawn at random, so each holds its whole ramp: a pair of the plain kinds from the
    first room on, and more spawn points that join as the run goes deeper. Early rooms teach one
    or two kinds; later rooms combine all of them and grow."""
    walker, beet, ranged, creeper, pollen = style["minions"]
    plain = [walker, ranged]
    out = [rng.choice(plain), rng.choice(plain)]
    out.append((rng.choice([beet, pollen]), 3))
    out.append((rng.choice([walker, ranged, beet, pollen]), 6))
    out.append((rng.choice([creeper, beet, pollen]), 9))
    out.append((rng.choice(style["minions"]), 9))
    out.append((rng.choice([creeper, ranged, walker]), 12))
    return out


def main():
    rng = random.Random(20261223)
    tutorial_style = dict(WORLDS["gg"], floor="#7fa35c")
    tut = []
    tutorial_enemies = [[], ["templates/enemies/walker"] * 2,
                        ["templates/enemies/walker"] * 2 + ["templates/enemies/ranged"]]
    for i, enemies in enumerate(tutorial_enemies):
        # Each tutorial room talks the player through itself; the last one ends with a friend.
        cutscene = [{"template": "templates/cutscenes/tutorial_%d" % (i + 1)}]
        props = ["templates/friends/sprout"] if i == len(tutorial_enemies) - 1 else []
        write("rooms/tutorial_%d" % (i + 1), room("Tutorial%d" % (i + 1), tutorial_style, "Tutorial", rng,
                                                  enemies=enemies, gate=bool(enemies), n_obstacles=2 + i,
                                                  extra=cutscene, props=props))
        tut.append({"enabled": True, "roomType": "Tutorial", "levelRoomTemplate": "rooms/tutorial_%d" % (i + 1)})

    sequence = ["Normal", "Normal", "Normal", "Normal", "Event", "Normal", "Normal", "Boss",
                "Normal", "Normal", "Event", "Normal", "Normal", "Normal", "Normal", "Boss"]
    worlds = []
    for key, style in WORLDS.items():
        write("rooms/%s_start" % key, room("Start_" + key, style, "Normal", rng, gate=False, n_obstacles=2))
        levels = []
        for i in range(13):
            idx = 1 + i
            enemies = minion_mix(rng, style, idx, len(sequence))
            rel = "rooms/%s_normal_%02d" % (key, i + 1)
            # Every fourth room has a patch of the world's contact hazard.
            hazards = [style["hazard"]] if i % 4 == 3 else []
            write(rel, room("Normal_%s_%02d" % (key, i + 1), style, "Normal", rng, enemies=enemies,
                            n_obstacles=3 + i % 4, props=hazards))
            levels.append({"enabled": True, "roomType": "Normal", "levelRoomTemplate": rel})
        bosses = []
        for b, boss in enumerate(style["bosses"]):
            rel = "rooms/%s_boss_%d" % (key, b + 1)
            # The world's friend waits in every boss room and shows itself once the world is cleared.
            write(rel, room("Boss_%s_%d" % (key, b + 1), style, "Boss", rng, enemies=[boss], n_obstacles=2,
                            props=[style["friend"]], boss_spot=BOSS_SPOT))
            bosses.append({"enabled": True, "roomType": "Boss", "levelRoomTemplate": rel})
        events = []
        for e, ev in enumerate(["basic", "special_1", "special_2", "special_3"]):
            rel = "rooms/%s_event_%s" % (key, ev)
            write(rel, room("Event_%s_%s" % (key, ev), style, "Event", rng, gate=False, n_obstacles=2,
                            props=[style["events"][e]]))
            events.append({"enabled": True, "roomType": "Event", "levelRoomTemplate": rel})
        worlds.append({
            "worldName": style["name"],
            "menuBackground": "icons/world_%s_back" % key,
            "menuForeground": "icons/world_%s_front" % key,
            "baseEXPWorth": 100 if key == "gg" else 140,
            "baseGoldWorthPerLevelRoom": 5 if key == "gg" else 8,
            "firstBlankRoomTemplate": "rooms/%s_start" % key,
            "roomType": sequence,
            "levelList": levels,
            "bossList": bosses,
            "basicEventLevel": events[0],
            "specialEventLevelList": events[1:],
            "worldBGM": None,
        })
    write("tables/worlds", {"tutorialRoomList": tut, "worldList": worlds})


if __name__ == "__main__":
    main()
