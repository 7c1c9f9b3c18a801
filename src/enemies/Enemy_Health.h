#pragma once
// Hit points of every enemy and boss: room scaling for minions, the show of each hit, and
// death in two stages (killed at 0 health, gone when the death animation ends).

#include <functional>
#include <string>

#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class Animator;
class MeshRenderer;

class Enemy_Health : public Component {
public:
    std::string enemyName;
    Ref<MeshRenderer> model;
    int maxHealth = 100;
    float guiHealthYOffset = 3;
    TemplateRef guiHealthTemplate;
    TemplateRef guiDamageTextTemplate;
    bool isInvincible = false;

    int currentHealth = 0;

    void Start() override;

    virtual void DoTakeDamage(int damageTaken, Element targetElement = Element::None,
                              bool isCriticalHit = false);
    virtual void DoDie();
    virtual void OnDieAnimationEnd();
    void DoUpdateMaxHealth();

    // Reported killed to the level controller (happens once, however often the corpse is hit).
    bool isKilled() const { return killed_; }

    // The combat display installs these. Each receives a fresh copy of the enemy's template:
    // the bar is to show `health` (it is made to follow the enemy afterwards), the number is to
    // be placed over `position` at least `minimumYOffset` high and show the hit.
    static inline std::function<void(Entity& bar, Enemy_Health& health)> assignHealthBar;
    static inline std::function<void(Entity& number, Vector3 position, float minimumYOffset,
                                     int damage, Element element, bool isCriticalHit)>
        showDamageNumber;

    static constexpr int kInstantKillDamage = 9999999;

protected:
    Ref<Animator> animator;
    Color originalColour = Color::clear();

    // True the first time it is called for this enemy.
    bool BeginDeathEnd();

private:
    void Initialise();
    Sequence HitTint();
    bool initialised_ = false;
    bool killed_ = false;
    bool deathEnded_ = false;
};

class Enemy_Health_Boss : public Enemy_Health {
public:
    bool dropChest = false;
    TemplateRef bossChestTemplate;
    std::string bossChestUniqueEquipmentID;
    float bossChestUniqueEquipmentChance = 0.5f;

    void DoDie() override;
    void OnDieAnimationEnd() override;
};
