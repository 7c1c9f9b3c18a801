#pragma once
// The settings page: volume and vibration show the current settings (the menu's operations
// change them), the version label, and the button that erases all data.

#include "platform/ui/Widgets.h"

class GUI_AutoSetVolumeLevelSlider : public Component {
public:
    Ref<Slider> slider;
    void Awake() override { slider = GetComponent<Slider>(); }
    void OnEnable() override;
};

class GUI_AutoSetIsVibrationOnToggle : public Component {
public:
    Ref<Toggle> toggle;
    void Awake() override { toggle = GetComponent<Toggle>(); }
    void OnEnable() override;
};

class GUI_AutoShowAppVersion : public Component {
public:
    Ref<Text> text;
    void Start() override { text = GetComponent<Text>(); }
    void Update() override;
    static const char* AppVersion();
};

class GUI_Options : public Component {
public:
    void DoResetAllData();
    // Asks first: erasing cannot be undone.
    void DoAskResetAllData();
};
