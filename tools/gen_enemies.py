#!/usr/bin/env python3
"""Writes the enemy and boss templates (assets/templates/enemies/), their shots and their
animators (assets/animators/enemy_*.json), and the flat-plane arena's treant
(assets/templates/arena2d/treant.json).

Every kind reads at a glance: its own primitive, colour and size. Before anything hurts, the
attacker shows its tell: the body flashes its warning colour, swells, and a marker lights over
its head for the whole wind-up. Tune numbers here, not in the generated JSON.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "assets")
SHOT_LAYER = 12
HITBOX_LAYER = 13  # enemy projectiles ignore it: attack boxes never eat shots
GARDENER_RANGE = 2.0
# Bodies and charge boxes hurt by touch only once the game has contact damage for enemies.
CONTACT_DAMAGE = os.path.exists(os.path.join(os.path.dirname(__file__), "..", "src", "enemies", "Obstacle.h"))


def write(rel, obj):
    path = os.path.join(ROOT, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def mesh(shape, size, color, offset=None, emission=None, shadow=True):
    m = {"type": "MeshRenderer", "mesh": shape, "size": size, "material": {"color": color}}
    if offset:
        m["offset"] = offset
    if emission:
        m["material"]["emission"] = emission
    if not shadow:
        m["castShadow"] = False
    return m


def animator(key, color, flash, windup, height):
    """Walk bob, a wind-up tell of `windup` seconds, and a death that ends the enemy."""
    sink = -height
    return {
        "parameters": {"die": "trigger", "move": "trigger", "idle": "trigger", "attack": "trigger",
                       "takedamage": "trigger", "hit": "trigger", "ismoving": "bool", "attackindex": "int"},
        "clips": {
            "idle": {"length": 1.2, "tracks": [
                {"property": "position", "keys": [[0, [0, 0, 0]], [0.6, [0, 0.05, 0]], [1.2, [0, 0, 0]]]}]},
            "walk": {"length": 0.5, "tracks": [
                {"property": "position", "keys": [[0, [0, 0, 0]], [0.125, [0, 0.12, 0]], [0.25, [0, 0, 0]],
                                                  [0.375, [0, 0.12, 0]], [0.5, [0, 0, 0]]]}]},
            "windup": {"length": windup, "tracks": [
                {"path": "Tell", "property": "active", "keys": [[0, True], [windup, False]]},
                {"property": "color", "keys": [[0, color], [windup * 0.5, flash], [windup * 0.9, flash],
                                               [windup, color]]},
                {"property": "scale", "keys": [[0, [1, 1, 1]], [windup * 0.85, [1.18, 0.86, 1.18]],
                                               [windup, [1, 1, 1]]]}]},
            "hurt": {"length": 0.28, "tracks": [
                {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.05, [-22, 0, 0]], [0.16, [6, 0, 0]],
                                                  [0.28, [0, 0, 0]]]}]},
            "die": {"length": 0.6, "tracks": [
                {"path": "Tell", "property": "active", "keys": [[0, False], [0.6, False]]},
                {"property": "color", "keys": [[0, "#ffffff"], [0.6, "#303030"]]},
                {"property": "position", "keys": [[0, [0, 0, 0]], [0.6, [0, sink, 0]]]},
                {"property": "scale", "keys": [[0, [1, 1, 1]], [0.6, [1.3, 0.2, 1.3]]]}],
                "events": [{"time": 0.6, "op": "OnDieAnimationEnd"}]},
        },
        "layers": [
            {"name": "Base", "defaultState": "idle",
             "states": {"idle": {"clip": "idle", "loop": True}, "walk": {"clip": "walk", "loop": True},
                        "die": {"clip": "die"}},
             "transitions": [
                 {"from": "idle", "to": "walk", "conditions": [{"param": "move"}], "duration": 0.1},
                 {"from": "idle", "to": "walk", "conditions": [{"param": "ismoving", "value": True}],
                  "duration": 0.1},
                 {"from": "walk", "to": "idle", "conditions": [{"param": "idle"}], "duration": 0.1},
                 {"from": "walk", "to": "idle", "conditions": [{"param": "ismoving", "value": False}],
                  "duration": 0.1}],
             # The trigger is set again every frame of dying; the state does not restart.
             "anyState": [{"to": "die", "conditions": [{"param": "die"}]}]},
            {"name": "Tell", "defaultState": "none",
             "states": {"none": {}, "windup": {"clip": "windup", "restartOnReenter": True}},
             "transitions": [{"from": "windup", "to": "none", "exitTime": 1}],
             "anyState": [{"to": "windup", "conditions": [{"param": "attack"}]}]},
            # Every hit knocks the figure back a little, also while it walks or winds up.
            {"name": "Hurt", "defaultState": "none",
             "states": {"none": {}, "hurt": {"clip": "hurt", "restartOnReenter": True}},
             "transitions": [{"from": "hurt", "to": "none", "exitTime": 1}],
             "anyState": [{"to": "hurt", "conditions": [{"param": "takedamage"}]},
                          {"to": "hurt", "conditions": [{"param": "hit"}]}]},
        ],
    }


def part(name, shape, pos, size, color, rot=None, emission=None):
    """A drawn piece of a figure, riding on its model (bobs, squashes and sinks with it)."""
    node = {"name": name, "position": pos,
            "components": [mesh(shape, size, color, emission=emission, shadow=False)]}
    if rot:
        node["rotation"] = rot
    return node


def eyes(y, z, spread, size, angry=False):
    """Two eyes looking forward (+z): white, a dark pupil, and a brow for the mean ones."""
    out = []
    for side, sx in (("L", -1), ("R", 1)):
        out.append(part("Eye" + side, "Sphere", [sx * spread, y, z], [size, size, size * 0.6], "#f8f8f0"))
        out.append(part("Pupil" + side, "Sphere", [sx * spread, y, z + size * 0.28],
                        [size * 0.5, size * 0.5, size * 0.3], "#141418"))
        if angry:
            out.append(part("Brow" + side, "Box", [sx * spread, y + size * 0.62, z + 0.02],
                            [size * 1.1, size * 0.2, size * 0.2], "#201810", rot=[0, 0, -sx * 22]))
    return out


# What makes each kind read at a glance from above: its own shape over the body, a face, and a
# hint of what it does (a blade, a muzzle, spines, petals, a hat).
FEATURES = {
    "walker": eyes(0.78, 0.46, 0.2, 0.26, angry=True) + [
        part("FootL", "Box", [-0.25, 0.08, 0.12], [0.3, 0.16, 0.45], "#2f6d32"),
        part("FootR", "Box", [0.25, 0.08, 0.12], [0.3, 0.16, 0.45], "#2f6d32"),
        part("Sprout", "Cone", [0, 1.28, 0], [0.3, 0.36, 0.3], "#8fd16a"),
        part("ArmL", "Capsule", [-0.55, 0.55, 0.1], [0.22, 0.55, 0.22], "#3f9343", rot=[20, 0, 10]),
        part("ArmR", "Capsule", [0.55, 0.55, 0.1], [0.22, 0.55, 0.22], "#3f9343", rot=[20, 0, -10])],
    "beetsaber": eyes(0.62, 0.3, 0.15, 0.22, angry=True) + [
        part("LeafA", "Cone", [0, 1.7, 0], [0.35, 0.7, 0.18], "#4e9a3e", rot=[0, 0, 18]),
        part("LeafB", "Cone", [0.05, 1.65, 0], [0.35, 0.6, 0.18], "#5fb04a", rot=[0, 0, -22]),
        part("Blade", "Box", [0.62, 0.8, 0.35], [0.08, 0.12, 1.2], "#d8dde6", rot=[-20, 0, 0]),
        part("Hilt", "Box", [0.62, 0.72, -0.22], [0.16, 0.16, 0.3], "#6a3a1a")],
    "ranged": eyes(1.0, 0.38, 0.16, 0.22) + [
        part("Muzzle", "Cylinder", [0, 0.62, 0.52], [0.42, 0.4, 0.42], "#8a6a14", rot=[90, 0, 0]),
        part("Bore", "Cylinder", [0, 0.62, 0.72], [0.24, 0.04, 0.24], "#201808", rot=[90, 0, 0]),
        part("Cap", "Sphere", [0, 1.32, 0], [0.82, 0.3, 0.82], "#f0d040"),
        part("Stalk", "Cylinder", [0, 1.55, 0], [0.08, 0.3, 0.08], "#5a8a30")],
    "creeper": eyes(0.5, 0.42, 0.2, 0.2, angry=True) + [
        part("Spine%d" % i, "Cone", [0.35 * dx, 0.62, 0.35 * dz], [0.18, 0.36, 0.18], "#4a3018",
             rot=[dz * 30, 0, -dx * 30])
        for i, (dx, dz) in enumerate([(1, 0), (-1, 0), (0, -1), (0.7, -0.7), (-0.7, -0.7)])] + [
        part("Mound", "Sphere", [0, 0.02, 0], [1.6, 0.12, 1.6], "#5a3c20")],
    "pollenator": eyes(0.6, 0.44, 0.17, 0.22) + [
        part("Heart", "Sphere", [0, 1.14, 0], [0.5, 0.22, 0.5], "#ffe04a"),
        part("Stem", "Cylinder", [0, -0.05, 0], [0.16, 0.3, 0.16], "#4e9a3e"),
        part("LeafL", "Sphere", [-0.45, 0.1, 0], [0.5, 0.08, 0.25], "#5fb04a"),
        part("LeafR", "Sphere", [0.45, 0.1, 0], [0.5, 0.08, 0.25], "#5fb04a")],
    "boss_gardener": eyes(1.85, 0.92, 0.38, 0.4, angry=True) + [
        part("Brim", "Cylinder", [0, 2.46, 0], [2.4, 0.1, 2.4], "#c8a050"),
        part("Crown", "Cone", [0, 2.9, 0], [1.5, 0.9, 1.5], "#d8b060"),
        part("Beard", "Box", [0, 1.3, 0.92], [1.2, 0.5, 0.12], "#6aa84f"),
        part("ShearA", "Box", [1.15, 1.2, 0.8], [0.12, 0.1, 1.6], "#c8ccd4", rot=[0, 12, 0]),
        part("ShearB", "Box", [1.15, 1.2, 0.8], [0.12, 0.1, 1.6], "#c8ccd4", rot=[0, -12, 0]),
        part("Boots", "Box", [0, 0.12, 0.1], [1.9, 0.24, 2.0], "#3a2a1a")],
    "boss_buddy": eyes(1.45, 1.1, 0.45, 0.5) + [
        part("Mouth", "Box", [0, 0.85, 1.15], [0.9, 0.22, 0.12], "#5a1a0a"),
        part("Leaf", "Cone", [0, 2.4, 0], [0.6, 0.6, 0.3], "#4e9a3e", rot=[0, 0, 20]),
        part("Stalk", "Cylinder", [0, 2.25, 0], [0.14, 0.35, 0.14], "#5a3a1a"),
        part("CheekL", "Sphere", [-0.8, 1.0, 0.85], [0.35, 0.22, 0.1], "#f0a060"),
        part("CheekR", "Sphere", [0.8, 1.0, 0.85], [0.35, 0.22, 0.1], "#f0a060")],
    "boss_headchef": eyes(2.0, 0.8, 0.3, 0.36, angry=True) + [
        part("Moustache", "Capsule", [0, 1.6, 0.82], [0.2, 1.0, 0.2], "#302018", rot=[0, 0, 90]),
        part("Apron", "Box", [0, 0.8, 0.8], [1.2, 1.4, 0.06], "#ffffff"),
        part("Scarf", "Cylinder", [0, 2.5, 0], [1.7, 0.16, 1.7], "#d03030"),
        part("Ladle", "Cylinder", [1.1, 1.4, 0.4], [0.1, 1.6, 0.1], "#9aa0a8", rot=[30, 0, 0])],
    "boss_desserter": eyes(1.0, 1.3, 0.5, 0.42) + [
        part("Icing", "Cylinder", [0, 1.62, 0], [2.7, 0.16, 2.7], "#fff4f8"),
        part("Layer", "Cylinder", [0, 0.8, 0], [2.66, 0.14, 2.66], "#8a4a2a")] + [
        part("Candle%d" % i, "Cylinder", [0.8 * x, 1.95, 0.8 * z], [0.12, 0.5, 0.12], "#7ac0f0", emission="#203040")
        for i, (x, z) in enumerate([(1, 0), (-1, 0), (0, 1), (0, -1)])],
}


def enemy(key, name, body, color, flash, height, radius, windup, components, children=(),
          boss=False, tell_color="#ff2a2a", contact_body=False):
    write("animators/enemy_" + key, animator(key, color, flash, windup, height))
    tell_y = height + (0.9 if boss else 0.5)
    model_children = [{"name": "Tell", "active": False, "position": [0, tell_y, 0],
                       "components": [mesh("Cone", [0.5, 0.6, 0.5] if not boss else [0.9, 1.0, 0.9],
                                           tell_color, emission=tell_color, shadow=False)]}]
    model_children += body.get("extra", []) + FEATURES.get(key, [])
    model = {"name": "Model",
             "components": [mesh(body["shape"], body["size"], color, offset=[0, body["size"][1] / 2, 0]),
                            {"type": "Animator", "controller": "animators/enemy_" + key},
                            {"type": "EnemyAnimator"}],
             "children": model_children}
    root = {"name": name, "tag": "enemy",
            "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                           {"type": "CapsuleCollider", "isTrigger": True, "radius": radius,
                            "height": height, "center": [0, height / 2, 0]}] + components
            + ([{"type": "Obstacle_Enemy", "collisionType": "Trigger", "collisionCooldown": 1,
                "damageType": "Percent", "attackDamage": 20}]
               if contact_body and CONTACT_DAMAGE else []),
            "children": [model] + list(children)}
    write("templates/enemies/" + key, root)


def health(name, hp, boss=False, chest_id=""):
    h = {"type": "Enemy_Health_Boss" if boss else "Enemy_Health", "enemyName": name, "model": "#Model",
         "maxHealth": hp, "guiHealthYOffset": 3.2 if boss else 2.4,
         "guiHealthTemplate": "templates/ui/hud_boss_health" if boss else "templates/ui/hud_enemy_health",
         "guiDamageTextTemplate": "templates/ui/damage_text"}
    if boss:
        h.update({"dropChest": True, "bossChestTemplate": "templates/enemies/boss_chest",
                  "bossChestUniqueEquipmentID": chest_id, "bossChestUniqueEquipmentChance": 0.5})
    return h


def ai(cls, exp, gold, idle, random_start=True, boss=False):
    return {"type": cls, "enemyType": "Boss" if boss else "Minion", "expWorth": exp, "goldWorth": gold,
            "idleDuration": idle, "randomStartIdleTime": random_start}


def walker_agent(speed, reach, radius):
    return [{"type": "Enemy_PathFinding", "maxSpeed": speed, "endReachedDistance": reach,
             "acceleration": 20, "rotationSpeed": 540, "radius": radius},
            {"type": "DestinationSetter"},
            {"type": "Enemy_Movement_Melee", "movementSpeed": speed}]


def hitbox(name, pos, size, active=False, contact=False):
    """An attack box. `contact` boxes stay active with their collider off until a strike turns
    it on; they hurt by touch, where the game has contact damage for enemies."""
    box = {"type": "BoxCollider", "isTrigger": True, "size": size}
    comps = [box]
    if contact:
        box["enabled"] = False
        if CONTACT_DAMAGE:
            comps.append({"type": "Obstacle_Enemy", "collisionType": "Trigger", "collisionCooldown": 0.5,
                          "damageType": "Percent", "attackDamage": 24})
    return {"name": name, "active": active or contact, "layer": HITBOX_LAYER, "position": pos,
            "components": comps}


def muzzles(name, yaws, y=0.0, dist=0.8, pos=(0, 0, 0)):
    import math
    kids = []
    for i, a in enumerate(yaws):
        r = math.radians(a)
        kids.append({"name": "Muzzle%d" % i, "position": [round(dist * math.sin(r), 3), y, round(dist * math.cos(r), 3)],
                     "rotation": [0, a, 0]})
    return {"name": name, "position": list(pos), "components": [{"type": "FirePoint"}], "children": kids}


def shot(key, color, speed, damage, size=0.34, dtype="Percent"):
    write("templates/enemies/" + key, {
        "name": key, "layer": SHOT_LAYER,
        "components": [{"type": "Rigidbody", "mass": 1, "useGravity": False, "drag": 0, "angularDrag": 0},
                       {"type": "SphereCollider", "radius": size / 2, "center": [0, 0.9, 0], "friction": 0,
                        "bounciness": 0},
                       {"type": "Projectile_Enemy_Normal", "movementSpeed": speed, "damage": damage,
                        "damageType": dtype},
                       mesh("Sphere", [size, size, size], color, offset=[0, 0.9, 0], emission=color, shadow=False)]})


def lob(key, color, damage, burst=0, bomb=None):
    comp = {"type": "Projectile_Enemy_Lob", "damage": damage, "damageType": "Percent",
            "burstOnHit": burst > 0}
    children = []
    if burst:
        comp["lobBombTemplate"] = "templates/enemies/" + bomb
        comp["burstPoint"] = "#Burst"
        children.append(muzzles("Burst", [i * 360 / burst for i in range(burst)], y=0, dist=0.3))
    write("templates/enemies/" + key, {
        "name": key, "layer": SHOT_LAYER,
        "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                       {"type": "SphereCollider", "isTrigger": True, "radius": 0.3}, comp,
                       mesh("Sphere", [0.6, 0.6, 0.6], color, emission=color, shadow=False)],
        "children": children})


def lob_bomb(key, color, distance):
    write("templates/enemies/" + key, {
        "name": key, "layer": SHOT_LAYER,
        "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                       {"type": "SphereCollider", "isTrigger": True, "radius": 0.2},
                       {"type": "Projectile_Enemy_LobBomb", "lobForwardDistance": distance, "damage": 10,
                        "damageType": "Percent"},
                       mesh("Sphere", [0.35, 0.35, 0.35], color, emission=color, shadow=False)]})


def boss_entry(delay, duration=0.5, collider=None, colliders=None, firepoint=None):
    e = {"attackAnimationHitDelay": delay, "attackAnimationHitDuration": duration}
    if collider:
        e["attackCollider"] = collider
    if colliders:
        e["attackColliders"] = colliders
    if firepoint:
        e["attackFirepoint"] = firepoint
    return e


def main():
    # ---- shots ----
    shot("shot_seed", "#d8f060", 9.8, 17)             # the ranged enemy's seed
    shot("shot_spore", "#e890ff", 7.5, 15, size=0.3)  # the pollenator's spore
    shot("shot_boss", "#ffb020", 9.0, 19, size=0.42)
    shot("shot_boss_fan", "#ff7070", 8.2, 17, size=0.36)
    lob_bomb("lob_bomb", "#ff9040", 2.5)
    lob("lob_boss", "#c06020", 22, burst=4, bomb="lob_bomb")
    lob("lob_cake", "#f0a0c0", 20)

    # ---- minions ----
    # Walker: a squat green box that walks up and swings.
    enemy("walker", "Walker", {"shape": "Box", "size": [0.9, 1.1, 0.9]}, "#4caf50", "#ffffff", 1.1, 0.45, 0.7,
          [ai("EnemyAI_Basic", 25, 5, 0.8),
           health("Walker", 2000),
           {"type": "Enemy_Attack_Melee", "attackInterval": 1.6, "damageType": "Percent", "attackDamage": 19,
            "attackRange": 1.5, "attackCollider": "#Swing", "attackAnimationHitOffset": 0.7}]
          + walker_agent(2.6, 1.5, 0.45),
          children=[hitbox("Swing", [0, 0.6, 0.9], [1.2, 1.2, 1.4])])
    # Beet-saber: a tall purple cone that winds up long, then charges straight ahead.
    enemy("beetsaber", "BeetSaber", {"shape": "Cone", "size": [0.9, 1.5, 0.9]}, "#8e2459", "#ff4040", 1.5, 0.45,
          1.0,
          [ai("EnemyAI_Basic", 30, 6, 1.2),
           health("BeetSaber", 2200),
           {"type": "Enemy_Attack_Melee_BeetSaber", "attackInterval": 3.5, "damageType": "Percent",
            "attackDamage": 22, "attackRange": 5.0, "attackAnimationHitOffset": 1.0, "chargeDistance": 7,
            "chargeDuration": 1.4}]
          + walker_agent(1.6, 5.0, 0.45), contact_body=True)
    # Ranged: a yellow cylinder that takes short random steps between shots (it wanders).
    enemy("ranged", "Ranged", {"shape": "Cylinder", "size": [0.8, 1.3, 0.8]}, "#d9b22b", "#fff3a0", 1.3, 0.4,
          1.0,
          [ai("EnemyAI_Basic", 25, 5, 0.6),
           health("Ranged", 1500),
           {"type": "Enemy_Attack_Range", "attackInterval": 2.0, "damageType": "Percent", "attackDamage": 12,
            "attackRange": 12, "projectileTemplate": "templates/enemies/shot_seed"},
           {"type": "Enemy_Movement_Range", "movementMaxDistance": 2.5, "movementSpeed": 1.6,
            "movementInterval": 2}])
    # Creeper: a low brown dome that burrows and surfaces under the hero; the red ring marks the spot.
    enemy("creeper", "Creeper", {"shape": "Sphere", "size": [1.1, 0.7, 1.1]}, "#7a5230", "#ff6a3a", 0.7, 0.55,
          1.0,
          [ai("EnemyAI_Basic_Creeper", 30, 6, 2.0),
           health("Creeper", 1800),
           {"type": "Enemy_Attack_Range_Creeper", "attackInterval": 3.0, "damageType": "Percent",
            "attackDamage": 20, "attackRange": 99, "attackDigInAnimationHitOffset": 1.0,
            "attackDigOutAnimationHitOffset": 0.84}], contact_body=True)
    # Pollenator: a pink flower-ball that stands still and spits spores.
    enemy("pollenator", "Pollenator", {"shape": "Sphere", "size": [1.0, 1.0, 1.0], "extra": [
        {"name": "Petals", "position": [0, 1.05, 0],
         "components": [mesh("Cylinder", [1.4, 0.12, 1.4], "#ffd0f0", shadow=False)]}]},
          "#d24fa8", "#ffffff", 1.0, 0.5, 0.6,
          [ai("EnemyAI_Basic_Pollenator", 25, 5, 1.6),
           health("Pollenator", 1400),
           {"type": "Enemy_Attack_Range_Pollenator", "attackInterval": 1.7, "damageType": "Percent",
            "attackDamage": 15, "attackRange": 12, "attackAnimationHitOffset": 0.6,
            "projectileTemplate": "templates/enemies/shot_spore"}])

    # ---- bosses ----
    # A boss stays in Attacking while its sequence runs, so each attackInterval is longer than
    # its longest sequence: otherwise a second attack would start on top of the first.
    # Gardener: a big dark-green box; two swipes and a charge across the room. It stops
    # GARDENER_RANGE from the hero's centre: the swipes reach 2.1 ahead and the ram 1.9, past
    # the near side of a hero standing there (its radius is 0.45).
    enemy("boss_gardener", "Gardener", {"shape": "Box", "size": [1.8, 2.4, 1.8]}, "#2e6b2e", "#ffe040", 2.4, 0.9,
          0.8,
          [ai("EnemyAI_Basic_Gardener", 120, 40, 1.2, random_start=False, boss=True),
           health("Gardener", 40000, boss=True, chest_id="weapon_thornwand"),
           {"type": "Boss_Gardener_Attack", "attackInterval": 3.0, "damageType": "Percent", "attackDamage": 24,
            "attackRange": GARDENER_RANGE, "attack3ChargeDuration": 1.2,
            "attacks": [boss_entry(0.8, 0.4, colliders=["#SwipeLeft"]),
                        boss_entry(0.8, 0.4, colliders=["#SwipeRight"]),
                        boss_entry(1.0, 0.4, colliders=["#Ram"])]}]
          + walker_agent(1.8, GARDENER_RANGE, 0.9),
          children=[hitbox("SwipeLeft", [-0.8, 1.0, 1.3], [1.8, 1.6, 1.6], contact=True),
                    hitbox("SwipeRight", [0.8, 1.0, 1.3], [1.8, 1.6, 1.6], contact=True),
                    hitbox("Ram", [0, 1.0, 1.1], [2.0, 2.0, 1.6], contact=True)],
          boss=True, tell_color="#ffe040")
    # Buddy: a huge round orange blob that never walks and fills the room with shots.
    enemy("boss_buddy", "Buddy", {"shape": "Sphere", "size": [2.4, 2.2, 2.4]}, "#e07b2a", "#ffffff", 2.2, 1.2,
          0.9,
          [ai("EnemyAI_Buddy", 120, 40, 1.4, random_start=False, boss=True),
           health("Buddy", 38000, boss=True, chest_id="ring_dewdrop"),
           {"type": "Boss_Buddy_Attack", "attackInterval": 2.2, "damageType": "Percent", "attackDamage": 12,
            "attackRange": 20, "lobSpreadRange": 2.5, "attackAnimationHitOffset": 0.9,
            "projectileTemplate": "templates/enemies/shot_boss",
            "projectileLobTemplate": "templates/enemies/lob_boss",
            "attacks": [boss_entry(0.9, firepoint="#Front"), boss_entry(0.9, firepoint="#Lob"),
                        boss_entry(0.7, firepoint="#Spray")]}],
          children=[muzzles("Front", [-20, 0, 20], dist=1.4), muzzles("Lob", [0], y=2.0, dist=0.5),
                    muzzles("Spray", [0, 60, 120, 180, 240, 300], dist=1.4)],
          boss=True)
    # Head chef: a tall white cylinder with a toque; volleys, fire breath and a close slam.
    enemy("boss_headchef", "HeadChef", {"shape": "Cylinder", "size": [1.6, 2.6, 1.6], "extra": [
        {"name": "Toque", "position": [0, 2.9, 0],
         "components": [mesh("Cylinder", [1.3, 0.7, 1.3], "#ffffff")]}]},
          "#e8e2d0", "#ff3020", 2.6, 0.8, 0.9,
          [ai("EnemyAI_Boss", 140, 50, 1.2, random_start=False, boss=True),
           health("HeadChef", 50000, boss=True, chest_id="hat_chefhat"),
           {"type": "Boss_Attack_HeadChef", "attackInterval": 2.2, "damageType": "Percent", "attackDamage": 17,
            "attackRange": 3.0, "projectileTemplate": "templates/enemies/shot_boss",
            "attacks": [boss_entry(0.9, firepoint="#Volley"), boss_entry(1.0, collider="#Breath"),
                        boss_entry(0.9, collider="#Slam")]}]
          + walker_agent(1.6, 3.0, 0.8),
          children=[muzzles("Volley", [-30, -15, 0, 15, 30], dist=1.2),
                    hitbox("Breath", [0, 1.0, 2.6], [2.0, 1.6, 3.6]),
                    hitbox("Slam", [0, 0.8, 1.2], [3.2, 1.6, 3.2])],
          boss=True)
    # Desserter: a wide pink cake that walks a rectangle and shoots between legs.
    enemy("boss_desserter", "Desserter", {"shape": "Cylinder", "size": [2.6, 1.6, 2.6], "extra": [
        {"name": "Cherry", "position": [0, 1.9, 0], "components": [mesh("Sphere", [0.6, 0.6, 0.6], "#d01030")]}]},
          "#f2a6c8", "#ffffff", 1.6, 1.3, 0.9,
          [ai("EnemyAI_Basic_Desserter", 140, 50, 1.0, random_start=False, boss=True),
           health("Desserter", 48000, boss=True, chest_id="ring_saltgrain"),
           {"type": "Boss_Desserter_Attack", "attackInterval": 2.2, "damageType": "Percent", "attackDamage": 12,
            "attackRange": 20, "lobSpreadRange": 2.5, "attackAnimationHitOffset": 0.9,
            "projectileLobTemplate": "templates/enemies/lob_cake",
            "projectileFanTemplate": "templates/enemies/shot_boss_fan",
            "projectileStraightTemplate": "templates/enemies/shot_boss",
            "attacks": [boss_entry(0.9, firepoint="#Straight"), boss_entry(0.9, firepoint="#Fan"),
                        boss_entry(0.8, firepoint="#Straight")]},
           # movementSpeed is legs a second here: each leg of the 3 x 5 rectangle takes 1.6 s.
           {"type": "Enemy_Movement_Range_Desserter", "movementSpeed": 0.625, "xMovement": 3, "zMovement": 5}],
          children=[muzzles("Straight", [0], dist=1.5), muzzles("Fan", [-40, -20, 0, 20, 40], dist=1.5)],
          boss=True)

    # ---- the boss chest ----
    write("animators/boss_chest", {
        "parameters": {"open": "trigger"},
        "clips": {"open": {"length": 1.4, "tracks": [
            {"path": "Lid", "property": "rotation", "keys": [[0, [0, 0, 0]], [0.6, [0, 0, 0]], [1.2, [-110, 0, 0]],
                                                          [1.4, [-110, 0, 0]]]},
            {"property": "scale", "keys": [[0, [0.2, 0.2, 0.2]], [0.4, [1.1, 1.1, 1.1]], [0.6, [1, 1, 1]],
                                           [1.4, [1, 1, 1]]]}],
            "events": [{"time": 1.4, "op": "OnAnimationEnd"}]}},
        "layers": [{"name": "Base", "defaultState": "open", "states": {"open": {"clip": "open"}}}]})
    write("templates/enemies/boss_chest", {
        "name": "BossChest",
        "components": [mesh("Box", [1.4, 0.9, 1.0], "#8a5a2b", offset=[0, 0.45, 0]),
                       {"type": "Animator", "controller": "animators/boss_chest"}, {"type": "BossChest"}],
        "children": [{"name": "Lid", "position": [0, 0.9, -0.5],
                      "components": [mesh("Box", [1.45, 0.3, 1.05], "#d4a020", offset=[0, 0.15, 0.5])]}]})

    flat_treant()


def flat_treant():
    """The flat-plane arena's turret tree. The plane is x-y seen from -z and the figure faces +y,
    so its motion turns about z: it sways while idle, swells, flashes and grows a glowing seed
    over its crown while it winds up, recoils away from a hit and topples when it dies."""
    crown, flash, bark, tell = "#6fae3a", "#e8f05a", "#6b4a2b", 0.8
    anim = animator("treant", crown, flash, tell, 0)
    anim["clips"]["idle"] = {"length": 2.0, "tracks": [
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.5, [0, 0, 4]], [1.5, [0, 0, -4]], [2.0, [0, 0, 0]]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [1.0, [1.04, 1.04, 1]], [2.0, [1, 1, 1]]]}]}
    anim["clips"]["windup"] = {"length": tell, "tracks": [
        {"path": "Tell", "property": "active", "keys": [[0, True], [tell, False]]},
        {"path": "Tell", "property": "scale", "keys": [[0, [0.4, 0.4, 0.4]], [tell * 0.8, [1.2, 1.2, 1.2]],
                                                        [tell, [1, 1, 1]]]},
        {"property": "color", "keys": [[0, crown], [tell * 0.5, flash], [tell * 0.9, flash], [tell, crown]]},
        {"property": "position", "keys": [[0, [0, 0, 0]], [tell * 0.85, [0, -0.18, 0]], [tell, [0, 0.1, 0]]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [tell * 0.85, [1.18, 1.18, 1]], [tell, [1, 1, 1]]]}]}
    anim["clips"]["hurt"] = {"length": 0.28, "tracks": [
        {"property": "position", "keys": [[0, [0, 0, 0]], [0.05, [0, -0.3, 0]], [0.16, [0, 0.05, 0]],
                                          [0.28, [0, 0, 0]]]},
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.05, [0, 0, 12]], [0.16, [0, 0, -5]],
                                          [0.28, [0, 0, 0]]]}]}
    anim["clips"]["die"] = {"length": 0.7, "tracks": [
        {"path": "Tell", "property": "active", "keys": [[0, False], [0.7, False]]},
        {"property": "color", "keys": [[0, crown], [0.7, "#3a3024"]]},
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [0.15, [0, 0, -10]], [0.7, [0, 0, 85]]]},
        {"property": "position", "keys": [[0, [0, 0, 0]], [0.7, [0, 0, 0.5]]]},
        {"property": "scale", "keys": [[0, [1, 1, 1]], [0.7, [0.8, 0.8, 0.4]]]}]}
    write("animators/enemy_treant", anim)

    face = []
    for side, sx in (("L", -1), ("R", 1)):
        face += [part("Eye" + side, "Sphere", [sx * 0.26, 0.55, -0.9], [0.26, 0.26, 0.14], "#f8f8f0"),
                 part("Pupil" + side, "Sphere", [sx * 0.26, 0.6, -0.97], [0.13, 0.13, 0.08], "#141418"),
                 part("Brow" + side, "Box", [sx * 0.26, 0.74, -0.96], [0.3, 0.06, 0.06], "#2a1a0a",
                     rot=[0, 0, sx * 20]),
                 part("Branch" + side, "Cylinder", [sx * 0.72, 0.05, -0.2], [0.16, 0.6, 0.16], bark,
                     rot=[0, 0, sx * 55]),
                 part("Leaf" + side, "Sphere", [sx * 0.98, 0.3, -0.25], [0.34, 0.26, 0.2], "#5f9a30")]
    model = {"name": "Model",
             "components": [mesh("Sphere", [1.4, 1.0, 1.0], crown, offset=[0, 0.5, -0.4]),
                            {"type": "Animator", "controller": "animators/enemy_treant"}],
             "children": [part("Trunk", "Cylinder", [0, 0, 0], [0.8, 1.2, 0.8], bark)] + face + [
                 {"name": "Tell", "active": False, "position": [0, 1.1, -0.7],
                  "components": [mesh("Sphere", [0.42, 0.42, 0.42], "#fff07a", emission="#ffd020", shadow=False)]}]}
    write("templates/arena2d/treant", {
        "name": "Treant", "tag": "enemy",
        "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
                       {"type": "CircleCollider2D", "radius": 0.6},
                       {"type": "Enemy2D_Treant", "maxHealth": 160, "attackInterval": 2.5,
                        "projectileTemplate": "templates/arena2d/treant_shot", "model": "#Model",
                        "tellTime": tell}],
        "children": [model]})


if __name__ == "__main__":
    main()
