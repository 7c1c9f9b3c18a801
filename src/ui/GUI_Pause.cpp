/*
 * Brings the pause screen up to date each time it is enabled: the elements are redrawn in full,
 * while icons are added only for skills gained since the last time. An icon's button leads to
 * DoShowLevelSkillTooltip, which fills the one shared tooltip box, moves it to the icon and sets
 * its mirroring. levelSkillList also tells how many icons exist, so it has to grow in step with
 * the clones. CloneListRow does the grid placement, for the end screen's reward lines too.
 */
#include "ui/GUI_Pause.h"

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/ui/RectTransform.h"
#include "player/Player_LevelSkills.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"
#include "ui/GUI_FlipElements.h"
#include "ui/GUI_LevelUpSkills.h"

Entity* CloneListRow(const Entity& rowTemplate, int index, Vector2 spacing, int perRow) {
    Entity* parent = rowTemplate.transform().parentEntity();
    Entity* row = Instantiate(&rowTemplate, parent);
    if (!row) return nullptr;
    row->SetActive(true);
    Transform& t = row->transform();
    t.localPosition = {};
    t.localRotation = Quaternion::identity();
    t.localScale = {1, 1, 1};
    auto* rect = row->GetComponent<RectTransform>();
    const auto* base = rowTemplate.GetComponent<RectTransform>();
    if (rect && base) {
        // A row length of 0 or less counts as 1, which avoids a division by 0. Index 7 with 6 to a
        // row and a spacing of (130, -130) gives column 1, row 1, an offset of (130, -130) from
        // the template.
        perRow = perRow > 0 ? perRow : 1;
        rect->anchoredPosition = {
            base->anchoredPosition.x + spacing.x * static_cast<float>(index % perRow),
            base->anchoredPosition.y + spacing.y * static_cast<float>(index / perRow)};
    }
    return row;
}

namespace {
// An empty slot stays null, which ShowElements takes as nothing to show.
SpellElementRef TableEntry(const SpellElementRef& slot) {
    if (!slot) return nullptr;
    LevelManager* lm = LevelManager::instance;
    if (lm && lm->spellData)
        if (auto entry = lm->spellData->DoGetSpellElementByElement(slot->element)) return entry;
    return slot;  // no table in this scene: the slot's own record still has its icon
}

// The hero's own list comes first, the game data's second, and null means neither exists. The
// result points at the live list, not a copy.
const std::vector<LevelUpSkill>* GainedSkills() {
    if (Player_LevelSkills* pls = Player_LevelSkills::instance; pls && pls->skillList)
        return &pls->skillList->gainedSkills;
    GameDataManager* gdm = GameDataManager::instance;
    return gdm && gdm->levelSkillData ? &gdm->levelSkillData->gainedSkills : nullptr;
}
}  // namespace

void GUI_Pause::OnEnable() {
    ShowElements();
    AddNewSkillIcons();
}

void GUI_Pause::ShowElements() {
    const SpellElementRef entry[2] = {TableEntry(AppManager::currentElements[0]),
                                      TableEntry(AppManager::currentElements[1])};
    for (int i = 0; i < 2; ++i)
        if (elementIcon[i]) {
            // An empty slot hides its image, so no icon from an earlier pause stays visible.
            elementIcon[i]->SetEnabled(entry[i] != nullptr);
            if (entry[i]) elementIcon[i]->sprite = entry[i]->spellIcon;
        }
    if (elementTooltip[0]) elementTooltip[0]->text = entry[0] ? entry[0]->tooltipLevel1 : "";
    if (elementTooltip[1]) {
        // Two equal elements give the second slot its level 2 text. If the first slot is empty,
        // the second shows level 1.
        bool same = entry[0] && entry[1] && entry[0]->element == entry[1]->element;
        elementTooltip[1]->text =
            !entry[1] ? "" : (same ? entry[1]->tooltipLevel2 : entry[1]->tooltipLevel1);
    }
}

void GUI_Pause::AddNewSkillIcons() {
    const std::vector<LevelUpSkill>* gained = GainedSkills();
    if (!gained || !levelSkillTemplate) return;
    // The listener is stored in the button, so it holds references it can test, and does nothing
    // once the screen or the icon is gone.
    Ref<GUI_Pause> self = this;
    // Icons are only ever added: a skill once gained stays for the run.
    for (size_t i = levelSkillList.size(); i < gained->size(); ++i) {
        // The loop index is also the grid place: with 4 icons shown and 6 skills gained, this adds
        // places 4 and 5.
        Entity* icon = CloneListRow(*levelSkillTemplate, static_cast<int>(i), skillIconSpacing,
                                    skillIconsPerRow);
        // The skill is not recorded, so the next enabling tries again from this one.
        if (!icon) break;
        if (auto* gui = icon->GetComponent<GUI_LevelSkillIcon>()) gui->DoSetSkill((*gained)[i]);
        if (auto* button = icon->GetComponent<Button>()) {
            Ref<Entity> target = icon;
            button->AddListener([self, target] {
                if (self && target) self->DoShowLevelSkillTooltip(*target);
            });
        }
        levelSkillList.push_back((*gained)[i]);
    }
}

void GUI_Pause::DoShowLevelSkillTooltip(Entity& targetSkillObject) {
    // Without a GUI_LevelSkillIcon on the target, the previous selection and its text remain.
    if (auto* gui = targetSkillObject.GetComponent<GUI_LevelSkillIcon>())
        currentSelectedLevelSkill = gui->skill;
    if (textSkillToolTip) textSkillToolTip->text = currentSelectedLevelSkill.tooltip;
    Entity* box = textSkillToolTip ? textSkillToolTip->transform().parentEntity() : nullptr;
    auto* boxRect = box ? box->GetComponent<RectTransform>() : nullptr;
    if (!boxRect) return;
    box->SetActive(true);
    // The box and the skill row share a parent: the icon's place there is the row's offset
    // plus the icon's own.
    Vector2 at;
    // Adds up offsets from the icon to just below the shared parent: an icon at (260, 0) in a row
    // at (-200, 50) gives (60, 50).
    for (Entity* e = &targetSkillObject; e && e != box->transform().parentEntity();
         e = e->transform().parentEntity())
        if (auto* r = e->GetComponent<RectTransform>()) at = at + r->anchoredPosition;
    boxRect->anchoredPosition = at;
    // Called for both halves, as the same box may have been mirrored for an earlier icon. An x of
    // 60 passes true; exactly 0 passes false.
    if (auto* flip = box->GetComponent<GUI_FlipElements>()) flip->DoFlipX(at.x > 0);
}

void GUI_Pause::DoResume() {
    if (GameManager::instance) GameManager::instance->DoUnpauseGame();
}

void GUI_Pause::DoQuit() {
    if (GameManager::instance) GameManager::instance->DoQuitGame();
}

VC_REGISTER_COMPONENT(GUI_Pause) {
    return ComponentDef<GUI_Pause>("GUI_Pause")
        .Field("elementIcon", &GUI_Pause::elementIcon)
        .Field("elementTooltip", &GUI_Pause::elementTooltip)
        .Field("levelSkillTemplate", &GUI_Pause::levelSkillTemplate)
        .Field("textSkillToolTip", &GUI_Pause::textSkillToolTip)
        .Field("skillIconSpacing", &GUI_Pause::skillIconSpacing)
        .Field("skillIconsPerRow", &GUI_Pause::skillIconsPerRow)
        .Op("DoResume", &GUI_Pause::DoResume)
        .Op("DoQuit", &GUI_Pause::DoQuit);
}
