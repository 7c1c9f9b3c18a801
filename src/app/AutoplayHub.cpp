/*
 * Decides one menu action per call from the saved player record and the panels now shown, and
 * carries it out through the caller's tap callback. Step closes covering dialogs first, then tries
 * the spending steps in a fixed order; the first to return true ends the call, so opening a page,
 * opening a panel and pressing its button take separate calls. No plan is kept in between: the
 * record and the screen are read afresh, and only the visit's counters and done flags persist.
 * NoteRun ends the visit when a run starts, so the next Step begins with those cleared.
 */
#include "app/AutoplayHub.h"

#include <string>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "meta/GUI_Equipment.h"
#include "meta/Shop.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Services.h"
#include "platform/ui/Widgets.h"
#include "run/GUI_MenuHub.h"

namespace {

// Safety nets: never stay in the menu for good.
constexpr int kMaxTapsPerVisit = 120;
// Counted in Step calls: 60 * 120 = 7200, two minutes at 60 calls a second.
constexpr int kMaxFramesPerVisit = 60 * 120;
constexpr const char* kDetails = "Canvas/Hub/Pages/Gear/Details";

Entity* Find(const std::string& path) {
    return Engine::Current()->Find(path);
}

bool Shown(const std::string& path) {
    Entity* e = Find(path);
    return e && e->activeInHierarchy();
}

// Null until the game data manager exists. Step tests for that before anything else, and the
// helpers below it rely on that test.
PlayerData* Record() {
    return GameDataManager::instance ? &GameDataManager::instance->playerData : nullptr;
}

// The result points into the record's own list, so it must not be kept across a change to that
// list.
const SaveEquipment* Worn(EquipmentType slot) {
    for (const auto& e : Record()->equipmentList)
        if (e.equipmentType == slot && e.is_equipped) return &e;
    return nullptr;
}

// What a piece adds to the hero, in attack points (a health point counts half).
float Worth(const SaveEquipment& piece) {
    using LS = EquipmentLevellingStats::StatsType;
    // For example, a piece with 40 attack, a flat health bonus of 20 and a non-flat attack bonus
    // of 5 is worth 40 + 10 + 15 = 65.
    float w = piece.upgradableStats.statsType == LS::Attack_Damage
                  ? piece.upgradableStats.value
                  : piece.upgradableStats.value / 2;
    for (const auto& b : piece.bonusStats) {
        bool flat = b.bonusType == BonusType::Flat;
        if (b.statsType == StatsType::Attack_Damage)
            w += flat ? b.finalFlatValue : 3 * b.finalFlatValue;
        if (b.statsType == StatsType::Max_Health)
            w += flat ? b.finalFlatValue / 2 : 2.5f * b.finalFlatValue;
        if (b.statsType == StatsType::Attack_Speed) w += 3 * b.finalFlatValue;
    }
    return w;
}

// The top level is max_level - 1: with max_level 10, a piece at 8 can still rise and one at 9
// cannot.
bool CanRise(const SaveEquipment& piece) {
    return piece.current_level < piece.max_level - 1;
}

int CoresOf(EquipmentType slot) {
    return GameDataManager::instance->DoGetCoreQuantityByEquipmentType(slot);
}

// The names complete the Gear/Hero path that ShowDetails taps, so they must match the entities
// there.
const char* SlotName(EquipmentType slot) {
    switch (slot) {
        case EquipmentType::Weapon:
            return "Weapon";
        case EquipmentType::Hat:
            return "Hat";
        default:
            return "Ring";
    }
}

// The order settles ties: LevelWorn and BuyWithGems replace their pick only on a strict
// improvement, so the earlier slot wins.
constexpr EquipmentType kSlots[] = {EquipmentType::Weapon, EquipmentType::Hat, EquipmentType::Ring};

// The friend must be unlocked first. After that an absent or unreadable end time counts as ready,
// and so does the exact moment the time is reached.
bool RewardReady(const std::string& friendId, const std::string& storedEnd) {
    const auto& ids = Record()->unlockedFriendsID;
    if (std::find(ids.begin(), ids.end(), friendId) == ids.end()) return false;
    if (storedEnd.empty()) return true;
    auto end = DateTime::Parse(storedEnd);
    return !end || !(Services::clock().UtcNow() < *end);
}

}  // namespace

// True means the button is there and shown, even if the tap was refused, so Step reports work
// under way and the next call tries again. Only taps that were made count towards the visit's
// limit.
bool AutoplayHub::TapPath(const TapFn& tap, const char* path) {
    Entity* e = Find(path);
    Button* b = e ? e->GetComponent<Button>() : nullptr;
    if (!b || !e->activeInHierarchy()) return false;
    if (tap(b)) ++taps_;
    return true;
}

// False when the page is already shown, which lets the caller go on to the page's own buttons in
// the same call; true means the tab was there to tap and the page has to be awaited.
bool AutoplayHub::OpenPage(const TapFn& tap, const char* tab, const char* page) {
    if (Shown(std::string("Canvas/Hub/Pages/") + page)) return false;
    return TapPath(tap, (std::string("Canvas/Hub/Tabs/Tab") + tab).c_str());
}

bool AutoplayHub::Step(const TapFn& tap) {
    if (!Record() || !Find("Canvas/Hub")) return false;
    if (!visiting_) {
        visiting_ = true;
        taps_ = 0;
        frames_ = 0;
        buffsDone_ = campDone_ = shopDone_ = false;
    }
    bool leaving = taps_ >= kMaxTapsPerVisit || ++frames_ > kMaxFramesPerVisit;
    if (frames_ > 2 * kMaxFramesPerVisit) return false;  // not even the way out answers
    if (CloseDialogs(tap)) return true;
    // Once a limit is passed these steps are skipped, but dialogs are still closed and the battle
    // page still opened. Equipping comes before levelling so that gold and cores go to the pieces
    // that stay worn, and gems come last, for what is still lacking.
    if (!leaving && (TakeCampRewards(tap) || SpendBuffPoints(tap) || EquipBetter(tap) ||
                     LevelWorn(tap) || BuyWithGems(tap)))
        return true;
    // Done (or given up): back to the battle page for the start button.
    if (Shown("Canvas/Hub/Pages/Shop/Confirm"))
        return TapPath(tap, "Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonCancel");
    if (Shown(kDetails)) return TapPath(tap, "Canvas/Hub/Pages/Gear/Details/Panel/ButtonClose");
    // With the battle page already shown this is false, which is how Step says that nothing is
    // left to do.
    return OpenPage(tap, "Battle", "Battle");
}

bool AutoplayHub::CloseDialogs(const TapFn& tap) {
    // The menu's notices first, the one drawn on top first: they cover the middle of every
    // page and the start button.
    if (Shown("Canvas/ClearedLatestProgress/Panel"))
        return TapPath(tap, "Canvas/ClearedLatestProgress/Panel/ButtonClose");
    if (Shown("Canvas/UnlockNotice/Panel"))
        return TapPath(tap, "Canvas/UnlockNotice/Panel/ButtonClose");
    if (Shown("Canvas/Hub/Pages/Camp/Payout"))
        return TapPath(tap, "Canvas/Hub/Pages/Camp/Payout/Panel/ButtonClose");
    if (Shown("Canvas/Hub/Pages/Shop/Success"))
        return TapPath(tap, "Canvas/Hub/Pages/Shop/Success/Panel/ButtonClose");
    // Salvage is left by its cancel button, so no piece is given up here.
    if (Shown("Canvas/Hub/Pages/Gear/Salvage"))
        return TapPath(tap, "Canvas/Hub/Pages/Gear/Salvage/Panel/ButtonCancel");
    return false;
}

bool AutoplayHub::TakeCampRewards(const TapFn& tap) {
    if (campDone_) return false;
    const PlayerData& pd = *Record();
    struct Friend {
        const char* id;
        const std::string& end;
        const char* button;
    };
    const Friend friends[] = {
        {"cat", pd.campFriendCatTargetCooldownDate,
         "Canvas/Hub/Pages/Camp/Friends/Cat/Friend/Reward"},
        {"dog", pd.campFriendDogTargetCooldownDate,
         "Canvas/Hub/Pages/Camp/Friends/Dog/Friend/Reward"},
    };
    for (const auto& f : friends) {
        if (!RewardReady(f.id, f.end)) continue;
        if (OpenPage(tap, "Camp", "Camp")) return true;
        Entity* e = Find(f.button);
        Button* b = e ? e->GetComponent<Button>() : nullptr;
        // The button has the last word: if the record says ready but the button is not
        // interactable, the next friend is tried.
        if (b && b->interactable && TapPath(tap, f.button)) return true;
    }
    // Holds for the whole visit, so a reward that becomes ready later waits for the next one.
    campDone_ = true;
    return false;
}

bool AutoplayHub::SpendBuffPoints(const TapFn& tap) {
    const PlayerData& pd = *Record();
    if (buffsDone_ || pd.passiveBuffPointsAvailable <= 0) return false;
    bool canRise = false;
    // Only asks whether some buff is below its top level, maxLevel - 1; which one gets the point
    // is not chosen here.
    for (const auto& b : pd.passiveBuffsList)
        canRise = canRise || b.skill_level + 1 < b.maxLevel;
    if (!canRise) {
        buffsDone_ = true;
        return false;
    }
    if (OpenPage(tap, "Buffs", "Buffs")) return true;
    return TapPath(tap, "Canvas/Hub/Pages/Buffs/ButtonUpgrade");
}

// True while the panel is still being brought up. False means it shows this piece or cannot be
// reached; callers then tap a button inside it, which TapPath refuses if it is not shown.
bool AutoplayHub::ShowDetails(const TapFn& tap, const SaveEquipment& piece) {
    if (OpenPage(tap, "Gear", "Gear")) return true;
    GUI_PlayerEquipmentList* list = GUI_PlayerEquipmentList::instance;
    // The closed panel is not found by path; the list knows it.
    GUI_Equipment* panel = list ? list->details.get() : nullptr;
    if (!panel) return false;
    if (panel->entity().activeInHierarchy()) {
        // A panel open on another piece is closed first; a later call opens the right one.
        if (panel->instanceId() == piece.instance_id) return false;
        return TapPath(tap, "Canvas/Hub/Pages/Gear/Details/Panel/ButtonClose");
    }
    if (piece.is_equipped)
        return TapPath(
            tap,
            (std::string("Canvas/Hub/Pages/Gear/Hero/") + SlotName(piece.equipmentType)).c_str());
    if (!list->list) return false;
    const auto& owned = Record()->equipmentList;
    int index = -1;
    for (size_t i = 0; i < owned.size(); ++i)
        if (owned[i].instance_id == piece.instance_id) index = static_cast<int>(i);
    if (index < 0) return false;
    // A swipe's worth brings the row fully into sight first.
    float before = list->list->scroll;
    // The piece's position in the record serves as its row number. If this call moved the list,
    // the tap waits for a later one, when the row is drawn at its new place.
    list->list->ScrollTo(index);
    Entity* row = list->list->RowOf(index);
    if (list->list->scroll != before || !row || !row->activeInHierarchy()) return true;
    if (tap(row->GetComponent<Button>())) ++taps_;
    return true;
}

bool AutoplayHub::EquipBetter(const TapFn& tap) {
    for (EquipmentType slot : kSlots) {
        const SaveEquipment* worn = Worn(slot);
        // A rival must beat the best so far by more than half a point, so near-equal pieces are
        // not swapped: against a worn 20, 20.5 stays off and 20.6 goes on. In an empty slot the
        // first piece found is the starting point.
        const SaveEquipment* best = worn;
        for (const auto& e : Record()->equipmentList)
            if (e.equipmentType == slot && (!best || Worth(e) > Worth(*best) + 0.5f)) best = &e;
        if (!best || best == worn) continue;
        SaveEquipment target = *best;
        if (ShowDetails(tap, target)) return true;
        return TapPath(tap, "Canvas/Hub/Pages/Gear/Details/Panel/ButtonEquip");
    }
    return false;
}

bool AutoplayHub::LevelWorn(const TapFn& tap) {
    const SaveEquipment* pick = nullptr;
    for (EquipmentType slot : kSlots) {
        const SaveEquipment* w = Worn(slot);
        if (!w || !CanRise(*w) || Record()->goldCoins < w->upgrade_required_gold ||
            CoresOf(slot) < w->upgrade_required_cores)
            continue;
        // The cheapest level in gold goes first, among those whose gold and cores are both at
        // hand: of weapon 300, hat 200 and ring 200, the hat is picked.
        if (!pick || w->upgrade_required_gold < pick->upgrade_required_gold) pick = w;
    }
    if (!pick) return false;
    SaveEquipment target = *pick;
    if (ShowDetails(tap, target)) return true;
    return TapPath(tap, "Canvas/Hub/Pages/Gear/Details/Panel/ButtonUpgrade");
}

bool AutoplayHub::BuyWithGems(const TapFn& tap) {
    if (Shown("Canvas/Hub/Pages/Shop/Confirm")) {
        auto* dialog =
            Find("Canvas/Hub/Pages/Shop/Confirm")->GetComponent<GUI_PurchaseConfirmation>();
        // The confirmation opened by an earlier call is settled before any new offer is weighed.
        // If its cost is not met, it is cancelled and shopping ends for this visit.
        if (dialog && dialog->currentItem && dialog->currentItem->DoCheckCostFulfill())
            return TapPath(tap, "Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonBuy");
        shopDone_ = true;
        return TapPath(tap, "Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonCancel");
    }
    if (shopDone_) return false;
    // The cores (or gold) the worn pieces' next levels lack most.
    const char* offer = nullptr;
    int cost = 0, worst = 0;
    bool needsGold = false;
    for (EquipmentType slot : kSlots) {
        const SaveEquipment* w = Worn(slot);
        if (!w || !CanRise(*w)) continue;
        // Starting worst at 0 means only real shortages count. If the weapon needs 5 cores and has
        // 3, and the hat needs 8 and has 2, the lacks are 2 and 6, so hat cores are chosen.
        int lack = w->upgrade_required_cores - CoresOf(slot);
        if (lack > worst) {
            worst = lack;
            offer = slot == EquipmentType::Weapon ? "WeaponCores"
                    : slot == EquipmentType::Hat  ? "HatCores"
                                                  : "RingCores";
            cost = 20;
        }
        needsGold = needsGold || Record()->goldCoins < w->upgrade_required_gold;
    }
    // Gold is considered only when no worn piece that can rise lacks cores.
    if (!offer && needsGold) {
        offer = "Gold";
        cost = 30;
    }
    if (!offer || Record()->gems < cost) {
        shopDone_ = true;
        return false;
    }
    if (OpenPage(tap, "Shop", "Shop")) return true;
    return TapPath(tap, (std::string("Canvas/Hub/Pages/Shop/Offers/") + offer).c_str());
}

void AutoplayHub::NoteRun(bool inRun) {
    if (!inRun) {
        heroNoted_ = false;
        return;
    }
    // Makes the next Step start a new visit, with its counters and done flags reset.
    visiting_ = false;
    if (heroNoted_) return;
    // Noted once per run, so the line reports the starting values even if they change later.
    heroNoted_ = true;
    // The values the hero's first room starts it with.
    using A = AppManager;
    heroAttack_ =
        A::playerInitialAttackDamage + A::passiveBuffAttackDamage + A::playerBonusAttackDamage;
    heroMaxHealth_ = A::playerInitialMaxHealth + A::passiveBuffMaxHealth + A::playerBonusMaxHealth;
}

// NoteRun(false) clears only the flag, so the values are still here after the run ends, until the
// next run overwrites them.
void AutoplayHub::AddRunFields(Json& line) const {
    line["heroAttack"] = heroAttack_;
    line["heroMaxHealth"] = heroMaxHealth_;
}
