#pragma once
// The floating number over whoever was hit: its colour tells the element, its size a
// critical hit, and an instant kill reads "HEADSHOT". It lives until its animation ends.

#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class Animator;
class Text;

class GUI_DamageText : public Component {
public:
    float guiHealthXOffsetRange = 2;
    float guiHealthYOffsetMin = 3;
    float guiHealthYOffsetMax = 5;
    Ref<Text> text;
    Ref<Animator> myAnimator;

    void Awake() override;

    void DoUpdatePosition(Vector3 targetPosition, float minimumYOffset = 3);
    void DoUpdateDamage(int damage, Element targetElement = Element::None,
                        bool isCriticalHit = false);
    void ShowAtRandomOffset();
    void OnAnimationEnd();

    static constexpr const char* kInstantKillText = "HEADSHOT";
    // The colour of a hit of `element`; false for an element without one (the template's
    // colour stays).
    static bool ElementColor(Element element, Color& out);
};

// Lets the hero's and the enemies' health show their hits and bars through the templates
// above. Called once when the game starts.
void InstallCombatHud();
