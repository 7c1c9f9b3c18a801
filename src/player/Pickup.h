#pragma once
// What killed enemies leave on the floor, and the flights that bring it to the hero.

#include <functional>
#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"

class Animator;

class Pickup : public Component {
public:
    TemplateRef guiIconTemplate;
    float lerpDuration = 1;
    Ref<Animator> animator;
    Ref<Entity> player;
    float lerp = 0;
    bool isLerping = false;
    Vector3 startPosition;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    virtual void DoPickUp(Entity& hero);
    virtual void OnPickUp();
    void DoLerpToPlayer(float delay);
    virtual Sequence GoToPlayer(float delay);
};

class Pickup_Exp : public Pickup {
public:
    int expWorth = 5;
    void Start() override;
    Sequence GoToPlayer(float delay) override;
    void DoGoToPlayer(float delay);
    void DoLerpToGUI();
    void OnLerpEnd();
};

class Pickup_GoldCoin : public Pickup {
public:
    int goldWorth = 0;
    void Start() override;
    Sequence GoToPlayer(float delay) override;
    void DoGoToPlayer(float delay);
    void DoLerpToGUI();
    void OnLerpEnd();
};

class Pickup_Loot : public Pickup {
public:
    SaveLoot loot;
    void OnPickUp() override;
};

class Pickup_Loot_Equipment : public Pickup_Loot {
public:
    void OnPickUp() override;
};

enum class LerpType : int { Lerp = 0, LerpEaseOut = 1, Slerp = 2 };
VC_ENUM_NAMES(LerpType, "Lerp", "LerpEaseOut", "Slerp");

// A screen icon flying to a counter of the head-up display. On a widget (a RectTransform) it
// moves the widget in canvas units from the canvas's bottom-left corner; elsewhere it moves
// the transform.
// Where an effect that belongs to a display counter plays: in the world, just in front of the
// camera where the counter is drawn (the counter's own position is in canvas units).
Vector3 CounterEffectPoint(const Entity& counter);

class LerpToPosition2D : public Component {
public:
    float lerpDuration = 1;
    LerpType lerpType = LerpType::Lerp;
    float lerp = 0;
    bool isLerping = false;
    Vector3 startPosition;
    Vector3 targetPosition;
    std::vector<std::function<void()>> onLerpEnd;

    void DoActivate(Vector3 start, Vector3 target, LerpType type, float speed = 1,
                    std::function<void()> callback = nullptr);
    // From where `world` shows on screen to the centre of the `anchor` widget, on the canvas
    // the icon is on. With no camera it starts at the anchor; with no anchor it stays put.
    void DoActivateOnScreen(Vector3 world, const Entity* anchor, LerpType type, float speed,
                            std::function<void()> callback = nullptr);
    void Update() override;

private:
    Vector3 Position() const;
    void Place(Vector3 p);
};

// Keeps a few pickups available in a room, refilling taken ones every few seconds.
class RespawnPickups : public Component {
public:
    std::vector<Ref<Entity>> pickupElements;
    std::vector<bool> spawnElements;
    void Start() override;
    void CheckElementsRespawn();
    void DoPickup(int index);
};

class RespawnPickups_Pickup : public Component {
public:
    Ref<RespawnPickups> respawn;
    int index = 0;
    void OnTriggerEnter(Collider& other) override;
};
