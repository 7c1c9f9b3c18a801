#include "enemies/SpecialEventsManager.h"

#include "core/AppManager.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

SpecialEventsManager* SpecialEventsManager::instance = nullptr;

void SpecialEventsManager::Awake() {
    // Known from creation on, so a touch in the very first physics step finds it.
    instance = this;
}

void SpecialEventsManager::Start() {
    instance = this;
    LevelManager* lm = LevelManager::instance;
    if (lm && lm->DoGetCurrentRoomType() == RoomType::Event && GameManager::instance)
        GameManager::instance->DoUpdateLevelRoomIndex(1);
}

void SpecialEventsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SpecialEventsManager::DoActivateEvent(Obstacle_Event* targetObstacle) {
    if (!targetObstacle) return;
    // No dialog opens for a nameless event, so nothing could ever lift the pause: offer nothing.
    if (targetObstacle->specialEvent.eventName.empty()) {
        Log::Warning("event without a name = " + targetObstacle->entity().name);
        return;
    }
    currentObstacle = targetObstacle;
    currentEvent = targetObstacle->specialEvent;
    AppManager::isGamePaused = true;
}

void SpecialEventsManager::DoActivateGoodResult() {
    if (currentObstacle) currentObstacle->DoGoodResult();
    DoDeactivateEvent();
}

void SpecialEventsManager::DoActivateBadResult() {
    if (currentObstacle) currentObstacle->DoBadResult();
    DoDeactivateEvent();
}

void SpecialEventsManager::DoDeactivateEvent() {
    currentEvent.reset();
    AppManager::isGamePaused = false;
}

VC_REGISTER_COMPONENT(SpecialEventsManager) {
    return ComponentDef<SpecialEventsManager>("SpecialEventsManager");
}
