#pragma once
// Health bars: one over each enemy (spawned by the enemy's health, gone when it reaches 0)
// and the hero's on the run's screen.

#include "platform/ui/Widgets.h"

class Enemy_Health;
class Player_Health;

class GUI_Health : public Component {
public:
    bool destroyRootOnDestroy = false;  // the bar is part of the enemy's own tree
    Ref<Text> textEnemyName;
    Ref<Slider> slider;
    Ref<Text> text;
    Ref<Enemy_Health> health;

    void Start() override;
    void Update() override;

    // The bar goes under the main screen layer at this place among its children.
    static constexpr int kCanvasSiblingIndex = 3;

private:
    bool isAssigned = false;
};

class GUI_PlayerHealth : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> text;

    void Start() override;
    void Update() override;

private:
    void FindHero();
    Ref<Player_Health> health;
};
