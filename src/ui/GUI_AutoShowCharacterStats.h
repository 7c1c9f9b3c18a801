#pragma once
// The menu's two character statistics, kept current every frame.

#include "platform/ui/Widgets.h"

class GUI_AutoShowCharacterStats_AttackDamage : public Component {
public:
    Ref<Text> text;
    void Awake() override;
    void Update() override;
};

class GUI_AutoShowCharacterStats_Health : public Component {
public:
    Ref<Text> text;
    void Awake() override;
    void Update() override;
};
