#!/usr/bin/env python3
"""Writes the menu hub's template (assets/templates/ui/hub.json): the wallet bar, the tabs
along the bottom and the gear, buffs, camp and shop pages with their dialogs. Edit the
layout here and run it again."""

import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

GOOD = "#74eb74"
PANEL = "#1d2333"
CARD = "#2a3146"
BLUE = "#3f6fd1"
GREEN = "#3f8f4f"
RED = "#9a4444"
GOLD = "#ffe9a8"
GREY = "#c8d0e0"
TOP_BAR = 120   # wallet bar height, canvas units
TAB_BAR = 180   # tab bar height


def rt(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin),
            "pivot": list(pivot), "anchoredPosition": list(pos), "size": list(size)}


def stretch(size=(0, 0), pos=(0, 0)):
    return rt((0, 0), (1, 1), (0.5, 0.5), pos, size)


def top(pos_y, size, x=0):
    return rt((0.5, 1), (0.5, 1), (0.5, 1), (x, pos_y), size)


def node(name, comps=(), children=(), active=True):
    n = {"name": name, "components": list(comps)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def text(s="", size=36, color=None, align=None):
    c = {"type": "Text", "text": s, "fontSize": size}
    if color:
        c["color"] = color
    if align:
        c["alignment"] = align
    return c


def image(color=None, sprite=None):
    c = {"type": "Image"}
    if color:
        c["color"] = color
    if sprite:
        c["sprite"] = sprite
    return c


def button(target, op, arg=None):
    b = {"target": target, "op": op}
    if arg is not None:
        b["arg"] = arg
    return {"type": "Button", "onClick": [b]}


def label(name, s, r, size=36, color=None, align=None):
    return node(name, [r, text(s, size, color, align)])


def push_button(name, caption, r, target, op, arg=None, color=BLUE, size=40, extra=()):
    return node(name, [r, image(color), button(target, op, arg), *extra],
                [label("Label", caption, stretch(), size)])


def answer_buttons(target, yes, no):
    """A dialog's two answers side by side at its foot: (name, caption, op, colour) and
    (name, caption, op) for the grey way out."""
    foot = lambda x: rt((0.5, 0), (0.5, 0), (0.5, 0), (x, 50), (340, 130))
    return [push_button(yes[0], yes[1], foot(-200), target, yes[2], color=yes[3]),
            push_button(no[0], no[1], foot(200), target, no[2], color="#505a70")]


# ---- wallet bar -----------------------------------------------------------------------------

def wallet():
    bar = rt((0, 1), (1, 1), (0.5, 1), (0, 0), (0, TOP_BAR))
    return node("Wallet", [bar, image("#10131cf0")], [
        node("Level", [rt((0, 0.5), (0, 0.5), (0, 0.5), (24, 0), (96, 96)), image(sprite="icons/account_level")], [
            node("Value", [stretch(), text("1", 44, "#1d2333"), {"type": "GUI_AutoShowAccountLevel"}])]),
        node("Experience", [rt((0, 0.5), (0, 0.5), (0, 0.5), (140, 0), (300, 30)),
                            {"type": "Slider", "interactable": False, "fillColor": "#7fdcff"},
                            {"type": "GUI_AutoSetCurrentAccountEXP"}]),
        node("GoldIcon", [rt((1, 0.5), (1, 0.5), (1, 0.5), (-420, 0), (70, 70)), image(sprite="icons/goldcoin")]),
        node("Gold", [rt((1, 0.5), (1, 0.5), (0, 0.5), (-410, 0), (200, 80)), text("0", 44, GOLD, "Left"),
                      {"type": "GUI_AutoShowPlayerCurrentGoldCoins"}]),
        node("GemIcon", [rt((1, 0.5), (1, 0.5), (1, 0.5), (-160, 0), (64, 64)), image(sprite="icons/gem")]),
        node("Gems", [rt((1, 0.5), (1, 0.5), (0, 0.5), (-150, 0), (140, 80)), text("0", 44, "#bfefff", "Left"),
                      {"type": "GUI_AutoShowPlayerCurrentGems"}]),
    ])


# ---- tabs -----------------------------------------------------------------------------------

TABS = [("gear", "Gear"), ("buffs", "Buffs"), ("battle", "Battle"), ("camp", "Camp"), ("shop", "Shop"),
        ("ranks", "Ranks")]


def tab_bar():
    tabs = []
    n = len(TABS)
    for i, (key, caption) in enumerate(TABS):
        r = rt((i / n, 0), ((i + 1) / n, 1), (0.5, 0.5), (0, 0), (-12, -24))
        tabs.append(node("Tab" + caption, [r, image(sprite="icons/tab_normal"), button("#", "DoOpenPage", i),
                                           {"type": "GUI_Menu_BattleButton", "normal": "icons/tab_normal",
                                            "selected": "icons/tab_selected"}],
                         [label("Label", caption, stretch(), 40)]))
    return node("Tabs", [rt((0, 0), (1, 0), (0.5, 0), (0, 0), (0, TAB_BAR)), image("#10131cf8")], tabs)


def page(name, children, active=False):
    # Between the wallet bar and the tabs, over the battle page's widgets.
    r = stretch((0, -(TOP_BAR + TAB_BAR)), (0, (TAB_BAR - TOP_BAR) / 2))
    return node(name, [r, image("#151924")], children, active)


def header(s):
    return label("Header", s, top(-20, (1000, 90)), 60, GOLD)


def result_label(name="Result", y=20):
    return label(name, "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, y), (1040, 70)), 32, GOOD)


# ---- gear -----------------------------------------------------------------------------------

RARITY_COLORS = ["#9aa3b5", "#5fc46a", "#4f8fe8", "#b067e0", "#f0a030"]


def equipment_row_template():
    # A row of the owned list: a rarity frame round the icon, name, level and rarity.
    frames = node("Frame", [rt((0, 0.5), (0, 0.5), (0, 0.5), (16, 0), (130, 130))], [
        node("Rarity", [stretch(), {"type": "GUI_Rarity", "rarityObjects": [
            f"#Frame/Rarity/{r}" for r in ["Common", "Great", "Rare", "Epic", "Legendary"]]}], [
            node(r, [stretch(), image(c)], active=(r == "Common"))
            for r, c in zip(["Common", "Great", "Rare", "Epic", "Legendary"], RARITY_COLORS)]),
        node("Icon", [stretch((-20, -20)), image()])])
    return node("EquipmentRow", [
        stretch(), image(CARD),
        button("#", "DoOpenOwnDetails"),
        {"type": "GUI_Equipment", "equipmentIcon": "#Frame/Icon", "equipmentName": "#Name",
         "equipmentRarity": "#RarityName", "equipmentRarityIcon": "#Frame/Rarity",
         "equipmentCurrentLevel": "#Level", "equipmentMaxLevel": "#MaxLevel",
         "selectionIcon": "#Worn", "selectedIcon": "icons/worn_badge", "deselectedIcon": "icons/blank"}], [
        frames,
        node("Worn", [rt((1, 0.5), (1, 0.5), (1, 0.5), (-330, 0), (70, 70)), image(sprite="icons/blank")]),
        label("Name", "", rt((0, 1), (0, 1), (0, 1), (170, -14), (600, 64)), 40, None, "Left"),
        label("RarityName", "", rt((0, 0), (0, 0), (0, 0), (170, 14), (300, 54)), 32, GREY, "Left"),
        label("LevelCaption", "Lv", rt((1, 0.5), (1, 0.5), (1, 0.5), (-200, 0), (60, 60)), 32, GREY),
        label("Level", "", rt((1, 0.5), (1, 0.5), (1, 0.5), (-120, 0), (80, 60)), 40),
        label("MaxLevel", "", rt((1, 0.5), (1, 0.5), (1, 0.5), (-20, 0), (100, 60)), 30, GREY),
    ])


def hero_slot(i, slot):
    path = f"#Pages/Gear/Hero/{slot}"
    return node(slot, [
        rt((i / 3, 0), ((i + 1) / 3, 1), (0.5, 0.5), (0, 0), (-24, 0)), image(CARD),
        button(f"{path}", "DoOpenOwnDetails"),
        {"type": "GUI_AutoShowHeroCurrentEquipment", "equipmentType": slot,
         "equipmentIcon": f"{path}/Icon", "equipmentName": f"{path}/Name",
         "equipmentCurrentLevel": f"{path}/Level", "detailsPanel": "#Pages/Gear/Details"}], [
        label("Slot", slot, top(-8, (300, 44)), 30, GREY),
        node("Icon", [top(-56, (130, 130)), image()]),
        label("Name", "", top(-190, (320, 50)), 30),
        label("LevelCaption", "Lv", rt((0.5, 0), (0.5, 0), (1, 0), (0, 6), (60, 44)), 28, GREY),
        label("Level", "", rt((0.5, 0), (0.5, 0), (0, 0), (4, 6), (80, 44)), 32),
    ])


def core_count(i, slot):
    return node("Core" + slot, [rt((i / 3, 0), ((i + 1) / 3, 1), (0.5, 0.5), (0, 0), (0, 0))], [
        node("Icon", [rt((0.5, 0.5), (0.5, 0.5), (1, 0.5), (-10, 0), (56, 56)), image(sprite=f"icons/core_{slot.lower()}")]),
        node("Count", [rt((0.5, 0.5), (0.5, 0.5), (0, 0.5), (0, 0), (150, 60)), text("0", 36, None, "Left"),
                       {"type": "GUI_AutoShowPlayerLootQuantity", "lootID": f"core_{slot.lower()}"}]),
    ])


def details_panel():
    p = "#Pages/Gear/Details/Panel"
    return node("Details", [
        stretch(), image("#000000a0"),
        {"type": "GUI_Equipment", "equipmentIcon": f"{p}/Icon", "equipmentName": f"{p}/Name",
         "equipmentRarity": f"{p}/RarityName", "equipmentRarityIcon": f"{p}/Rarity",
         "equipmentCurrentLevel": f"{p}/Level", "equipmentMaxLevel": f"{p}/MaxLevel",
         "equipmentDescription": f"{p}/Description",
         "equipmentUpgradeRequiredGold": f"{p}/CostGold", "equipmentUpgradeRequiredCore": f"{p}/CostCore",
         "bonusStatDisplayTemplate": f"{p}/Stats/Line",
         "buttonEquip": f"{p}/ButtonEquip", "buttonSalvage": f"{p}/ButtonSalvage",
         "buttonUpgrade": f"{p}/ButtonUpgrade", "equipmentCoreRequiredType": f"{p}/CoreIcon",
         "iconCoreTypeWeapon": "icons/core_weapon", "iconCoreTypeHat": "icons/core_hat",
         "iconCoreTypeRing": "icons/core_ring", "salvageDialog": "#Pages/Gear/Salvage",
         "textResult": f"{p}/Result", "selectionIcon": f"{p}/Worn",
         "selectedIcon": "icons/worn_badge", "deselectedIcon": "icons/blank"}], [
        node("Panel", [rt(size=(1000, 1300)), image(PANEL)], [
            node("Rarity", [top(-40, (210, 210)), {"type": "GUI_Rarity", "rarityObjects": [
                f"{p}/Rarity/{r}" for r in ["Common", "Great", "Rare", "Epic", "Legendary"]]}], [
                node(r, [stretch(), image(c)], active=(r == "Common"))
                for r, c in zip(["Common", "Great", "Rare", "Epic", "Legendary"], RARITY_COLORS)]),
            node("Icon", [top(-60, (170, 170)), image()]),
            node("Worn", [rt((0.5, 1), (0.5, 1), (0.5, 1), (170, -40), (150, 60)), image(sprite="icons/blank")]),
            label("Name", "", top(-260, (900, 70)), 50, GOLD),
            label("RarityName", "", top(-330, (400, 50)), 34, GREY),
            label("LevelCaption", "Level", rt((0.5, 1), (0.5, 1), (1, 1), (-20, -390), (200, 56)), 36, GREY),
            label("Level", "", rt((0.5, 1), (0.5, 1), (0, 1), (-10, -390), (80, 56)), 40),
            label("Of", "of", rt((0.5, 1), (0.5, 1), (0, 1), (70, -390), (60, 56)), 32, GREY),
            label("MaxLevel", "", rt((0.5, 1), (0.5, 1), (0, 1), (130, -390), (80, 56)), 40),
            label("Description", "", top(-460, (900, 100)), 30, GREY),
            node("Stats", [top(-580, (900, 300))], [
                node("Line", [top(0, (900, 56)), text("", 34)], active=False)]),
            label("CostCaption", "Next level", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 370), (400, 50)), 32, GREY),
            node("GoldIcon", [rt((0.5, 0), (0.5, 0), (1, 0.5), (-190, 320), (56, 56)), image(sprite="icons/goldcoin")]),
            label("CostGold", "", rt((0.5, 0), (0.5, 0), (0, 0.5), (-180, 320), (170, 60)), 40, None, "Left"),
            node("CoreIcon", [rt((0.5, 0), (0.5, 0), (1, 0.5), (80, 320), (56, 56)), image()]),
            label("CostCore", "", rt((0.5, 0), (0.5, 0), (0, 0.5), (90, 320), (150, 60)), 40, None, "Left"),
            label("Result", "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 220), (960, 60)), 32, GOOD),
            push_button("ButtonEquip", "Equip", rt((0.5, 0), (0.5, 0), (0.5, 0), (-320, 70), (290, 130)),
                        "#Pages/Gear/Details", "DoSetEquipmentAsCurrent", color=GREEN),
            push_button("ButtonUpgrade", "Level up", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 70), (290, 130)),
                        "#Pages/Gear/Details", "DoLevelUpEquipment", color=BLUE),
            push_button("ButtonSalvage", "Salvage", rt((0.5, 0), (0.5, 0), (0.5, 0), (320, 70), (290, 130)),
                        "#Pages/Gear/Details", "DoOpenSalvage", color=RED),
            push_button("ButtonClose", "X", rt((1, 1), (1, 1), (1, 1), (-20, -20), (110, 110)),
                        "#Pages/Gear/Details", "DoClose", color="#505a70", size=48),
        ])], active=False)


def salvage_dialog():
    p = "#Pages/Gear/Salvage/Panel"
    return node("Salvage", [
        stretch(), image("#000000b0"),
        {"type": "GUI_SalvageEquipment", "equipmentName": f"{p}/Name", "salvageGold": f"{p}/Gold",
         "salvageCore": f"{p}/Cores", "equipmentCoreRequiredType": f"{p}/CoreIcon",
         "detailsPanel": "#Pages/Gear/Details", "textResult": "#Pages/Gear/Result"}], [
        node("Panel", [rt(size=(860, 640)), image(PANEL)], [
            label("Title", "Salvage this piece?", top(-40, (800, 70)), 44, GOLD),
            label("Name", "", top(-120, (800, 60)), 38),
            label("Returns", "You get back", top(-200, (800, 50)), 32, GREY),
            node("GoldIcon", [rt((0.5, 1), (0.5, 1), (1, 1), (-200, -270), (60, 60)), image(sprite="icons/goldcoin")]),
            label("Gold", "", rt((0.5, 1), (0.5, 1), (0, 1), (-190, -270), (170, 60)), 40, None, "Left"),
            node("CoreIcon", [rt((0.5, 1), (0.5, 1), (1, 1), (90, -270), (60, 60)), image(sprite="icons/core_weapon")]),
            label("Cores", "", rt((0.5, 1), (0.5, 1), (0, 1), (100, -270), (150, 60)), 40, None, "Left"),
            *answer_buttons("#Pages/Gear/Salvage", ("ButtonConfirm", "Salvage", "DoConfirmSalvage", RED),
                            ("ButtonCancel", "Keep it", "DoClose")),
        ])], active=False)


def gear_page():
    return page("Gear", [
        header("Equipment"),
        node("Hero", [top(-130, (1040, 300))], [hero_slot(i, s) for i, s in enumerate(["Weapon", "Hat", "Ring"])]),
        node("Cores", [top(-440, (1000, 70))], [core_count(i, s) for i, s in enumerate(["Weapon", "Hat", "Ring"])]),
        node("List", [stretch((-40, -640), (0, -210)), image("#10131c"),
                      {"type": "ScrollList", "rowTemplate": "templates/ui/hub_equipment_row",
                       "rowHeight": 150, "spacing": 12},
                      {"type": "GUI_PlayerEquipmentList", "equipmentTemplate": "templates/ui/hub_equipment_row",
                       "details": "#Pages/Gear/Details"}]),
        result_label(),
        details_panel(),
        salvage_dialog(),
    ])


# ---- buffs ----------------------------------------------------------------------------------

BUFFS = [("maxhealth", "MaxHealth"), ("attackdamage", "AttackDamage"), ("attackspeed", "AttackSpeed"),
         ("collisiondamage", "CollisionDamageReduction"), ("moregold", "GoldBonus"),
         ("moreloot", "LootDropBonusChance")]


def buff_card(i, skill, total):
    col, row = i % 2, i // 2
    p = f"#Pages/Buffs/Cards/{skill}"
    return node(skill, [rt((col / 2, 1 - (row + 1) / 3), ((col + 1) / 2, 1 - row / 3), (0.5, 0.5), (0, 0), (-24, -24)),
                        image(CARD),
                        {"type": "GUI_PassiveBuff", "autoUpdateSkillID": skill, "skillName": f"{p}/Name",
                         "skillLevel": f"{p}/Level", "skillTooltip": f"{p}/Tip/Text", "skillIcon": f"{p}/Icon"}], [
        node("Icon", [rt((0, 1), (0, 1), (0, 1), (20, -20), (110, 110)), image()]),
        label("Name", "", rt((0, 1), (1, 1), (0, 1), (150, -20), (-160, 56)), 34, None, "Left"),
        label("LevelCaption", "Level", rt((0, 1), (0, 1), (0, 1), (150, -80), (120, 50)), 28, GREY, "Left"),
        label("Level", "0", rt((0, 1), (0, 1), (0, 1), (260, -80), (80, 50)), 36, None, "Left"),
        node("Tip", [rt((0, 0), (1, 0), (0.5, 0), (0, 70), (-30, 90))], [
            node("Text", [stretch(), text("", 26, GREY)])]),
        node("Total", [rt((0, 0), (1, 0), (0.5, 0), (0, 14), (-30, 56)), text("", 36, GOOD),
                       {"type": f"GUI_AutoShowPlayerCurrentPassiveBuff{total}"}]),
    ])


def buffs_page():
    return page("Buffs", [
        header("Passive buffs"),
        node("PointsCaption", [top(-120, (500, 60), -160), text("Points to spend", 36, GREY)]),
        node("Points", [top(-120, (150, 60), 140), text("0", 48, GOLD),
                        {"type": "GUI_AutoShowPlayerCurrentPassiveBuffPoints"}]),
        push_button("ButtonUpgrade", "Spend a point", top(-200, (600, 140)), "#Pages/Buffs/ButtonUpgrade",
                    "DoUpgradeRandomPassiveBuff", color=GREEN, size=44,
                    extra=[{"type": "PassiveBuffManager", "textResult": "#Pages/Buffs/Result"}]),
        label("Hint", "Each point raises a random buff that can still rise", top(-350, (1000, 50)), 28, GREY),
        label("Result", "", top(-400, (1000, 56)), 34, GOOD),
        node("Cards", [stretch((-40, -500), (0, -230))], [buff_card(i, s, t) for i, (s, t) in enumerate(BUFFS)]),
    ])


# ---- camp -----------------------------------------------------------------------------------

def reward_button(kind, slot):
    p = f"#Pages/Camp/Friends/{slot}/Friend/Reward"
    comp = {"type": f"GUI_CampFriend_{kind}", "reward": f"tables/camp_reward_{kind.lower()}",
            "textCooldownRemaining": f"{p}/Countdown", "buttonOpen": p, "payout": "#Pages/Camp/Payout"}
    return node("Reward", [rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 30), (300, 150)), image(GREEN),
                           button(p, "DoTakeLoot"), comp], [
        label("Caption", "Reward", top(-8, (280, 60)), 36),
        label("Countdown", "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 12), (280, 56)), 34, GOLD),
    ])


def friend_slot(i, slot, kind, friend_id, icon, name):
    p = f"#Pages/Camp/Friends/{slot}"
    figure = [rt((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0)), image(CARD),
              {"type": f"CampFriend_{kind}", "friendID": friend_id}]
    kids = [node("Icon", [top(-30, (200, 200)), image(sprite=icon)]),
            label("Name", name, top(-240, (320, 60)), 40, GOLD)]
    if kind in ("Cat", "Dog"):
        kids.append(reward_button(kind, slot))
        kids.append(node("Dev", [rt((0.5, 0), (0.5, 0), (0.5, 0), (0, -70), (300, 70)), {"type": "GUI_DevOnly"}], [
            push_button("ButtonHack", "dev: show", stretch(), f"{p}/Friend/Reward", "DoTakeLootHack",
                        color="#505a70", size=26)]))
    else:
        kids.append(label("Note", "Keeps the camp safe", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 60), (320, 90)), 28, GREY))
    return node(slot, [rt((i / 3, 0), ((i + 1) / 3, 1), (0.5, 0.5), (0, 0), (-20, 0)), image("#1a1f2c")], [
        label("Locked", f"Meet the {name.lower()} in a run", stretch((-30, 0)), 30, GREY),
        node("Friend", figure, kids),
    ])


def payout_panel():
    p = "#Pages/Camp/Payout"
    return node("Payout", [stretch(), image("#000000b0"),
                           {"type": "GUI_PayoutMisc", "panelMain": f"{p}/Panel", "iconReward": f"{p}/Panel/Icon",
                            "rewardName": f"{p}/Panel/Name", "rewardMessage": f"{p}/Panel/Message",
                            "panelPayout": f"{p}/Panel/Items", "payoutTemplate": f"{p}/Panel/Items/Item",
                            "openCFX": "CFX_UI_INTERACT", "itemSpacing": 260}], [
        node("Panel", [rt(size=(900, 900)), image(PANEL), {"type": "Animator", "controller": "animators/payout_panel"}], [
            node("Icon", [top(-40, (220, 220)), image()]),
            label("Name", "", top(-280, (800, 70)), 48, GOLD),
            label("Message", "", top(-360, (800, 110)), 32, GREY),
            node("Items", [top(-500, (860, 200))], [
                node("Item", [rt(size=(220, 200)), {"type": "GUI_PayoutMiscIcon", "icon": f"{p}/Panel/Items/Item/Icon",
                                                     "textQuantity": f"{p}/Panel/Items/Item/Quantity"}], [
                    node("Icon", [top(0, (120, 120)), image()]),
                    label("Quantity", "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 0), (220, 70)), 44)], active=False)]),
            push_button("ButtonClose", "Nice!", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 40), (400, 130)),
                        "#Pages/Camp/Payout", "DoHide", color=GREEN),
        ])], active=False)


def camp_page():
    friends = [("Cat", "Cat", "cat", "icons/friend_cat", "Cat"),
               ("Dog", "Dog", "dog", "icons/friend_dog", "Dog"),
               ("Snake", "Snake", "snake", "icons/friend_snake", "Snake")]
    return page("Camp", [
        header("Camp"),
        label("Hint", "Friends you meet in runs rest here", top(-110, (1000, 50)), 30, GREY),
        node("Friends", [top(-200, (1040, 640)),
                         {"type": "GUI_Camp", "friends": [f"#Pages/Camp/Friends/{s}/Friend" for s, *_ in friends]}],
             [friend_slot(i, *f) for i, f in enumerate(friends)]),
        payout_panel(),
    ])


# ---- shop -----------------------------------------------------------------------------------

PRODUCTS = ["gems_80", "gems_500", "gems_1200"]
OFFERS = [
    ("Shop_Item_GemForCore", "WeaponCores", "5 weapon cores", "core_weapon_5", "icons/core_weapon", 20,
     {"coreType": "Weapon", "corePayout": 5}),
    ("Shop_Item_GemForCore", "HatCores", "5 hat cores", "core_hat_5", "icons/core_hat", 20,
     {"coreType": "Hat", "corePayout": 5}),
    ("Shop_Item_GemForCore", "RingCores", "5 ring cores", "core_ring_5", "icons/core_ring", 20,
     {"coreType": "Ring", "corePayout": 5}),
    ("Shop_Item_GemForGold", "Gold", "1000 gold", "gold_1000", "icons/goldcoin", 30,
     {"goldPayout": 1000, "panelGoldPayout": "#Pages/Shop/GoldBanner"}),
    ("Shop_Item_GemForItem", "RandomPiece", "Mystery piece", "equipment_random", "icons/mystery_piece", 60,
     {"dropType": "Random", "randomRareChance": 0.8, "randomEpicChance": 0.15, "randomLegendaryChance": 0.05}),
    ("Shop_Item_GemForItem", "ThreeStaffs", "3 wooden staffs", "equipment_staffs", "icons/weapon_woodenstaff", 40,
     {"dropType": "Fixed", "fixedEquipmentID": "weapon_woodenstaff", "payoutQuantity": 3}),
]


def product_button(i, pid):
    p = f"#Pages/Shop/Products/P{i}"
    return node(f"P{i}", [rt((i / 3, 0), ((i + 1) / 3, 1), (0.5, 0.5), (0, 0), (-24, 0)), image("#2d5a8a"),
                          button(p, "DoPurchase"),
                          {"type": "Shop_GemProduct", "productId": pid, "textTitle": f"{p}/Title",
                           "textPrice": f"{p}/Price"}], [
        node("Icon", [top(-20, (90, 90)), image(sprite="icons/gem")]),
        label("Title", pid, top(-120, (320, 56)), 34),
        label("Price", "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 16), (300, 56)), 36, GOLD),
    ])


def offer_button(i, kind, name, caption, item_id, icon, cost, fields):
    col, row = i % 2, i // 2
    p = f"#Pages/Shop/Offers/{name}"
    item = {"type": kind, "costCurrency": "Gems", "costQuantity": cost, "itemName": caption,
            "itemID": item_id, "itemIcon": icon, **fields}
    return node(name, [rt((col / 2, 1 - (row + 1) / 3), ((col + 1) / 2, 1 - row / 3), (0.5, 0.5), (0, 0), (-24, -24)),
                       image(CARD), button(p, "DoOpenConfirmation"), item,
                       {"type": "Shop_OfferButton", "confirmation": "#Pages/Shop/Confirm",
                        "textName": f"{p}/Name", "textCost": f"{p}/Cost"}], [
        node("Icon", [rt((0, 0.5), (0, 0.5), (0, 0.5), (20, 0), (110, 110)), image(sprite=icon)]),
        label("Name", caption, rt((0, 1), (1, 1), (0, 1), (150, -24), (-160, 60)), 34, None, "Left"),
        node("GemIcon", [rt((0, 0), (0, 0), (0, 0), (150, 24), (50, 50)), image(sprite="icons/gem")]),
        label("Cost", str(cost), rt((0, 0), (0, 0), (0, 0), (210, 20), (150, 60)), 38, "#bfefff", "Left"),
    ])


def confirm_dialog():
    p = "#Pages/Shop/Confirm/Panel"
    return node("Confirm", [stretch(), image("#000000b0"),
                            {"type": "GUI_PurchaseConfirmation", "itemName": f"{p}/Name", "itemIcon": f"{p}/Icon",
                             "costCurrencyIcon": f"{p}/CostIcon", "costCurrencyQuantity": f"{p}/Cost",
                             "iconGem": "icons/gem", "iconGold": "icons/goldcoin",
                             "purchaseSuccess": "#Pages/Shop/Success", "textResult": f"{p}/Result"}], [
        node("Panel", [rt(size=(860, 720)), image(PANEL)], [
            label("Title", "Buy this?", top(-40, (800, 70)), 44, GOLD),
            node("Icon", [top(-130, (160, 160)), image()]),
            label("Name", "", top(-300, (800, 60)), 40),
            node("CostIcon", [rt((0.5, 1), (0.5, 1), (1, 1), (-10, -380), (60, 60)), image()]),
            label("Cost", "", rt((0.5, 1), (0.5, 1), (0, 1), (0, -380), (200, 60)), 44, None, "Left"),
            label("Result", "", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 200), (800, 60)), 36, GOOD),
            *answer_buttons("#Pages/Shop/Confirm", ("ButtonBuy", "Buy", "DoCheckCostFulfill", GREEN),
                            ("ButtonCancel", "Cancel", "DoDeactivate")),
        ])], active=False)


def success_panel():
    p = "#Pages/Shop/Success"
    slots = []
    for i in range(3):
        q = f"{p}/Panel/Pieces/S{i}"
        slots.append(node(f"S{i}", [rt((i / 3, 0), ((i + 1) / 3, 1), (0.5, 0.5), (0, 0), (-20, 0)), image(CARD),
                                    {"type": "GUI_Equipment", "equipmentIcon": f"{q}/Icon", "equipmentName": f"{q}/Name",
                                     "equipmentRarity": f"{q}/Rarity"}], [
            node("Icon", [top(-16, (110, 110)), image()]),
            label("Name", "", top(-130, (260, 44)), 26),
            label("Rarity", "", top(-172, (260, 40)), 24, GREY)], active=False))
    return node("Success", [stretch(), image("#000000b0"),
                            {"type": "GUI_PurchaseSuccess", "panelMain": f"{p}/Panel", "itemIcon": f"{p}/Panel/Icon",
                             "itemName": f"{p}/Panel/Name", "panelRecentEquipments": f"{p}/Panel/Pieces",
                             "recentEquipmentsIcons": [f"{p}/Panel/Pieces/S{i}" for i in range(3)]}], [
        node("Panel", [rt(size=(900, 860)), image(PANEL), {"type": "Animator", "controller": "animators/payout_panel"}], [
            label("Title", "Bought!", top(-40, (800, 70)), 48, GOLD),
            node("Icon", [top(-130, (160, 160)), image()]),
            label("Name", "", top(-300, (800, 60)), 40),
            node("Pieces", [top(-380, (840, 230))], slots),
            push_button("ButtonClose", "OK", rt((0.5, 0), (0.5, 0), (0.5, 0), (0, 40), (400, 130)),
                        p, "DoHide", color=GREEN),
        ])], active=False)


def banner(name):
    return node(name, [rt((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 300), (600, 160)), image("#2d5a8aee"),
                       {"type": "GUI_Menu_Payout", "text": f"#Pages/Shop/{name}/Text"}], [
        node("Text", [stretch(), text("", 72, GOLD)])], active=False)


def shop_page():
    return page("Shop", [
        header("Shop"),
        label("GemsCaption", "Gems", top(-110, (1000, 50)), 34, GREY),
        node("Products", [top(-170, (1040, 230))], [product_button(i, p) for i, p in enumerate(PRODUCTS)]),
        label("Result", "", top(-410, (1040, 56)), 32, GOOD),
        label("OffersCaption", "Spend gems", top(-470, (1000, 50)), 34, GREY),
        node("Offers", [stretch((-40, -620), (0, -230))], [offer_button(i, *o) for i, o in enumerate(OFFERS)]),
        confirm_dialog(),
        success_panel(),
        banner("GemBanner"),
        banner("GoldBanner"),
    ])


def hub():
    pages = ["Gear", "Buffs", "Battle", "Camp", "Shop", "Ranks"]
    return node("Hub", [stretch(),
                        {"type": "GUI_MenuPages", "pages": [f"#Pages/{p}" for p in pages],
                         "tabs": [f"#Tabs/Tab{c}" for _, c in TABS], "pageNames": [k for k, _ in TABS],
                         "startPage": 2},
                        {"type": "ShopManager", "gemPayout": "#Pages/Shop/GemBanner",
                         "textResult": "#Pages/Shop/Result"}], [
        node("Pages", [stretch()], [gear_page(), buffs_page(), node("Battle", [stretch()], active=True),
                                     camp_page(), shop_page(),
                                     # Its own template (tools/gen_leaderboard.py).
                                     page("Ranks", [{"template": "templates/ui/leaderboard"}])]),
        wallet(),
        tab_bar(),
    ])


def write(path, data):
    with open(os.path.join(ROOT, path), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    write("assets/templates/ui/hub.json", hub())
    write("assets/templates/ui/hub_equipment_row.json", equipment_row_template())
