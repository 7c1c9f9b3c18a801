/*
 * Draws the hero's level and the progress to the next one every frame. The hero's component is
 * looked up by tag until it is found, and nothing is drawn before that.
 */
#include "ui/GUI_PlayerExperiencePoints.h"

#include "player/Player_ExperiencePoints.h"

void GUI_PlayerExperiencePoints::Start() {
    FindHero();
}

void GUI_PlayerExperiencePoints::FindHero() {
    Entity* hero = engine().FindWithTag("Player");
    pep = hero ? hero->GetComponent<Player_ExperiencePoints>() : nullptr;
}

void GUI_PlayerExperiencePoints::Update() {
    if (!pep) FindHero();  // the hero may appear after the bar
    if (!pep) return;
    const int level = pep->currentLevel;
    // Returning here keeps the table below from being read for the top level, which has no next
    // need.
    if (level >= pep->maxLevel()) {
        if (slider) slider->SetValueWithoutNotify(1);
        if (text) text->text = "Level MAX";
        return;
    }
    const int needed = pep->nextLevelEXP[level];
    // 30 of 120 fills a quarter; a need of 0 shows a full bar instead of dividing by it.
    if (slider)
        slider->SetValueWithoutNotify(needed > 0 ? float(pep->currentEXP) / float(needed) : 1);
    // Levels count from 0 inside and from 1 on screen.
    if (text) text->text = "Level " + std::to_string(level + 1);
}

VC_REGISTER_COMPONENT(GUI_PlayerExperiencePoints) {
    return ComponentDef<GUI_PlayerExperiencePoints>("GUI_PlayerExperiencePoints")
        .Field("slider", &GUI_PlayerExperiencePoints::slider)
        .Field("text", &GUI_PlayerExperiencePoints::text);
}
