#pragma once
// Answers the boot's login offer when nobody can: headless runs without the bot press the
// button the settings name ("headless.loginOffer": "No" or "OK"), through the real widget.

#include "platform/engine/Engine.h"

class HeadlessAnswerer : public EngineSystem {
public:
    explicit HeadlessAnswerer(std::string loginAnswer) : loginAnswer_(std::move(loginAnswer)) {}
    void AfterUpdate() override;

private:
    std::string loginAnswer_;
};

// Presses the dialog button whose label reads `label`; false when there is none shown.
bool PressDialogButton(const std::string& label);
