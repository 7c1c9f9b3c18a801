#pragma once
// The pause screen: the two element slots with their tooltips and the skills gained in this
// run, each icon opening a tooltip box beside it.

#include <array>
#include <vector>

#include "platform/ui/Widgets.h"
#include "player/LevelUpSkill.h"

class GUI_Pause : public Component {
public:
    std::array<Ref<Image>, 2> elementIcon;
    std::array<Ref<Text>, 2> elementTooltip;
    Ref<Entity> levelSkillTemplate;  // a hidden child of the skill row
    Ref<Text> textSkillToolTip;      // inside the tooltip box, its parent
    // Clones go along the row this far apart, wrapping after `skillIconsPerRow`.
    Vector2 skillIconSpacing{130, -130};
    int skillIconsPerRow = 6;

    void OnEnable() override;
    void DoShowLevelSkillTooltip(Entity& targetSkillObject);
    // The screen's buttons; the controller is not in this template.
    void DoResume();
    void DoQuit();

    const std::vector<LevelUpSkill>& shownSkills() const { return levelSkillList; }
    const LevelUpSkill& selectedSkill() const { return currentSelectedLevelSkill; }

private:
    void ShowElements();
    void AddNewSkillIcons();
    std::vector<LevelUpSkill> levelSkillList;
    LevelUpSkill currentSelectedLevelSkill;
};

// Spawns an active copy of a hidden list-row template under the template's parent, with a
// reset local pose. Rows sit on a grid from the template's own place: `index` steps of
// `spacing`, `perRow` to a row.
Entity* CloneListRow(const Entity& rowTemplate, int index, Vector2 spacing, int perRow);
