/*
 * Fades a coloured image out over a set time. DoActivate only stores the colour and duration and
 * resets the progress; Update then does the drawing until lerp reaches 1, and a new call in
 * mid-flash simply starts over.
 */
#include "presentation/FlashManager.h"

FlashManager* FlashManager::instance = nullptr;

void FlashManager::Awake() {
    instance = this;
    image = GetComponentInChildren<Image>(true);
}

void FlashManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void FlashManager::DoActivate() {
    DoActivate(Color::white(), 0.1f);
}

void FlashManager::DoActivate(Color colour, float fadeDuration) {
    targetColour = colour;
    targetDuration = fadeDuration;
    lerp = 0;
    isLerping = true;
}

void FlashManager::DoClear() {
    isLerping = false;
    lerp = 1;
    if (image) image->color.a = 0;
}

void FlashManager::Update() {
    if (!isLerping) return;
    // A zero duration is over at once rather than dividing by zero.
    lerp = targetDuration > 0 ? lerp + Time::deltaTime() / targetDuration : 1;
    Color faded = targetColour;
    faded.a = 0;
    // Only alpha differs between the two colours, so the tint holds while it fades; halfway
    // through, white has alpha 0.5.
    if (image) image->color = Color::Lerp(targetColour, faded, lerp);
    if (lerp >= 1) isLerping = false;
}

VC_REGISTER_COMPONENT(FlashManager) {
    return ComponentDef<FlashManager>("FlashManager")
        .Op("DoActivate", static_cast<void (FlashManager::*)()>(&FlashManager::DoActivate));
}
