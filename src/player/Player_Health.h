#pragma once
// The hero's hit points during a run: hits, dodges, heals, death and revive.

#include <functional>

#include "platform/engine/Api.h"

class Animator;
class Collider;
class CharacterController;

class Player_Health : public Component {
public:
    Ref<Animator> animator;
    Ref<Collider> myCollider;
    float guiHealthYOffset = 3;
    TemplateRef guiDamageTextTemplate;
    int maxHealth = 0;
    int currentHealth = 0;
    float currentDodgeChance = 0;

    void Start() override;  // Initialise
    void Update() override;

    void Initialise();
    bool CheckDodge();
    virtual void DoTakeFlatDamage(float damageTaken, bool canDodge = true);
    void DoTakeMaxHealthPercentDamage(float percentDamageTaken, bool canDodge = true);
    void TakeFlatDamage(int damageTaken);
    int ApplyCollsionDamageReduction(int originalDamage);
    void DoHeal(int healAmount);
    void DoCheckLifesteal();
    virtual void DoDie();
    void OnDieAnimationEnd() {}
    void DoRevive();
    void SetPlayerInvincibleOff();

    // The combat display installs how a fresh copy of `guiDamageTextTemplate` shows a hit at
    // least `minimumYOffset` over `position` (white, no critical mark).
    static inline std::function<void(Entity& number, Vector3 position, float minimumYOffset,
                                     int damage)>
        showDamageNumber;

private:
    void ShowDamageNumber(int amount);
};
