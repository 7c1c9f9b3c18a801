#pragma once
// The full-screen flash: an overlay image that jumps to a colour and fades out in game time.

#include "platform/ui/Widgets.h"

class FlashManager : public Component {
public:
    static FlashManager* instance;

    Ref<Image> image;  // the first image among the entity's descendants
    bool isLerping = false;
    float lerp = 0;
    float targetDuration = 0.1f;
    Color targetColour = Color::white();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void DoActivate();  // white, 0.1 s
    void DoActivate(Color colour, float fadeDuration = 0.1f);
    // Ends a flash at once: a flash held by a pause must not stay over a screen that ends play.
    void DoClear();
};
