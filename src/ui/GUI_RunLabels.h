#pragma once
// Small run-screen pieces: the room number and run gold labels, and the guards that make
// screen controls inert while the game is paused.

#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"

class GUI_AutoShowCurrentRoomNumber : public Component {
public:
    Ref<Text> text;
    void Awake() override;
};

class GUI_AutoShowCurrentRunGoldCoins : public Component {
public:
    Ref<Text> text;
    void Awake() override { text = GetComponent<Text>(); }
    void Update() override;
};

class AutoDisableButtonWhenGamePaused : public Component {
public:
    Ref<Button> button;
    void Awake() override { button = GetComponent<Button>(); }
    void Update() override;
};

// On the entity of a screen layer's GraphicRaycaster: no pointer input reaches that layer
// while the game is paused.
class AutoDisableGraphicRaycastWhenGamePaused : public Component {
public:
    Ref<GraphicRaycaster> gr;
    void Awake() override { gr = GetComponent<GraphicRaycaster>(); }
    void Update() override;
};

// The run's pause button; the controller is not in the button's template.
class GUI_PauseButton : public Component {
public:
    void DoPauseGame();
};
