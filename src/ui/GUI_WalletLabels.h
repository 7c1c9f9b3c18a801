#pragma once
// The player's gems and gold as the save record holds them, refreshed every frame.

#include "platform/ui/Widgets.h"

class GUI_AutoShowPlayerCurrentGems : public Component {
public:
    Ref<Text> text;
    void Start() override { text = GetComponent<Text>(); }
    void Update() override;
};

class GUI_AutoShowPlayerCurrentGoldCoins : public Component {
public:
    Ref<Text> text;
    void Start() override { text = GetComponent<Text>(); }
    void Update() override;
};
