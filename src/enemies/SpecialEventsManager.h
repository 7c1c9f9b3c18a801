#pragma once
// The event of the room being played: which object offers it, and the pause flag while the
// offer is open. Entering an event room counts as clearing it.

#include <optional>

#include "enemies/Obstacle_Event.h"

class SpecialEventsManager : public Component {
public:
    static SpecialEventsManager* instance;

    Ref<Obstacle_Event> currentObstacle;
    std::optional<SpecialEvent> currentEvent;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void DoActivateEvent(Obstacle_Event* targetObstacle);
    void DoActivateGoodResult();
    void DoActivateBadResult();
    void DoDeactivateEvent();
};
