#pragma once
// The run's experience bar and level label.

#include "platform/ui/Widgets.h"

class Player_ExperiencePoints;

class GUI_PlayerExperiencePoints : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> text;
    Ref<Player_ExperiencePoints> pep;

    void Start() override;
    void Update() override;

private:
    void FindHero();
};
