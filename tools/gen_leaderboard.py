#!/usr/bin/env python3
"""Writes the menu's leaderboard page (assets/templates/ui/leaderboard.json) and its row
(leaderboard_row.json). The hub shows the page under its "Ranks" tab. Edit the layout here and
run it again."""

from gen_hub import (BLUE, GOLD, GREEN, GREY, CARD, image, label, node, push_button, rt, stretch,
                     text, top, write)

ROW = 110
SHARE = "#8a5cc0"
OWN = "#3d4f7a"  # the player's own row
WORLDS = [("Grand_Garden", "Grand Garden"), ("Kindled_Kitchen", "Kindled Kitchen")]


def row_template():
    return node("RankingRow", [stretch(), image(CARD),
                               {"type": "GUI_RankingEntry", "textRanking": "#Rank", "textTime": "#Time",
                                "textName": "#Name", "imageProfilePhoto": "#Photo", "icon": "#Photo",
                                "ownRowColor": OWN}], [
        label("Rank", "", rt((0, 0.5), (0, 0.5), (0, 0.5), (10, 0), (90, 80)), 44, GOLD),
        node("Photo", [rt((0, 0.5), (0, 0.5), (0, 0.5), (110, 0), (90, 90)), image("#3a4360")]),
        label("Name", "", rt((0, 0.5), (1, 0.5), (0, 0.5), (220, 0), (-470, 80)), 40, None, "Left"),
        label("Time", "", rt((1, 0.5), (1, 0.5), (1, 0.5), (-20, 0), (230, 80)), 40, GOLD, "Right"),
    ])


def world_list(i, key, caption):
    # Two lists share the panel, one above the other.
    half = 1 / len(WORLDS)
    r = rt((0, 1 - (i + 1) * half), (1, 1 - i * half), (0.5, 0.5), (0, 0), (0, -16))
    p = f"#Panel/{key}"
    return node(key, [r], [
        label("Title", caption, top(0, (1000, 70)), 44, GREY),
        node("List", [stretch((-20, -80), (0, -40)), image("#10131c"),
                      {"type": "ScrollList", "rowTemplate": "templates/ui/leaderboard_row",
                       "rowHeight": ROW, "spacing": 10},
                      {"type": "GUI_Leaderboard_World", "worldName": key,
                       "rankingTemplate": "templates/ui/leaderboard_row", "textEmpty": f"{p}/Empty/Label"}]),
        node("Empty", [stretch((-20, -80), (0, -40))], [
            label("Label", "No times yet", stretch(), 36, GREY)]),
    ])


def page():
    return node("Leaderboard", [stretch(),
                                {"type": "GUI_Leaderboard", "buttonLogin": "#ButtonLogin",
                                 "panelLeaderboard": "#Panel", "buttonRankFilter": "#ButtonRankFilter",
                                 "buttonInviteFriend": "#ButtonInviteFriend", "buttonShare": "#ButtonShare",
                                 "textRankFilter": "#ButtonRankFilter/Label", "textLogin": "#ButtonLogin/Label",
                                 "worlds": [f"#Panel/{k}/List" for k, _ in WORLDS]}], [
        label("Header", "Fastest clears", top(-20, (1000, 90)), 60, GOLD),
        push_button("ButtonLogin", "Login", rt((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (700, 150)),
                    "#", "DoLoginFacebook", color=BLUE, size=44),
        push_button("ButtonRankFilter", "Showing: friends", top(-130, (500, 110), -260),
                    "#", "DoToggleRankFilter", color=BLUE, size=40),
        push_button("ButtonInviteFriend", "Invite friends", top(-130, (500, 110), 260),
                    "#ButtonInviteFriend", "DoInviteFriend", color=GREEN, size=40,
                    extra=[{"type": "GUI_Facebook_InviteFriend"}]),
        # Beside the header: what is shared is these times.
        push_button("ButtonShare", "Share", top(-15, (220, 100), 405),
                    "#ButtonShare", "DoShare", color=SHARE, size=40,
                    extra=[{"type": "GUI_Facebook_Share", "leaderboard": "#"}]),
        # Hidden until the page knows of a login, so nothing is fetched before one.
        node("Panel", [stretch((0, -270), (0, -135))],
             [world_list(i, k, c) for i, (k, c) in enumerate(WORLDS)], active=False),
    ])


if __name__ == "__main__":
    write("assets/templates/ui/leaderboard.json", page())
    write("assets/templates/ui/leaderboard_row.json", row_template())
