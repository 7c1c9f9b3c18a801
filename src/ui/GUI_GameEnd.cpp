/*
 * Fills the end screen from what the run left in AppManager and from the account data in
 * GameDataManager. Start writes the account level and bar, then sends each reward through AddLine,
 * which clones the hidden template and places the copy by the running count in lines_. The
 * progress bar works apart from that: OnEnable fixes its goal from the room counters, and Update
 * moves the slider towards it frame by frame and derives the label from the slider's position.
 */
#include "ui/GUI_GameEnd.h"

#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "run/GameManager.h"
#include "ui/GUI_Pause.h"

void GUI_LootIcon::DoSetData(const SpriteRef& sprite, int quantity) {
    if (icon) icon->sprite = sprite;
    if (textQuantity) textQuantity->text = "x" + std::to_string(quantity);
    // Lines start without a rarity. DoSetRarity shows the label again, so it has to be called
    // after this method, not before.
    if (textRarity) textRarity->entity().SetActive(false);
}

Color GUI_LootIcon::RarityColor(Rarity rarity) {
    switch (rarity) {
        case Rarity::Great:
            return {0.36f, 0.8f, 0.42f, 1};
        case Rarity::Rare:
            return {0.3f, 0.6f, 1, 1};
        case Rarity::Epic:
            return {0.72f, 0.4f, 0.95f, 1};
        case Rarity::Legendary:
            return {1, 0.7f, 0.15f, 1};
        default:
            return {0.8f, 0.8f, 0.8f, 1};
    }
}

void GUI_LootIcon::DoSetRarity(Rarity rarity) {
    if (!textRarity) return;
    textRarity->entity().SetActive(true);
    textRarity->text = EnumName(rarity);
    textRarity->color = RarityColor(rarity);
}

// Returns null without a template, a clone or a GUI_LootIcon on it. The count then stays as it
// was, so the next reward takes the same grid cell. With four lines to a row, index 5 lands one
// column across (5 % 4) and one row down (5 / 4).
GUI_LootIcon* GUI_GameEnd::AddLine(const SpriteRef& sprite, int quantity) {
    if (!lootTemplate) return nullptr;
    Entity* row = CloneListRow(*lootTemplate, lines_, lineSpacing, linesPerRow);
    GUI_LootIcon* line = row ? row->GetComponent<GUI_LootIcon>() : nullptr;
    if (!line) return nullptr;
    line->DoSetData(sprite, quantity);
    ++lines_;
    return line;
}

void GUI_GameEnd::Start() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    const PlayerData& pd = gdm->playerData;
    // Levels are stored from 0 and shown from 1: a stored 4 reads "5".
    if (textAccountLevel) textAccountLevel->text = std::to_string(pd.accountLevel + 1);
    if (sliderAccountEXP) {
        // The bar's value is the experience in hundreds; its end is the next level's need.
        const std::vector<int>* need =
            gdm->experienceData ? &gdm->experienceData->accountExperience.expToNextLevel : nullptr;
        // The level is an index into the table, so one outside it, or a need of 0, leaves the
        // slider's own maximum in place. A need of 500 with 250 earned gives an end of 5 and a
        // value of 2.5.
        if (need && pd.accountLevel >= 0 && pd.accountLevel < static_cast<int>(need->size()) &&
            (*need)[pd.accountLevel] > 0)
            sliderAccountEXP->maxValue = static_cast<float>((*need)[pd.accountLevel]) / 100.0f;
        sliderAccountEXP->SetValueWithoutNotify(static_cast<float>(pd.accountEXP) / 100.0f);
    }

    auto lootIcon = [&](const std::string& id) {
        const Loot* loot = gdm->lootData ? gdm->lootData->DoGetLootByid(id) : nullptr;
        // An unknown id still gets its line, with an empty sprite and the right quantity.
        if (!loot) Log::Warning("lootID not found = " + id);
        return loot ? loot->icon : SpriteRef{};
    };
    // Gold comes first and is not checked for 0, so a run that earned none shows "x0".
    AddLine(lootIcon("goldcoin"), AppManager::goldCoinsEarned);
    for (const SaveLoot& e : AppManager::currentLootEquipmentCollected) {
        const Equipment* def =
            gdm->equipmentData ? gdm->equipmentData->DoGetEquipmentByid(e.loot_id) : nullptr;
        if (!def) Log::Warning("equipment id not found = " + e.loot_id);
        if (GUI_LootIcon* line = AddLine(def ? def->icon : SpriteRef{}, e.quantity))
            line->DoSetRarity(e.rarity);
    }
    for (const SaveLoot& core : AppManager::currentLootCoreCollected)
        AddLine(lootIcon(core.loot_id), core.quantity);
}

void GUI_GameEnd::DoGoHome() {
    if (GameManager::instance) GameManager::instance->DoQuitGame();
}

void GUI_DefeatProgress::Awake() {
    if (!slider) slider = GetComponent<Slider>();
}

// The goal is taken anew on each enabling: 3 of 10 rooms gives 0.3. The slider's value is not
// reset here, so filling goes on from where it stands.
void GUI_DefeatProgress::OnEnable() {
    targetLevel = static_cast<float>(AppManager::totalLevelRoomCount);
    currentLevel = static_cast<float>(AppManager::currentLevelRoomIndex);
    // A world without rooms has nothing to show: an empty bar rather than a division by 0.
    targetProgressPercent = targetLevel > 0 ? currentLevel / targetLevel : 0;
}

void GUI_DefeatProgress::Update() {
    if (!slider) return;
    // From empty, a goal of 0.3 is reached after 1.5 seconds. The last step is cut to the goal,
    // and a bar already past it is set back at once.
    float v = slider->value + Time::unscaledDeltaTime() * kFillPerSecond;
    slider->SetValueWithoutNotify(v >= targetProgressPercent ? targetProgressPercent : v);
    // The label is the bar's own child unless a designer names another.
    if (!text && !textLooked_) text = GetComponentInChildren<Text>();
    // Set whether or not a label was found, so a bar without one searches its children only once.
    textLooked_ = true;
    if (text) {
        // The count climbs with the bar and lands on the rooms reached.
        int rooms = static_cast<int>(std::lround(slider->value * targetLevel));
        // Rounds to the nearest room: a bar at 0.26 of 10 rooms reads "3 / 10 rooms".
        text->text = std::to_string(rooms) + " / " + std::to_string(static_cast<int>(targetLevel)) +
                     " rooms";
    }
}

VC_REGISTER_COMPONENT(GUI_LootIcon) {
    return ComponentDef<GUI_LootIcon>("GUI_LootIcon")
        .Field("icon", &GUI_LootIcon::icon)
        .Field("textQuantity", &GUI_LootIcon::textQuantity)
        .Field("textRarity", &GUI_LootIcon::textRarity);
}

VC_REGISTER_COMPONENT(GUI_GameEnd) {
    return ComponentDef<GUI_GameEnd>("GUI_GameEnd")
        .Field("textAccountLevel", &GUI_GameEnd::textAccountLevel)
        .Field("sliderAccountEXP", &GUI_GameEnd::sliderAccountEXP)
        .Field("lootTemplate", &GUI_GameEnd::lootTemplate)
        .Field("lineSpacing", &GUI_GameEnd::lineSpacing)
        .Field("linesPerRow", &GUI_GameEnd::linesPerRow)
        .Op("DoGoHome", &GUI_GameEnd::DoGoHome);
}

VC_REGISTER_COMPONENT(GUI_DefeatProgress) {
    return ComponentDef<GUI_DefeatProgress>("GUI_DefeatProgress")
        .Field("slider", &GUI_DefeatProgress::slider)
        .Field("text", &GUI_DefeatProgress::text);
}
