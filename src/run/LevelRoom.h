#pragma once
// A room template's parts: the room area, its gate and door, enemy spawn points, and the
// camera that follows the hero within the room's limits.

#include <vector>

#include "platform/engine/Api.h"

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

    void Start() override;
    void LateUpdate() override;
};
