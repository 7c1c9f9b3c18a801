/*
 * Places, words and colours the number shown for a hit, and connects it to the health classes.
 * InstallCombatHud fills their static hooks, so they can show hits without knowing these widgets.
 * Each hook positions the number first and then sets its text, and the end of the animation
 * destroys it.
 */
#include "ui/GUI_DamageText.h"

#include "enemies/Enemy_Health.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Widgets.h"
#include "player/Player_Health.h"
#include "ui/GUI_Health.h"

void GUI_DamageText::Awake() {
    myAnimator = GetComponentInChildren<Animator>();
}

// Replaces the vertical range set on the template: a minimum of 3 gives offsets from 3 to 5.
void GUI_DamageText::DoUpdatePosition(Vector3 targetPosition, float minimumYOffset) {
    transform().SetPosition(targetPosition);
    guiHealthYOffsetMin = minimumYOffset;
    guiHealthYOffsetMax = minimumYOffset + 2;
    ShowAtRandomOffset();
}

void GUI_DamageText::ShowAtRandomOffset() {
    float x = Random::Range(-guiHealthXOffsetRange, guiHealthXOffsetRange);
    float y = Random::Range(guiHealthYOffsetMin, guiHealthYOffsetMax);
    // Moves relative to the current position, so a second call would shift the number further.
    transform().Translate({x, y, 0});
}

bool GUI_DamageText::ElementColor(Element element, Color& out) {
    switch (element) {
        case Element::None:
            out = Color::white();
            return true;
        case Element::Fire:
            out = Color::red();
            return true;
        case Element::Ice:
            out = {0, 1, 1, 1};
            return true;
        case Element::Wind:
            out = Color::green();
            return true;
        case Element::Lightning:
            out = {255 / 255.0f, 235 / 255.0f, 4 / 255.0f, 1};
            return true;
        case Element::Earth:
            out = {0.5f, 0.5f, 0.5f, 1};
            return true;
        default:
            return false;
    }
}

void GUI_DamageText::DoUpdateDamage(int damage, Element targetElement, bool isCriticalHit) {
    if (!text) return;
    // This damage value is a marker compared exactly, so the words replace the number.
    if (damage == Enemy_Health::kInstantKillDamage) {
        // Sizes multiply the text's present size: an instant kill that is also critical ends up
        // four times as large, and updating the same number twice would enlarge it again.
        text->fontSize *= 2;
        text->text = kInstantKillText;
        Log::Info(kInstantKillText);
    } else {
        text->text = std::to_string(damage);
    }
    Color c;
    // An element without a colour leaves c unset, so it is used only on success.
    if (ElementColor(targetElement, c)) text->color = c;
    if (isCriticalHit) text->fontSize *= 2;
}

void GUI_DamageText::OnAnimationEnd() {
    Destroy(&entity());
}

// Until this has run, the hooks are not connected to these widgets.
void InstallCombatHud() {
    Enemy_Health::assignHealthBar = [](Entity& bar, Enemy_Health& health) {
        if (auto* gui = bar.GetComponentInChildren<GUI_Health>(true)) gui->health = &health;
    };
    Enemy_Health::showDamageNumber = [](Entity& number, Vector3 position, float minimumYOffset,
                                        int damage, Element element, bool isCriticalHit) {
        auto* gui = number.GetComponentInChildren<GUI_DamageText>(true);
        if (!gui) return;
        gui->DoUpdatePosition(position, minimumYOffset);
        gui->DoUpdateDamage(damage, element, isCriticalHit);
    };
    Player_Health::showDamageNumber = [](Entity& number, Vector3 position, float minimumYOffset,
                                         int damage) {
        auto* gui = number.GetComponentInChildren<GUI_DamageText>(true);
        if (!gui) return;
        gui->DoUpdatePosition(position, minimumYOffset);
        // The hero's hits carry no element or critical flag, so the defaults apply: white at
        // normal size.
        gui->DoUpdateDamage(damage);
    };
}

VC_REGISTER_COMPONENT(GUI_DamageText) {
    return ComponentDef<GUI_DamageText>("GUI_DamageText")
        .Field("guiHealthXOffsetRange", &GUI_DamageText::guiHealthXOffsetRange)
        .Field("guiHealthYOffsetMin", &GUI_DamageText::guiHealthYOffsetMin)
        .Field("guiHealthYOffsetMax", &GUI_DamageText::guiHealthYOffsetMax)
        .Field("text", &GUI_DamageText::text)
        .Op("OnAnimationEnd", &GUI_DamageText::OnAnimationEnd);
}
