#pragma once
// Asks for a slow-motion period when it first runs (placed in cutscenes and set pieces).

#include <string>

#include "platform/engine/Api.h"

class ApplyingSlowMotion : public Component {
public:
    std::string identifier;
    float delay = 1;
    float desiredFreezeDuration = 5;
    float desiredTimeScale = 0.5f;
    float desiredEndTimeScale = 1;  // not used: the helper restores the scale it found
    OpBinding callback;             // not used

    void Start() override;
};
