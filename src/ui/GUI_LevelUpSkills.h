#pragma once
// The level-up skill choice: one pause per level gained, three skills to pick from; and the
// icon of a gained skill on the pause screen.

#include <array>

#include "platform/engine/DataAsset.h"
#include "platform/ui/Widgets.h"
#include "player/LevelUpSkillsList.h"

class GUI_LevelUpSkills_Skill : public Component {
public:
    Ref<Text> textSkillName;
    Ref<Text> textTooltip;
    Ref<Image> icon;
    LevelUpSkill currentSkill;

    void DoUpdateData(const LevelUpSkill& skill);
};

// Buttons bind "DoSelectSkill" with their index (0, 1, 2) into `skills` as the argument.
class GUI_LevelUpSkills : public Component {
public:
    static constexpr float kReopenDelay = 0.5f;

    Ref<Entity> panelMain;
    DataAsset<LevelUpSkillsList> skillList;
    std::array<Ref<GUI_LevelUpSkills_Skill>, 3> skills;
    int levelsGained = 0;
    int gainingLevelIndex = 0;

    void Awake() override;
    void Update() override;

    void DoActivate();
    void DoSelectSkill(GUI_LevelUpSkills_Skill& button);
    void DoSelectSkill(int index);
    void DoDeactivate();

    bool isOpen() const { return open_; }
    int currentLevel() const { return currentLevel_; }

private:
    Ref<Component> animator_;  // the entity's animation state machine, when it has one
    int currentLevel_ = 0;
    bool open_ = false;
};

class GUI_LevelSkillIcon : public Component {
public:
    LevelUpSkill skill;
    void DoSetSkill(const LevelUpSkill& targetSkill);
};
