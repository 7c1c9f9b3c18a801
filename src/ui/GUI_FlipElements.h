#pragma once
// Mirrors a tooltip box for the right half of the screen while keeping its text readable.

#include <vector>

#include "platform/engine/Api.h"

class RectTransform;

class GUI_FlipElements : public Component {
public:
    std::vector<Ref<RectTransform>> flip;
    std::vector<Ref<RectTransform>> flipBack;

    void DoFlipX(bool inverse = true);
};
