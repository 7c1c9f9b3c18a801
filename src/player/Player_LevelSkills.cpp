#include "player/Player_LevelSkills.h"

#include <algorithm>

#include "core/AppManager.h"
#include "player/LevelSkillEffect.h"

Player_LevelSkills* Player_LevelSkills::instance = nullptr;

void Player_LevelSkills::Awake() {
    if (instance && instance != this) return;
    instance = this;
    if (skillList) skillList->gainedSkills.clear();
    Ref<Player_LevelSkills> self = this;
    sceneListener_ = engine().AddSceneLoadedListener([self](const std::string&, int index) {
        if (self) self->OnSceneLoaded(index);
    });
    // Only a root survives scene loads; kept under a scene entity it would keep that one too.
    if (entity().transform().parentEntity())
        entity().transform().SetParent(static_cast<Entity*>(nullptr));
    engine().DontDestroyOnLoad(&entity());
    Entity* holder = engine().CreateEntity("LevelSkillEffects", &entity());
    holder->tag = "levelskill";
    holder_ = holder;
    Invoke("GainSkills", 0.5f);
}

void Player_LevelSkills::OnDestroy() {
    if (instance != this) return;
    instance = nullptr;
    engine().RemoveSceneLoadedListener(sceneListener_);
}

void Player_LevelSkills::GainSkills() {
    // Granting may log and spawn; walk a copy in case a listener edits the list.
    auto saved = AppManager::lastSavedSkillList;
    if (saved.empty()) return;
    for (const auto& skill : saved)
        GainSkill(skill);
    // The skills act when first updated; the health they add was already in the saved run,
    // so put it back once they have.
    int health = AppManager::playerCurrentHealth;
    Invoke(
        [health] {
            AppManager::playerCurrentHealth = std::min(health, AppManager::playerCurrentMaxHealth);
        },
        0.1f, "RestoreSavedHealth");
}

void Player_LevelSkills::GainSkill(const LevelUpSkill& skill) {
    if (!skillList) {
        Log::Warning(entity().name + " has no skill table; cannot grant " + skill.skillName);
        return;
    }
    const LevelUpSkill* record = skillList->DoGetLevelUpSkillByName(skill.skillName);
    skillList->gainedSkills.push_back(record ? *record : skill);
    if (record) LevelSkillEffect::DoSpawn(*record);
}

void Player_LevelSkills::OnSceneLoaded(int buildIndex) {
    if (buildIndex != kMenuSceneIndex) return;
    engine().RemoveSceneLoadedListener(sceneListener_);
    sceneListener_ = 0;
    instance = nullptr;
    // Switched off at once so no effect acts on the menu's state before the end of the frame.
    entity().SetActive(false);
    Destroy(&entity());
}

VC_REGISTER_COMPONENT(Player_LevelSkills) {
    return ComponentDef<Player_LevelSkills>("Player_LevelSkills")
        .Field("skillList", &Player_LevelSkills::skillList)
        .Op("GainSkills", &Player_LevelSkills::GainSkills);
}
