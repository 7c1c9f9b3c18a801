/*
 * Keeps health bars in step with the health they show. Both Update methods read the current and
 * maximum health each frame and hand them to ShowHealth, which writes the slider and the label.
 * The enemy bar needs its health reference set from outside and destroys itself once that health
 * is used up, while the hero's bar finds its own target by tag.
 */
#include "ui/GUI_Health.h"

#include "enemies/Enemy_Health.h"
#include "platform/ui/RectTransform.h"
#include "player/Player_Health.h"

namespace {
// The slider gets a fraction, so 30 of 120 gives 0.25, and a maximum of 0 gives an empty bar.
// Either widget may be null.
void ShowHealth(Slider* slider, Text* text, int current, int max) {
    if (slider)
        slider->SetValueWithoutNotify(
            max != 0 ? static_cast<float>(current) / static_cast<float>(max) : 0);
    if (text) text->text = std::to_string(current);
}
}  // namespace

void GUI_Health::Start() {
    // A bar inside the enemy's own tree keeps its place there; the move and pose reset below are
    // for separate bars.
    if (destroyRootOnDestroy) return;
    Entity* canvas = engine().FindWithTag("canvasmain");
    if (!canvas) return;
    Transform& t = transform();
    t.SetParent(canvas, false);
    t.SetSiblingIndex(kCanvasSiblingIndex);
    t.localPosition = {};
    t.localRotation = Quaternion::identity();
    t.localScale = {1, 1, 1};
    if (auto* rect = GetComponent<RectTransform>()) rect->anchoredPosition = {};
}

void GUI_Health::Update() {
    Enemy_Health* h = health.get();
    if (!h) return;  // an enemy gone before its health ran out leaves its bar
    isAssigned = true;
    if (textEnemyName) textEnemyName->text = h->enemyName;
    ShowHealth(slider.get(), text.get(), h->currentHealth, h->maxHealth);
    if (h->currentHealth <= 0) {
        // Climbs to the topmost parent when the bar belongs to the enemy's tree, so the whole tree
        // goes; otherwise only the bar does.
        Entity* doomed = &entity();
        if (destroyRootOnDestroy)
            while (Entity* up = doomed->transform().parentEntity())
                doomed = up;
        Destroy(doomed);
    }
}

void GUI_PlayerHealth::Start() {
    FindHero();
}

void GUI_PlayerHealth::FindHero() {
    Entity* hero = engine().FindWithTag("Player");
    health = hero ? hero->GetComponent<Player_Health>() : nullptr;
}

void GUI_PlayerHealth::Update() {
    if (!health) FindHero();  // the hero may appear after the bar
    Player_Health* h = health.get();
    if (!h) return;
    ShowHealth(slider.get(), text.get(), h->currentHealth, h->maxHealth);
}

VC_REGISTER_COMPONENT(GUI_Health) {
    return ComponentDef<GUI_Health>("GUI_Health")
        .Field("destroyRootOnDestroy", &GUI_Health::destroyRootOnDestroy)
        .Field("textEnemyName", &GUI_Health::textEnemyName)
        .Field("slider", &GUI_Health::slider)
        .Field("text", &GUI_Health::text);
}

VC_REGISTER_COMPONENT(GUI_PlayerHealth) {
    return ComponentDef<GUI_PlayerHealth>("GUI_PlayerHealth")
        .Field("slider", &GUI_PlayerHealth::slider)
        .Field("text", &GUI_PlayerHealth::text);
}
