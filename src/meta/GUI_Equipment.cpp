/*
 * Draws the player's equipment and carries out equipping, levelling and salvaging. A view keeps
 * just the instance id of its piece and looks the record up in GameDataManager when needed, so
 * rows, details panel and salvage dialog work on the same data. The list fills its rows from the
 * player data, a row opens the details panel, and the salvage dialog must be opened on a piece
 * before its payout is confirmed. Update redraws a view from the record each frame. Changes go to
 * the player data first, and the buttons and result text follow.
 */
#include "meta/GUI_Equipment.h"

#include "core/GameDataManager.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"

namespace {
const Color kRed{1, 0.36f, 0.33f, 1};
const Color kGreen{0.45f, 0.92f, 0.45f, 1};

GameDataManager* Data() {
    return GameDataManager::instance;
}

// The equipped piece of a slot, without the record's warning for an empty slot.
const SaveEquipment* EquippedOf(EquipmentType type) {
    if (!Data()) return nullptr;
    for (const auto& e : Data()->playerData.equipmentList)
        if (e.equipmentType == type && e.is_equipped) return &e;
    return nullptr;
}

void SetText(const Ref<Text>& t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

// ---- rarity ---------------------------------------------------------------------------------

void GUI_Rarity::DoShowRarity(Rarity targetRarity) {
    // The rarity's number is the index of its object: Epic is 3, so the fourth object is shown and
    // the others are hidden. Empty places are skipped.
    for (size_t i = 0; i < rarityObjects.size(); ++i)
        if (rarityObjects[i])
            rarityObjects[i]->SetActive(static_cast<int>(i) == static_cast<int>(targetRarity));
}

// ---- one piece ------------------------------------------------------------------------------

SaveEquipment* GUI_Equipment::equipment() const {
    // Looked up by id on each call instead of keeping a pointer, which could dangle when the list
    // of pieces changes. A negative id means no piece, so callers must expect nullptr.
    return instanceId_ >= 0 && Data() ? Data()->DoGetEquipmentByInstanceID(instanceId_) : nullptr;
}

void GUI_Equipment::Start() {
    if (!selectionIcon) selectionIcon = GetComponent<Image>();
    ReadCoreCounts();
}

// Takes over the id alone; the record passed in is not copied.
void GUI_Equipment::DoSetEquipment(const SaveEquipment& targetEquipment) {
    instanceId_ = targetEquipment.instance_id;
}

void GUI_Equipment::DoClear() {
    instanceId_ = -1;
}

// Copies the three core counts out of the record. They are for display; the real check before
// paying asks GameDataManager.
void GUI_Equipment::ReadCoreCounts() {
    if (!Data()) return;
    const PlayerData& pd = Data()->playerData;
    playerCurrentCoreWeapon = pd.DoGetLootQuantityByID("core_weapon");
    playerCurrentCoreHat = pd.DoGetLootQuantityByID("core_hat");
    playerCurrentCoreRing = pd.DoGetLootQuantityByID("core_ring");
}

// A type without cores of its own counts as having none.
int GUI_Equipment::CoresOf(EquipmentType type) const {
    switch (type) {
        case EquipmentType::Weapon:
            return playerCurrentCoreWeapon;
        case EquipmentType::Hat:
            return playerCurrentCoreHat;
        case EquipmentType::Ring:
            return playerCurrentCoreRing;
        default:
            return 0;
    }
}

// Returns early when the view has no piece, leaving the widgets as they were.
void GUI_Equipment::Update() {
    const SaveEquipment* e = equipment();
    if (!e) return;
    // Rows come and go with the list; counts read each frame stay right after any spend.
    ReadCoreCounts();
    if (equipmentIcon) equipmentIcon->sprite = e->icon;
    SetText(equipmentName, e->equipmentName);
    SetText(equipmentRarity, EnumName(e->rarity));
    if (equipmentRarityIcon) equipmentRarityIcon->DoShowRarity(e->rarity);
    // current_level counts from zero while max_level is a number of levels: with a max_level of
    // 10, the highest current_level is 9, shown as 10.
    SetText(equipmentCurrentLevel, std::to_string(e->current_level + 1));
    SetText(equipmentMaxLevel, std::to_string(e->max_level));
    SetText(equipmentDescription, e->equipmentDescription);
    bool canRise = e->current_level < e->max_level - 1;
    int gold = Data() ? Data()->playerData.goldCoins : 0;
    if (equipmentUpgradeRequiredGold) {
        // At the top level the text is "MAX" and stays white; red appears when the piece could
        // rise but the gold is short. The core text below works the same way.
        equipmentUpgradeRequiredGold->text =
            canRise ? std::to_string(e->upgrade_required_gold) : "MAX";
        equipmentUpgradeRequiredGold->color =
            canRise && gold < e->upgrade_required_gold ? kRed : Color::white();
    }
    if (equipmentUpgradeRequiredCore) {
        equipmentUpgradeRequiredCore->text =
            canRise ? std::to_string(e->upgrade_required_cores) : "MAX";
        equipmentUpgradeRequiredCore->color =
            canRise && CoresOf(e->equipmentType) < e->upgrade_required_cores ? kRed
                                                                             : Color::white();
    }
    if (selectionIcon) {
        // The icon marks the row whose piece is the one worn in that slot, compared by instance
        // id.
        const SaveEquipment* worn = EquippedOf(e->equipmentType);
        selectionIcon->sprite =
            worn && worn->instance_id == e->instance_id ? selectedIcon : deselectedIcon;
    }
}

// Copies the template line beside the original and returns the copy, or nullptr when there is no
// template.
Entity* GUI_Equipment::SpawnStatLine(const std::string& text, Color color, int index) {
    Entity* original = bonusStatDisplayTemplate.get();
    if (!original) return nullptr;
    Entity* line = Instantiate(original, original->transform().parentEntity());
    if (!line) return nullptr;
    line->SetActive(true);
    if (auto* t = line->GetComponent<Text>()) {
        t->text = text;
        // A colour with zero alpha, such as Color::clear(), means the template's own colour is
        // kept.
        if (color.a > 0) t->color = color;
    }
    // Lines stack down from the template's place, the levelling line first.
    if (auto* rt = line->GetComponent<RectTransform>()) {
        const auto* from = original->GetComponent<RectTransform>();
        // Measured from the template: index 0 sits in its place and index 2 sits two spacings
        // lower.
        rt->anchoredPosition = from->anchoredPosition - Vector2{0, statLineSpacing * float(index)};
    }
    return line;
}

// Points the panel at the row's piece and rebuilds what Update does not redraw: the buttons, the
// core icon and the stat lines.
void GUI_Equipment::DoOpenDetails(GUI_Equipment& row) {
    entity().SetActive(true);
    instanceId_ = row.instanceId_;
    // Clears the message left from the piece shown before.
    ShowResult("", true);
    const SaveEquipment* e = equipment();
    if (!e) return;
    // A worn piece offers neither equipping nor salvaging.
    if (buttonEquip) buttonEquip->SetActive(!e->is_equipped);
    if (buttonSalvage) buttonSalvage->SetActive(!e->is_equipped);
    if (buttonUpgrade) buttonUpgrade->SetActive(e->current_level < e->max_level - 1);
    // Lines of the previous piece go before new ones are made. upgradableStats points at one of
    // them, so it is reset along with the vector.
    for (auto& line : bonusStats)
        if (line) Destroy(line.get());
    bonusStats.clear();
    upgradableStats = nullptr;
    ReadCoreCounts();
    if (equipmentCoreRequiredType) {
        switch (e->equipmentType) {
            case EquipmentType::Weapon:
                equipmentCoreRequiredType->sprite = iconCoreTypeWeapon;
                break;
            case EquipmentType::Hat:
                equipmentCoreRequiredType->sprite = iconCoreTypeHat;
                break;
            case EquipmentType::Ring:
                equipmentCoreRequiredType->sprite = iconCoreTypeRing;
                break;
            default:
                break;
        }
    }
    int index = 0;
    // The levelling line takes place 0 if it has a value. Otherwise the bonus lines start there,
    // and DoLevelUpEquipment makes room later if the stat appears.
    if (e->upgradableStats.value != 0) {
        upgradableStats =
            SpawnStatLine(e->upgradableStats.DoGetTooltip().tip, Color::clear(), index++);
        // Also kept in bonusStats, so the loop above destroys it the next time the panel opens.
        bonusStats.push_back(upgradableStats);
    }
    for (const auto& b : e->bonusStats) {
        Tooltip tip = b.DoGetTooltip();
        // Good bonuses are green and bad ones red; a neutral one keeps the template's colour.
        Color c = tip.tooltipType == TooltipType::Good  ? kGreen
                  : tip.tooltipType == TooltipType::Bad ? kRed
                                                        : Color::clear();
        bonusStats.push_back(SpawnStatLine(tip.tip, c, index++));
    }
}

void GUI_Equipment::DoOpenOwnDetails() {
    if (detailsPanel) detailsPanel->DoOpenDetails(*this);
}

void GUI_Equipment::DoOpenSalvage() {
    // Hands over this view, from which the dialog takes the piece's id.
    if (salvageDialog) salvageDialog->DoActivate(*this);
}

void GUI_Equipment::DoClose() {
    entity().SetActive(false);
}

void GUI_Equipment::ShowResult(const std::string& text, bool good) {
    if (!textResult) return;
    textResult->text = text;
    textResult->color = good ? kGreen : kRed;
}

// Does nothing for a piece already worn.
void GUI_Equipment::DoSetEquipmentAsCurrent() {
    SaveEquipment* e = equipment();
    if (!e || !Data() || e->is_equipped) return;
    // Copied before the record is changed, so the message below does not need the pointer again.
    std::string name = e->equipmentName;
    // Moves the stats on the hero and saves the record before anything says so.
    Data()->playerData.DoSetAsCurrentEquippedEquipment(e->equipmentType, e->instance_id);
    // The piece is worn now, so the panel drops the same two buttons that DoOpenDetails hides for
    // a worn piece.
    if (buttonEquip) buttonEquip->SetActive(false);
    if (buttonSalvage) buttonSalvage->SetActive(false);
    PlaySFX("SFX_UI_CONFIRM");
    ShowResult("Equipped " + name, true);
}

void GUI_Equipment::DoSalvageEquipment() {
    if (Data() && equipment()) Data()->playerData.DoDeleteEquipmentFromPlayerData(instanceId_);
}

// Checks everything first, then takes the payment, raises the piece and saves. If the raise fails
// the payment is put back, so the gold and cores end where they started.
void GUI_Equipment::DoLevelUpEquipment() {
    SaveEquipment* e = equipment();
    GameDataManager* gdm = Data();
    // Shared way out for a refusal: it shows the reason, if there is one, and plays the negative
    // sound.
    auto refuse = [&](const std::string& why) {
        if (!why.empty()) ShowResult(why, false);
        PlaySFX("SFX_UI_NEGATIVE");
    };
    if (!e || !gdm) return refuse("");
    if (e->current_level >= e->max_level - 1) return refuse("Already at the highest level");
    const EquipmentExperience* row =
        gdm->experienceData ? gdm->experienceData->DoGetEquipmentExperienceByRarity(e->rarity)
                            : nullptr;
    // The current level is the index of the cost to leave it: a piece at level 0 pays entry 0.
    // Both cost tables must reach that far.
    size_t lvl = static_cast<size_t>(e->current_level);
    if (!row || lvl >= row->goldRequiredToNextLevel.size() ||
        lvl >= row->coreRequiredToNextLevel.size())
        return refuse("This piece cannot rise further");
    int gold = row->goldRequiredToNextLevel[lvl];
    int cores = row->coreRequiredToNextLevel[lvl];
    PlayerData& pd = gdm->playerData;
    // Both prices are checked before either is taken, so a lack of cores does not cost gold.
    if (pd.goldCoins < gold) {
        Log::Warning("Not enough gold to upgrade!");
        return refuse("Not enough gold to upgrade! Needs " + std::to_string(gold));
    }
    if (gdm->DoGetCoreQuantityByEquipmentType(e->equipmentType) < cores) {
        Log::Warning("Not enough cores to upgrade!");
        return refuse("Not enough cores to upgrade! Needs " + std::to_string(cores));
    }
    // Kept so that the piece can be looked up again once DoUpgradeEquipment has run.
    int id = e->instance_id;
    pd.goldCoins -= gold;
    gdm->DoAddCoreQuantityByEquipmentType(e->equipmentType, -cores);
    // Tracks the cores put into this piece, and is taken back below if the raise fails.
    e->coreSpent += cores;
    ReadCoreCounts();
    if (!gdm->DoUpgradeEquipment(*e)) {
        // Nothing rose, so nothing is paid.
        pd.goldCoins += gold;
        gdm->DoAddCoreQuantityByEquipmentType(e->equipmentType, cores);
        if (SaveEquipment* back = gdm->DoGetEquipmentByInstanceID(id)) back->coreSpent -= cores;
        ReadCoreCounts();
        return refuse("This piece cannot rise further");
    }
    e = gdm->DoGetEquipmentByInstanceID(id);
    // One save of the whole record holds the payment and the new level together.
    gdm->DoSavePlayerDataToLocal();
    // Hides the button once the new level is the last one.
    if (buttonUpgrade) buttonUpgrade->SetActive(e->current_level < e->max_level - 1);
    std::string line = e->upgradableStats.DoGetTooltip().tip;
    if (!upgradableStats) {
        // The first stat line belongs to the levelling stat; the others move down one place.
        for (size_t i = 0; i < bonusStats.size(); ++i)
            if (auto* rt = bonusStats[i] ? bonusStats[i]->GetComponent<RectTransform>() : nullptr)
                rt->anchoredPosition.y -= statLineSpacing;
        // Placed at index 0 and put at the front of the vector, so the order there stays the order
        // on screen.
        upgradableStats = SpawnStatLine(line, Color::clear(), 0);
        bonusStats.insert(bonusStats.begin(), upgradableStats);
    } else if (auto* t = upgradableStats->GetComponent<Text>()) {
        t->text = line;
    }
    PlaySFX("SFX_SPELLORB_PICKUP");
    ShowResult("Level " + std::to_string(e->current_level + 1) + "!", true);
}

// ---- the hero's pieces ----------------------------------------------------------------------

void GUI_AutoShowHeroCurrentEquipment::Start() {
    // The base Start finds the selection icon and reads the core counts, so it must still run.
    GUI_Equipment::Start();
    if (const SaveEquipment* worn = EquippedOf(equipmentType)) DoSetEquipment(*worn);
}

// Follows the slot after a change of equipment: an empty slot clears the id, and a different worn
// piece replaces it. With the same piece still worn, nothing is done.
void GUI_AutoShowHeroCurrentEquipment::LateUpdate() {
    const SaveEquipment* worn = EquippedOf(equipmentType);
    if (!worn)
        DoClear();
    else if (worn->instance_id != instanceId_)
        DoSetEquipment(*worn);
}

// ---- salvage --------------------------------------------------------------------------------

void GUI_SalvageEquipment::DoActivate(GUI_Equipment& targetEquipment) {
    // A view without a piece leaves the dialog closed.
    if (const SaveEquipment* e = targetEquipment.equipment()) DoActivate(*e);
}

void GUI_SalvageEquipment::DoActivate(const SaveEquipment& targetEquipment) {
    // The id is set first so that equipment() finds the live record. The payout has to be written
    // there, and the argument is const.
    instanceId_ = targetEquipment.instance_id;
    SaveEquipment* e = equipment();
    if (!e) return;
    entity().SetActive(true);
    // Half the next level's price for each level gained: current level 3 at 150 gold returns 225,
    // and a piece at level 0 returns none. Whole-number division drops a half. DoConfirmSalvage
    // pays the stored figure, so this must run before it.
    e->salvage_returned_gold = (e->current_level * e->upgrade_required_gold) / 2;
    SetText(salvageGold, std::to_string(e->salvage_returned_gold));
    SetText(salvageCore, std::to_string(e->salvage_returned_core()));
}

void GUI_SalvageEquipment::DoConfirmSalvage() {
    SaveEquipment* e = equipment();
    GameDataManager* gdm = Data();
    // Checked again here because the piece may have been equipped or removed since the dialog
    // opened.
    if (!e || !gdm || e->is_equipped) {
        PlaySFX("SFX_UI_NEGATIVE");
        entity().SetActive(false);
        return;
    }
    // A full copy, because the delete below ends the record that e points to while its id, type
    // and name are still needed.
    SaveEquipment gone = *e;
    int gold = gone.salvage_returned_gold;
    int cores = gone.salvage_returned_core();
    // The payout goes in first so that the delete's one save holds the whole change: the
    // piece is never gone without its payout.
    gdm->playerData.goldCoins = Mathf::AddClamped(gdm->playerData.goldCoins, gold);
    gdm->DoAddCoreQuantityByEquipmentType(gone.equipmentType, cores);
    gdm->playerData.DoDeleteEquipmentFromPlayerData(gone.instance_id);
    // The dialog lets go of the piece, so a second confirm finds nothing and is refused instead of
    // paying twice.
    instanceId_ = -1;
    // Called after the delete, so the list rebuilds from the shorter record.
    if (GUI_PlayerEquipmentList::instance)
        GUI_PlayerEquipmentList::instance->DoDeleteEquipment(gone);
    PlaySFX("SFX_SALVAGE");
    entity().SetActive(false);
    if (detailsPanel) detailsPanel->DoClose();
    ShowResult("Salvaged " + gone.equipmentName + ": +" + std::to_string(gold) + " gold, +" +
                   std::to_string(cores) + " cores",
               true);
}

// ---- the list -------------------------------------------------------------------------------

GUI_PlayerEquipmentList* GUI_PlayerEquipmentList::instance = nullptr;

void GUI_PlayerEquipmentList::Awake() {
    instance = this;
    if (!list) list = GetComponent<ScrollList>();
}

void GUI_PlayerEquipmentList::OnDestroy() {
    // Clears the pointer only if it is still this list, so a newer list that has taken its place
    // stays reachable.
    if (instance == this) instance = nullptr;
}

// Compares the number of pieces with the number last shown and rebuilds on a difference. Changes
// within a piece need no rebuild, since its row redraws itself.
void GUI_PlayerEquipmentList::Update() {
    if (!Data()) return;
    if (static_cast<int>(Data()->playerData.equipmentList.size()) != shownCount_)
        CheckPlayerEquipmentDataUpdate();
}

// Gives the list its row count and a function that binds a row to the piece at its index. The
// count is noted first, so Update does not rebuild again for the same size.
void GUI_PlayerEquipmentList::CheckPlayerEquipmentDataUpdate() {
    if (!list || !Data()) return;
    if (!equipmentTemplate.empty()) list->rowTemplate = equipmentTemplate;
    shownCount_ = static_cast<int>(Data()->playerData.equipmentList.size());
    Ref<GUI_Equipment> panel = details;
    // The function captures the panel by value and not this list, and it reads the player data
    // afresh when it is called.
    list->SetItems(shownCount_, [panel](Entity& row, int item) {
        auto* g = row.GetComponent<GUI_Equipment>();
        GameDataManager* gdm = GameDataManager::instance;
        // The record may have become shorter since the count was given, so the index is checked
        // before use.
        if (!g || !gdm || item >= static_cast<int>(gdm->playerData.equipmentList.size())) return;
        g->detailsPanel = panel;
        g->DoSetEquipment(gdm->playerData.equipmentList[static_cast<size_t>(item)]);
    });
}

// Rebuilds if the piece has a row on screen, or else if the count has changed. It does not delete
// the record itself; the caller has done that.
void GUI_PlayerEquipmentList::DoDeleteEquipment(const SaveEquipment& targetEquipment) {
    for (GUI_Equipment* row : equipmentList())
        if (row->instanceId() == targetEquipment.instance_id) {
            CheckPlayerEquipmentDataUpdate();
            return;
        }
    // A piece not in sight still leaves the list's count.
    if (Data() && static_cast<int>(Data()->playerData.equipmentList.size()) != shownCount_)
        CheckPlayerEquipmentDataUpdate();
}

void GUI_PlayerEquipmentList::ClearAllGUI() {
    if (list) list->Clear();
    // No list has a size of -1, so the next Update sees a difference and fills the rows again.
    shownCount_ = -1;
}

// Collects the rows in use: active, not being destroyed and tied to an item by the list. The
// template or a spare row is passed over.
std::vector<GUI_Equipment*> GUI_PlayerEquipmentList::equipmentList() const {
    std::vector<GUI_Equipment*> out;
    if (!list) return out;
    for (Entity* child : list->transform().children())
        if (child->activeSelf() && !child->isDestroying() && list->ItemOf(*child) >= 0)
            if (auto* g = child->GetComponent<GUI_Equipment>()) out.push_back(g);
    return out;
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// A function, because the plain view, the hero's slot view and the salvage dialog build on the
// same definition. A field added here reaches all three.
ComponentDef<GUI_Equipment> EquipmentDef() {
    return ComponentDef<GUI_Equipment>("GUI_Equipment")
        .Field("equipmentIcon", &GUI_Equipment::equipmentIcon)
        .Field("equipmentName", &GUI_Equipment::equipmentName)
        .Field("equipmentRarity", &GUI_Equipment::equipmentRarity)
        .Field("equipmentRarityIcon", &GUI_Equipment::equipmentRarityIcon)
        .Field("equipmentCurrentLevel", &GUI_Equipment::equipmentCurrentLevel)
        .Field("equipmentMaxLevel", &GUI_Equipment::equipmentMaxLevel)
        .Field("equipmentDescription", &GUI_Equipment::equipmentDescription)
        .Field("equipmentUpgradeRequiredGold", &GUI_Equipment::equipmentUpgradeRequiredGold)
        .Field("equipmentUpgradeRequiredCore", &GUI_Equipment::equipmentUpgradeRequiredCore)
        .Field("bonusStatDisplayTemplate", &GUI_Equipment::bonusStatDisplayTemplate)
        .Field("buttonEquip", &GUI_Equipment::buttonEquip)
        .Field("buttonSalvage", &GUI_Equipment::buttonSalvage)
        .Field("buttonUpgrade", &GUI_Equipment::buttonUpgrade)
        .Field("equipmentCoreRequiredType", &GUI_Equipment::equipmentCoreRequiredType)
        .Field("iconCoreTypeWeapon", &GUI_Equipment::iconCoreTypeWeapon)
        .Field("iconCoreTypeHat", &GUI_Equipment::iconCoreTypeHat)
        .Field("iconCoreTypeRing", &GUI_Equipment::iconCoreTypeRing)
        .Field("selectionIcon", &GUI_Equipment::selectionIcon)
        .Field("deselectedIcon", &GUI_Equipment::deselectedIcon)
        .Field("selectedIcon", &GUI_Equipment::selectedIcon)
        .Field("detailsPanel", &GUI_Equipment::detailsPanel)
        .Field("salvageDialog", &GUI_Equipment::salvageDialog)
        .Field("textResult", &GUI_Equipment::textResult)
        .Field("statLineSpacing", &GUI_Equipment::statLineSpacing)
        .Op("DoSetEquipmentAsCurrent", &GUI_Equipment::DoSetEquipmentAsCurrent)
        .Op("DoSalvageEquipment", &GUI_Equipment::DoSalvageEquipment)
        .Op("DoLevelUpEquipment", &GUI_Equipment::DoLevelUpEquipment)
        .Op("DoOpenOwnDetails", &GUI_Equipment::DoOpenOwnDetails)
        .Op("DoOpenSalvage", &GUI_Equipment::DoOpenSalvage)
        .Op("DoClose", &GUI_Equipment::DoClose);
}
}  // namespace

VC_REGISTER_COMPONENT(GUI_Rarity) {
    return ComponentDef<GUI_Rarity>("GUI_Rarity")
        .Field("rarityObjects", &GUI_Rarity::rarityObjects);
}

VC_REGISTER_COMPONENT(GUI_Equipment) {
    return EquipmentDef();
}

// Adds the slot to watch; the rest comes from the shared definition.
VC_REGISTER_COMPONENT(GUI_AutoShowHeroCurrentEquipment) {
    return ComponentDef<GUI_AutoShowHeroCurrentEquipment>("GUI_AutoShowHeroCurrentEquipment")
        .Inherit(EquipmentDef())
        .Field("equipmentType", &GUI_AutoShowHeroCurrentEquipment::equipmentType);
}

// Adds the two payout texts and the confirm operation to the shared view.
VC_REGISTER_COMPONENT(GUI_SalvageEquipment) {
    return ComponentDef<GUI_SalvageEquipment>("GUI_SalvageEquipment")
        .Inherit(EquipmentDef())
        .Field("salvageGold", &GUI_SalvageEquipment::salvageGold)
        .Field("salvageCore", &GUI_SalvageEquipment::salvageCore)
        .Op("DoConfirmSalvage", &GUI_SalvageEquipment::DoConfirmSalvage);
}

VC_REGISTER_COMPONENT(GUI_PlayerEquipmentList) {
    return ComponentDef<GUI_PlayerEquipmentList>("GUI_PlayerEquipmentList")
        .Field("equipmentTemplate", &GUI_PlayerEquipmentList::equipmentTemplate)
        .Field("list", &GUI_PlayerEquipmentList::list)
        .Field("details", &GUI_PlayerEquipmentList::details)
        .Op("ClearAllGUI", &GUI_PlayerEquipmentList::ClearAllGUI);
}
