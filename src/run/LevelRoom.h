#pragma once
// A room template's parts: the room area, its gate and door, enemy spawn points, and the
// camera that follows the hero within the room's limits.

#include <vector>

#include "platform/engine/Api.h"
#include "platform/render/Camera.h"

class BoxCollider;
class Animator;
class Text;
class LevelGate;
class LevelDoor;
class SpawnPositions;

class LevelRoom : public Component {
public:
    Ref<BoxCollider> room;
    Ref<LevelGate> gate;
    Ref<LevelDoor> door;
    Ref<SpawnPositions> enemySpawnPositions;
    Ref<Text> textLevelNumber;

    void Start() override;
    bool DoCheckPointInRoom(Vector3 targetPoint) const;
    void DoSetGateOpen();
    void DoSetDoorOpen(bool open = true);
};

class LevelGate : public Component {
public:
    bool autoOpen = false;
    Ref<LevelRoom> room;
    Ref<Animator> animator;
    bool isOpen = false;

    void Awake() override;
    void Start() override;
    void DoSetOpen(bool open = true);
    void PlayOpenSFX();
    void OnGateOpened();
};

class LevelDoor : public Component {
public:
    Ref<BoxCollider> myCollider;
    bool isOpen = false;

    void Awake() override;
    void DoSetOpen(bool open = true);
    void OnTriggerEnter(Collider& other) override;
};

class SpawnPoint : public Component {
public:
    TemplateRef fixedSpawnTargetTemplate;
    Entity* DoSpawnTarget(const TemplateRef& targetTemplate = {});
};

class SpawnPositions : public Component {
public:
    std::vector<Ref<SpawnPoint>> spawnPoints;
    void Awake() override;
    std::vector<Entity*> DoSpawnEnemiesAtAllSpawnPoints(const TemplateRef& enemyTemplate = {});
};

class LevelCamera : public Component {
public:
    Vector3 positionOffset{0, 8, -7.5f};
    float minX = -100, maxX = 100;
    float minZ = -100, maxZ = 100;
    Ref<Entity> player;

    // Framing the fight for the screen's shape: the sideways limits come from the room's walls
    // and the screen's width, the hero is kept whole inside the play area (the screen below
    // the HUD's band), and the camera pulls back along its view until every enemy within
    // `frameReach` of the hero is in it too. Off: the plain follow within the limits above.
    bool frameFight = false;
    float hudHeight = 260;        // canvas units at the top of the screen the HUD covers
    float hudMinHeightShare = 1;  // of the HUD's canvas, which sets how large a unit is
    float frameReach = 15;        // enemies this close to the hero are kept on screen
    float maxPullBack = 14;       // world units the camera may back away along its view
    float edgeMargin = 0.04f;     // share of the screen kept clear at the sides and bottom

    // The part of the screen the world shows through, window pixels with y up.
    Camera::ScreenBox playArea() const;

    void Start() override;
    void LateUpdate() override;

private:
    float pullBack_ = 0;  // eases back in, jumps out
    Vector3 Framed(Vector3 follow);
};
