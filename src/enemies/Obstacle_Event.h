#pragma once
// The objects of event rooms: touching one offers a gamble (or, for the bonfire, simply
// heals). Each variant says what its good and bad results do to the hero's run statistics.

#include <string>

#include "enemies/Obstacle.h"

class Animator;
class Player_Health;

// The texts and picture of one event, as the offer dialog shows them.
struct SpecialEvent {
    std::string eventName;  // an event without a name never opens the dialog
    std::string eventStory;
    SpriteRef eventCharacter;
    std::string goodReply;
    std::string badReply;
    std::string goodResultTooltip;
    std::string badResultTooltip;
    bool isBadResultNothingHappen = false;
    static const FieldTable<SpecialEvent>& Fields();
};

class Obstacle_Event : public Obstacle {
public:
    SpecialEvent specialEvent;

    void Awake() override;
    // The first touch shows the event; later ones do nothing.
    void OnPlayerEnter(Entity* playerEntity) override;
    virtual void DoShowEvent();
    virtual void DoGoodResult() {}
    virtual void DoBadResult() {}

    bool isActivated() const { return hasActivated; }

protected:
    Ref<Entity> player;
    bool hasActivated = false;
    Ref<Collider> myCollider;

    Player_Health* PlayerHealth();
    Entity* PlayerEntity();
    // Sound, effect on the hero and screen flash of a good or a bad result.
    void PlayGoodEffects();
    void PlayBadEffects();
    // Hurts the hero by whatever health lies above a lowered maximum.
    void TakeExcessDamage(bool canDodge);
    // Moves the maximum health by `percent` of itself (healing by as much, or hurting by
    // what lies above the new maximum); says by how much.
    int RaiseMaxHealthAndHeal(float percent);
    int LowerMaxHealth(float percent, bool canDodge);
    void LogResult(const std::string& text, const std::string& value);
};

// Heals at once, without a dialog.
class Obstacle_Event_Bonfire : public Obstacle_Event {
public:
    float healthPercentBoost = 10;

    void Start() override;
    void DoShowEvent() override;

private:
    Ref<Animator> animator_;
};

class Obstacle_Event_Cage : public Obstacle_Event {
public:
    float attackSpeedBonusPercent = 30;
    float attackSpeedDebonusPercent = 30;
    void DoGoodResult() override;
    void DoBadResult() override;
};

class Obstacle_Event_Fairy : public Obstacle_Event {
public:
    int damageBonus = 300;
    int damageDebonus = 300;
    void DoGoodResult() override;
    void DoBadResult() override;
};

class Obstacle_Event_Fountain : public Obstacle_Event {
public:
    float healthPercentBoost = 40;
    void DoGoodResult() override;
    void DoBadResult() override {}  // the fountain's bad luck is that nothing happens
};

class Obstacle_Event_Meat : public Obstacle_Event {
public:
    float maxHealthPercentBoost = 10;
    float maxHealthPercentReduce = 20;
    void DoGoodResult() override;
    void DoBadResult() override;
};

class Obstacle_Event_Statue : public Obstacle_Event {
public:
    float healthPercentBoost = 20;
    float healthPercentDeboost = 20;
    void DoGoodResult() override;
    void DoBadResult() override;
};

class Obstacle_Event_Wine : public Obstacle_Event {
public:
    float healthPercentBoost = 50;
    float movementSpeedPercentBoost = 10;
    void DoGoodResult() override;
    void DoBadResult() override;
};
