#include "ui/GUI_LevelUpSkills.h"

#include "core/AppManager.h"
#include "player/LevelSkillEffect.h"
#include "presentation/SoundManager.h"

#if __has_include("platform/anim/Animator.h")
#include "platform/anim/Animator.h"
#define VC_HAVE_ANIMATOR 1
#endif

void GUI_LevelUpSkills_Skill::DoUpdateData(const LevelUpSkill& skill) {
    currentSkill = skill;
    if (textSkillName) textSkillName->text = skill.skillName;
    if (textTooltip) textTooltip->text = skill.tooltip;
    if (icon) icon->sprite = skill.spellIcon;
}

void GUI_LevelUpSkills::Awake() {
#ifdef VC_HAVE_ANIMATOR
    animator_ = GetComponent<Animator>();
#endif
    // Levels gained in earlier rooms were offered there.
    if (AppManager::currentLevelRoomIndex > 0) currentLevel_ = AppManager::playerCurrentLevel;
}

void GUI_LevelUpSkills::Update() {
    if (currentLevel_ >= AppManager::playerCurrentLevel) return;
    int gained = AppManager::playerCurrentLevel - currentLevel_;
    currentLevel_ = AppManager::playerCurrentLevel;
    // Levels that arrive while a batch is still open or about to reopen join it, so no
    // choice is lost and no second reopening is scheduled.
    if (gainingLevelIndex < levelsGained) {
        levelsGained += gained;
        return;
    }
    levelsGained = gained;
    gainingLevelIndex = 0;
    DoActivate();
}

void GUI_LevelUpSkills::DoActivate() {
    std::vector<const LevelUpSkill*> offer;
    if (skillList) offer = skillList->DoGet3RandomSkills();
    if (offer.empty()) {
        // Nothing left to offer: pausing would leave the player with no way out.
        Log::Warning(entity().name + " has no skill to offer; the level-up choice is skipped");
        gainingLevelIndex = levelsGained;
        return;
    }
    AppManager::isGamePaused = true;
    if (panelMain) panelMain->SetActive(true);
    open_ = true;
    Time::SetTimeScale(0);
#ifdef VC_HAVE_ANIMATOR
    if (auto* a = animator_.As<Animator>().get()) a->Play("LEVELUP_APPEAR", 0, 0);
#endif
    for (size_t i = 0; i < skills.size(); ++i) {
        GUI_LevelUpSkills_Skill* button = skills[i].get();
        if (!button) continue;
        // With fewer than three skills the spare buttons are hidden.
        bool used = i < offer.size();
        button->entity().SetActive(used);
        if (used) button->DoUpdateData(*offer[i]);
    }
}

void GUI_LevelUpSkills::DoSelectSkill(int index) {
    if (index < 0 || index >= static_cast<int>(skills.size()) || !skills[index]) {
        Log::Warning(entity().name + " has no skill button " + std::to_string(index));
        return;
    }
    DoSelectSkill(*skills[index]);
}

void GUI_LevelUpSkills::DoSelectSkill(GUI_LevelUpSkills_Skill& button) {
    // One choice per opening, however many presses reach us.
    if (!open_) return;
    LevelUpSkill chosen = button.currentSkill;
    Log::Info("Gained ability = " + chosen.skillName);
    if (skillList) skillList->gainedSkills.push_back(chosen);
    PlaySFX("SFX_SELECTSKILL");
    // An unknown name has been logged by the lookup; the run goes on without the effect.
    const LevelUpSkill* record =
        skillList ? skillList->DoGetLevelUpSkillByName(chosen.skillName) : nullptr;
    if (record) LevelSkillEffect::DoSpawn(*record);
    DoDeactivate();
}

void GUI_LevelUpSkills::DoDeactivate() {
    AppManager::isGamePaused = false;
    if (panelMain) panelMain->SetActive(false);
    open_ = false;
    Time::SetTimeScale(1);
    gainingLevelIndex += 1;
    // Game time runs again, so the reopening waits in game time like everything else.
    if (gainingLevelIndex < levelsGained) Invoke("DoActivate", kReopenDelay);
}

void GUI_LevelSkillIcon::DoSetSkill(const LevelUpSkill& targetSkill) {
    skill = targetSkill;
    if (auto* image = GetComponent<Image>()) image->sprite = skill.spellIcon;
}

VC_REGISTER_COMPONENT(GUI_LevelUpSkills_Skill) {
    return ComponentDef<GUI_LevelUpSkills_Skill>("GUI_LevelUpSkills_Skill")
        .Field("textSkillName", &GUI_LevelUpSkills_Skill::textSkillName)
        .Field("textTooltip", &GUI_LevelUpSkills_Skill::textTooltip)
        .Field("icon", &GUI_LevelUpSkills_Skill::icon);
}

VC_REGISTER_COMPONENT(GUI_LevelUpSkills) {
    return ComponentDef<GUI_LevelUpSkills>("GUI_LevelUpSkills")
        .Field("panelMain", &GUI_LevelUpSkills::panelMain)
        .Field("skillList", &GUI_LevelUpSkills::skillList)
        .Field("skills", &GUI_LevelUpSkills::skills)
        .Op("DoActivate", &GUI_LevelUpSkills::DoActivate)
        .Op("DoSelectSkill", &GUI_LevelUpSkills::DoSelectSkill)
        .Op("DoDeactivate", &GUI_LevelUpSkills::DoDeactivate);
}

VC_REGISTER_COMPONENT(GUI_LevelSkillIcon) {
    return ComponentDef<GUI_LevelSkillIcon>("GUI_LevelSkillIcon");
}
