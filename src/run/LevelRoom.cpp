#include "run/LevelRoom.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"

// ---- LevelRoom ------------------------------------------------------------------------------

void LevelRoom::Start() {
    if (textLevelNumber)
        textLevelNumber->text = std::to_string(AppManager::currentLevelRoomIndex + 1);
    if (!gate) DoSetDoorOpen(true);
}

bool LevelRoom::DoCheckPointInRoom(Vector3 p) const {
    if (!room) return false;
    Bounds b = room->bounds();
    return b.Contains(p);
}

void LevelRoom::DoSetGateOpen() {
    if (gate) gate->DoSetOpen(true);
}

void LevelRoom::DoSetDoorOpen(bool open) {
    if (door) door->DoSetOpen(open);
}

// ---- LevelGate ------------------------------------------------------------------------------

void LevelGate::Awake() {
    Entity* root = &entity();
    while (root->transform().parentEntity())
        root = root->transform().parentEntity();
    room = root->GetComponent<LevelRoom>();
    animator = GetComponent<Animator>();
}

void LevelGate::Start() {
    if (autoOpen) DoSetOpen(true);
}

void LevelGate::DoSetOpen(bool open) {
    if (isOpen) return;
    isOpen = open;
    if (animator) animator->SetTrigger("isopen");
}

void LevelGate::PlayOpenSFX() {
    PlaySFX("SFX_GATEOPEN");
}

void LevelGate::OnGateOpened() {
    if (room && room->door) room->door->DoSetOpen(true);
}

// ---- LevelDoor ------------------------------------------------------------------------------

void LevelDoor::Awake() {
    myCollider = GetComponent<BoxCollider>();
}

void LevelDoor::DoSetOpen(bool open) {
    isOpen = open;
    if (myCollider) myCollider->isTrigger = open;
}

void LevelDoor::OnTriggerEnter(Collider& other) {
    if (!other.entity().CompareTag("Player")) return;
    if (LevelManager::instance) LevelManager::instance->GoNextRoom();
}

// ---- spawn points ---------------------------------------------------------------------------

Entity* SpawnPoint::DoSpawnTarget(const TemplateRef& targetTemplate) {
    const TemplateRef& t = targetTemplate.empty() ? fixedSpawnTargetTemplate : targetTemplate;
    if (t.empty()) {
        Log::Warning(entity().name + " spawn target is null");
        return nullptr;
    }
    return Instantiate(t, transform().position(), Quaternion::identity());
}

void SpawnPositions::Awake() {
    spawnPoints.clear();
    for (Entity* child : transform().children()) {
        if (auto* p = child->GetComponent<SpawnPoint>()) spawnPoints.push_back(p);
        // Markers are for editing only.
        if (auto* marker = child->GetComponent<MeshRenderer>()) marker->SetEnabled(false);
    }
}

std::vector<Entity*> SpawnPositions::DoSpawnEnemiesAtAllSpawnPoints(
    const TemplateRef& enemyTemplate) {
    std::vector<Entity*> out;
    for (const auto& p : spawnPoints) {
        if (!p || !p->entity().activeSelf()) continue;
        if (Entity* e = p->DoSpawnTarget(enemyTemplate)) out.push_back(e);
    }
    return out;
}

// ---- LevelCamera ----------------------------------------------------------------------------

void LevelCamera::Start() {
    player = engine().FindWithTag("Player");
    transform().SetRotation(Quaternion::Euler(50, 0, 0));
}

void LevelCamera::LateUpdate() {
    if (!player) return;
    Vector3 p = player->transform().position() + positionOffset;
    p.x = Mathf::Clamp(p.x, minX, maxX);
    p.z = Mathf::Clamp(p.z, minZ, maxZ);
    transform().SetPosition(p);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(LevelRoom) {
    return ComponentDef<LevelRoom>("LevelRoom")
        .Field("room", &LevelRoom::room)
        .Field("gate", &LevelRoom::gate)
        .Field("door", &LevelRoom::door)
        .Field("enemySpawnPositions", &LevelRoom::enemySpawnPositions)
        .Field("textLevelNumber", &LevelRoom::textLevelNumber)
        .Op("DoSetGateOpen", &LevelRoom::DoSetGateOpen);
}

VC_REGISTER_COMPONENT(LevelGate) {
    return ComponentDef<LevelGate>("LevelGate")
        .Field("autoOpen", &LevelGate::autoOpen)
        .Op("PlayOpenSFX", &LevelGate::PlayOpenSFX)
        .Op("OnGateOpened", &LevelGate::OnGateOpened);
}

VC_REGISTER_COMPONENT(LevelDoor) {
    return ComponentDef<LevelDoor>("LevelDoor");
}

VC_REGISTER_COMPONENT(SpawnPoint) {
    return ComponentDef<SpawnPoint>("SpawnPoint")
        .Field("fixedSpawnTargetTemplate", &SpawnPoint::fixedSpawnTargetTemplate);
}

VC_REGISTER_COMPONENT(SpawnPositions) {
    return ComponentDef<SpawnPositions>("SpawnPositions");
}

VC_REGISTER_COMPONENT(LevelCamera) {
    return ComponentDef<LevelCamera>("LevelCamera")
        .Field("positionOffset", &LevelCamera::positionOffset)
        .Field("minX", &LevelCamera::minX)
        .Field("maxX", &LevelCamera::maxX)
        .Field("minZ", &LevelCamera::minZ)
        .Field("maxZ", &LevelCamera::maxZ);
}
