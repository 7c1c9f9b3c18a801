#pragma once
// Keeps the run's gained skills alive across room reloads: one per process (or per visit to
// the menu), carrying the "levelskill" holder that every skill effect moves under. Copies in
// later loads of the scene stay inert.

#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "player/LevelUpSkillsList.h"

class Player_LevelSkills : public Component {
public:
    static Player_LevelSkills* instance;
    static constexpr int kMenuSceneIndex = 1;

    DataAsset<LevelUpSkillsList> skillList;

    void Awake() override;
    void OnDestroy() override;

    // Grants again the skills of a continued run.
    void GainSkills();
    void GainSkill(const LevelUpSkill& skill);

    // The entity tagged "levelskill"; null on an inert copy.
    Entity* skillHolder() const { return holder_.get(); }

private:
    void OnSceneLoaded(int buildIndex);
    int sceneListener_ = 0;
    Ref<Entity> holder_;
};
