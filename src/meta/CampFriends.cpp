/*
 * Shows the friends that the save record lists as unlocked and runs the cat's and the dog's reward
 * buttons. A button reads its stored cooldown end when it is enabled, counts down in Update and
 * becomes usable again through OnCooldownOver. Taking the loot adds the reward, restarts the
 * cooldown, saves the player data and then shows the payout panel. The base class runs the
 * countdown; the cat and the dog supply the stored date, the length and the reward. That date
 * lives in GameDataManager's player data, so a change to it must be saved to outlast a restart.
 */
#include "meta/CampFriends.h"

#include <algorithm>
#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "meta/GUI_Payout.h"
#include "platform/engine/Random.h"
#include "platform/engine/Services.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"
#include "run/MenuManager.h"

// ---- reward records -------------------------------------------------------------------------

const FieldTable<CampFriendReward>& CampFriendReward::Fields() {
    // Built on the first call and shared by later ones, as a function-local static.
    static const auto t = FieldTable<CampFriendReward>()
                              .Field("rewardName", &CampFriendReward::rewardName)
                              .Field("rewardIcon", &CampFriendReward::rewardIcon)
                              .Field("rewardMessage", &CampFriendReward::rewardMessage);
    return t;
}

const FieldTable<CampFriendReward_Cat>& CampFriendReward_Cat::Fields() {
    // The name, icon and message come in through Inherit, so just the cat's own numbers are listed
    // here.
    static const auto t = FieldTable<CampFriendReward_Cat>()
                              .Inherit<CampFriendReward>()
                              .Field("minGold", &CampFriendReward_Cat::minGold)
                              .Field("maxGold", &CampFriendReward_Cat::maxGold)
                              .Field("gems", &CampFriendReward_Cat::gems)
                              .Field("cooldownInHours", &CampFriendReward_Cat::cooldownInHours);
    return t;
}

const FieldTable<CampFriendReward_Dog>& CampFriendReward_Dog::Fields() {
    static const auto t = FieldTable<CampFriendReward_Dog>()
                              .Inherit<CampFriendReward>()
                              .Field("energy", &CampFriendReward_Dog::energy)
                              .Field("attackDamage", &CampFriendReward_Dog::attackDamage)
                              .Field("maxHealth", &CampFriendReward_Dog::maxHealth)
                              .Field("cooldownInHours", &CampFriendReward_Dog::cooldownInHours);
    return t;
}

const FieldTable<StoryFriendReward_Cat>& StoryFriendReward_Cat::Fields() {
    // The buttons below read the first entry of rewardPerLevel and no other, so further entries
    // have no effect on them.
    static const auto t = FieldTable<StoryFriendReward_Cat>().Field(
        "rewardPerLevel", &StoryFriendReward_Cat::rewardPerLevel);
    return t;
}

const FieldTable<StoryFriendReward_Dog>& StoryFriendReward_Dog::Fields() {
    static const auto t = FieldTable<StoryFriendReward_Dog>().Field(
        "rewardPerLevel", &StoryFriendReward_Dog::rewardPerLevel);
    return t;
}

// ---- friends in the camp --------------------------------------------------------------------

void CampFriend::DoActivate() {
    entity().SetActive(true);
}

void CampFriend::DoDeactivate() {
    entity().SetActive(false);
}

// The panel follows the friend: the base call shows the entity, then the tab becomes usable. A
// snake without a linked panel is still shown.
void CampFriend_Snake::DoActivate() {
    CampFriend::DoActivate();
    if (linkedPanel) linkedPanel->interactable = true;
}

void CampFriend_Snake::DoDeactivate() {
    CampFriend::DoDeactivate();
    if (linkedPanel) linkedPanel->interactable = false;
}

void GUI_Camp::OnEnable() {
    CheckUnlocks();
}

// A friend is shown when its friendID stands in the record's unlocked list, compared letter for
// letter, and hidden otherwise. Without a GameDataManager the friends stay as they are.
void GUI_Camp::CheckUnlocks() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    const auto& ids = gdm->playerData.unlockedFriendsID;
    for (auto& f : friends) {
        if (!f) continue;
        if (std::find(ids.begin(), ids.end(), f->friendID) != ids.end())
            f->DoActivate();
        else
            f->DoDeactivate();
    }
}

// ---- reward buttons -------------------------------------------------------------------------

namespace {
// UTC keeps a change of time zone or daylight saving from moving the end of a cooldown.
DateTime Now() {
    return Services::clock().UtcNow();
}
}  // namespace

// The button starts off and comes on only if no cooldown is running. A missing, unreadable or past
// date falls through to SetRewardReady, so a bad stored value cannot lock the reward for good.
void GUI_CampFriend::OnEnable() {
    if (buttonOpen) buttonOpen->interactable = false;
    const std::string& stored = StoredDate();
    if (!stored.empty()) {
        if (auto end = DateTime::Parse(stored)) {
            targetCooldownDateEnd = *end;
            KeepWithinOneCooldown();
            // Zero seconds left counts as over, which agrees with the test in Update.
            if (SecondsLeft() > 0) {
                isCooldownOn = true;
                return;
            }
        } else {
            Log::Warning(entity().name + " unreadable cooldown end = " + stored);
        }
    }
    SetRewardReady();
}

// Pulls an end that lies too far ahead back to one cooldown from now. With a 22-hour cooldown and
// the clock set back 5 hours just after the loot was taken, 27 hours would remain, so the end
// moves to 22 hours from now.
void GUI_CampFriend::KeepWithinOneCooldown() {
    if (targetCooldownDateEnd.SecondsSince(Now()) <= CooldownSeconds()) return;
    // The clock went back past the cooldown's start: the wait is one whole cooldown from now,
    // stored at once so a restart does not find the far end again.
    targetCooldownDateEnd = Now().AddSeconds(CooldownSeconds());
    // StoredDate returns a reference into the player data, so this assignment changes the record
    // itself and the save below writes it out.
    StoredDate() = targetCooldownDateEnd.ToString();
    if (GameDataManager::instance) GameDataManager::instance->DoSavePlayerDataToLocal();
}

// Capped at the top but not at zero: once the end has passed the result is negative, and callers
// test for that.
double GUI_CampFriend::SecondsLeft() const {
    double left = targetCooldownDateEnd.SecondsSince(Now());
    return std::min(left, CooldownSeconds());
}

// Hours appear without padding and are left out when zero: 3725 seconds give "1:02:05" and 125
// give ":02:05". Fractions of a second are floored.
std::string GUI_CampFriend::FormatRemaining(double seconds) {
    auto total = static_cast<long long>(std::floor(seconds));
    int h = static_cast<int>((total / 3600) % 24);
    int m = static_cast<int>((total / 60) % 60);
    int s = static_cast<int>(total % 60);
    char buf[32];
    std::snprintf(buf, sizeof buf, ":%02d:%02d", m, s);
    return (h > 0 ? std::to_string(h) : std::string()) + buf;
}

// The end is corrected before the time left is read. When the wait is over, OnCooldownOver clears
// isCooldownOn, so this branch runs once per cooldown.
void GUI_CampFriend::Update() {
    if (!isCooldownOn) return;
    KeepWithinOneCooldown();
    double left = SecondsLeft();
    if (left <= 0) {
        OnCooldownOver();
        return;
    }
    if (textCooldownRemaining) textCooldownRemaining->text = FormatRemaining(left);
}

void GUI_CampFriend::SetRewardReady() {
    isCooldownOn = false;
    if (textCooldownRemaining) textCooldownRemaining->text = "NOW!";
    if (buttonOpen) buttonOpen->interactable = true;
}

// Sets the new end on the button and in the player data, but does not save. DoTakeLoot calls it
// before its own save so that one write covers both.
void GUI_CampFriend::RestartCooldown() {
    targetCooldownDateEnd = Now().AddSeconds(CooldownSeconds());
    StoredDate() = targetCooldownDateEnd.ToString();
    Log::Info(entity().name + " targetCooldownDateEnd = " + targetCooldownDateEnd.ToString());
    if (buttonOpen) buttonOpen->interactable = false;
    isCooldownOn = true;
    // Shows the full wait at once instead of leaving the old text until the next Update.
    if (textCooldownRemaining) textCooldownRemaining->text = FormatRemaining(CooldownSeconds());
}

// Turns id and quantity pairs into panel entries, in the order given. An id that the payout list
// does not know is left out, and without the list the result is empty.
std::vector<MiscPayout> GUI_CampFriend::Items(
    const std::vector<std::pair<std::string, int>>& idQuantity) {
    std::vector<MiscPayout> out;
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm || !gdm->miscPayoutList) return out;
    for (const auto& [id, quantity] : idQuantity)
        if (const MiscPayout* p = gdm->miscPayoutList->DoGetMiscPayoutByID(id)) {
            // The entry is copied first and the quantity is set on the copy, so the shared list
            // keeps its own value.
            out.push_back(*p);
            out.back().quantity = quantity;
        }
    return out;
}

// Display only: the reward must already have been added by the caller.
void GUI_CampFriend::ShowPayout(const CampFriendReward& reward, std::vector<MiscPayout> items) {
    if (payout) payout->DoShow(reward, items);
}

// The cat: gold and gems.

std::string& GUI_CampFriend_Cat::StoredDate() const {
    // The function has to return a reference even when there is no manager. This string serves
    // then and is not part of the save record.
    static std::string none;
    GameDataManager* gdm = GameDataManager::instance;
    return gdm ? gdm->playerData.campFriendCatTargetCooldownDate : none;
}

// Hours from the first reward entry, turned into seconds: 22 hours give 79200. The fixed length
// applies when no reward data is set.
double GUI_CampFriend_Cat::CooldownSeconds() const {
    return reward && !reward->rewardPerLevel.empty()
               ? static_cast<double>(reward->rewardPerLevel.front().cooldownInHours) * 3600.0
               : 22 * 3600.0;
}

// Does nothing while the cooldown runs or when the manager or reward data is missing, so the
// cooldown is not spent without a reward.
void GUI_CampFriend_Cat::DoTakeLoot() {
    GameDataManager* gdm = GameDataManager::instance;
    if (isCooldownOn || !gdm || !reward || reward->rewardPerLevel.empty()) return;
    const CampFriendReward_Cat& r = reward->rewardPerLevel.front();
    // Rolled once and kept, so the amount added to the record and the amount on the panel are the
    // same.
    int gold = Random::Range(r.minGold, r.maxGold);
    gdm->playerData.goldCoins = Mathf::AddClamped(gdm->playerData.goldCoins, gold);
    gdm->playerData.gems += r.gems;
    RestartCooldown();
    // The reward and the new cooldown reach the store in one save before the panel shows.
    gdm->DoSavePlayerDataToLocal();
    ShowPayout(r, Items({{"gold", gold}, {"gem", r.gems}}));
    PlaySFX("SFX_CHEST_PAYOUT");
}

// Has a body only when VIALCASTER_DEV is defined. It shows a payout and restarts the cooldown but
// adds no gold or gems, and it does not wait for a running cooldown.
void GUI_CampFriend_Cat::DoTakeLootHack() {
#ifdef VIALCASTER_DEV
    if (!reward || reward->rewardPerLevel.empty()) return;
    const CampFriendReward_Cat& r = reward->rewardPerLevel.front();
    ShowPayout(r, Items({{"gold", Random::Range(r.minGold, r.maxGold)}, {"gem", r.gems}}));
    RestartCooldown();
#endif
}

// The dog: energy now, and attack and health for the next run.

std::string& GUI_CampFriend_Dog::StoredDate() const {
    static std::string none;
    GameDataManager* gdm = GameDataManager::instance;
    return gdm ? gdm->playerData.campFriendDogTargetCooldownDate : none;
}

// Same rule as the cat's with the dog's own fallback: 10 hours give 36000 seconds.
double GUI_CampFriend_Dog::CooldownSeconds() const {
    return reward && !reward->rewardPerLevel.empty()
               ? static_cast<double>(reward->rewardPerLevel.front().cooldownInHours) * 3600.0
               : 10 * 3600.0;
}

// Replaces the base version, so a countdown that ends on screen reads "00:00". When the button is
// next enabled, OnEnable goes through SetRewardReady and the text becomes "NOW!".
void GUI_CampFriend_Dog::OnCooldownOver() {
    isCooldownOn = false;
    if (textCooldownRemaining) textCooldownRemaining->text = "00:00";
    if (buttonOpen) buttonOpen->interactable = true;
}

// Uses the cat's guards, but the reward goes to two places: energy to its own stored key, and
// attack and health to AppManager's bonus values.
void GUI_CampFriend_Dog::DoTakeLoot() {
    GameDataManager* gdm = GameDataManager::instance;
    if (isCooldownOn || !gdm || !reward || reward->rewardPerLevel.empty()) return;
    const CampFriendReward_Dog& r = reward->rewardPerLevel.front();
    // The energy has its own stored key; it goes first, so a stop between the two writes
    // leaves the reward given rather than lost.
    if (MenuManager::instance) {
        MenuManager::instance->UpdateEnergy(r.energy);
    } else {
        // With no MenuManager to do it, the running value and the stored key are both updated here
        // and must stay equal.
        AppManager::currentEnergy += r.energy;
        Services::store().SetInt("energy", AppManager::currentEnergy);
    }
    // Added to what is already there, so bonuses not yet used up stack with the new ones.
    AppManager::playerBonusAttackDamage += r.attackDamage;
    AppManager::playerBonusMaxHealth += r.maxHealth;
    RestartCooldown();
    gdm->DoSavePlayerDataToLocal();
    // The ids must match entries of the payout list, or Items drops that line from the panel.
    ShowPayout(r, Items({{"energy", r.energy},
                         {"attackdamage", r.attackDamage},
                         {"maxhealth", r.maxHealth}}));
    PlaySFX("SFX_CHEST_PAYOUT");
}

// As with the cat, this shows the panel and restarts the cooldown without granting energy or
// bonuses.
void GUI_CampFriend_Dog::DoTakeLootHack() {
#ifdef VIALCASTER_DEV
    if (!reward || reward->rewardPerLevel.empty()) return;
    const CampFriendReward_Dog& r = reward->rewardPerLevel.front();
    ShowPayout(r, Items({{"energy", r.energy},
                         {"attackdamage", r.attackDamage},
                         {"maxhealth", r.maxHealth}}));
    RestartCooldown();
#endif
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(CampFriend) {
    // The friend types below name friendID again because their definitions do not inherit this
    // one.
    return ComponentDef<CampFriend>("CampFriend").Field("friendID", &CampFriend::friendID);
}

VC_REGISTER_COMPONENT(CampFriend_Cat) {
    return ComponentDef<CampFriend_Cat>("CampFriend_Cat")
        .Field("friendID", &CampFriend_Cat::friendID)
        .Field("linkedPanel", &CampFriend_Cat::linkedPanel);
}

VC_REGISTER_COMPONENT(CampFriend_Dog) {
    return ComponentDef<CampFriend_Dog>("CampFriend_Dog")
        .Field("friendID", &CampFriend_Dog::friendID);
}

VC_REGISTER_COMPONENT(CampFriend_Snake) {
    return ComponentDef<CampFriend_Snake>("CampFriend_Snake")
        .Field("friendID", &CampFriend_Snake::friendID)
        .Field("linkedPanel", &CampFriend_Snake::linkedPanel);
}

// CheckUnlocks is also registered as an operation, so the check can be run by name as well as from
// OnEnable.
VC_REGISTER_COMPONENT(GUI_Camp) {
    return ComponentDef<GUI_Camp>("GUI_Camp")
        .Field("friends", &GUI_Camp::friends)
        .Op("CheckUnlocks", &GUI_Camp::CheckUnlocks);
}

namespace {
// The two buttons differ in the type of reward, so the shared definition is a template. A field
// added here reaches both the cat and the dog.
template <class T>
ComponentDef<T> RewardButtonDef(const char* name) {
    return ComponentDef<T>(name)
        .Field("reward", &T::reward)
        .Field("textLootName", &T::textLootName)
        .Field("textCooldownRemaining", &T::textCooldownRemaining)
        .Field("iconLoot", &T::iconLoot)
        .Field("buttonOpen", &T::buttonOpen)
        .Field("payout", &T::payout)
        .Op("DoTakeLoot", &T::DoTakeLoot)
        .Op("DoTakeLootHack", &T::DoTakeLootHack);
}
}  // namespace

VC_REGISTER_COMPONENT(GUI_CampFriend_Cat) {
    return RewardButtonDef<GUI_CampFriend_Cat>("GUI_CampFriend_Cat");
}

VC_REGISTER_COMPONENT(GUI_CampFriend_Dog) {
    return RewardButtonDef<GUI_CampFriend_Dog>("GUI_CampFriend_Dog");
}
