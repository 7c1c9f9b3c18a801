// Lets the hero walk through obstacles for the rest of the run, except in event rooms whose
// objects must be touched.

#include "platform/physics/Physics.h"
#include "player/CurrentRoomType.h"
#include "player/LevelSkillEffect.h"

namespace {
constexpr int kObstacleLayer = 9;
constexpr int kHeroLayer = 10;
}  // namespace

class LevelSkill_WallWalk : public LevelSkillEffect {
public:
    void Start() override { SetWalkThrough(true); }
    void Update() override { SetWalkThrough(CurrentRoomType() != RoomType::Event); }
    void OnDestroy() override { SetWalkThrough(false); }

private:
    void SetWalkThrough(bool on) {
        if (on == walkingThrough_ && started_) return;
        started_ = true;
        walkingThrough_ = on;
        Physics::IgnoreLayerCollision(kObstacleLayer, kHeroLayer, on);
    }
    bool walkingThrough_ = false;
    bool started_ = false;
};

VC_REGISTER_COMPONENT(LevelSkill_WallWalk) {
    return ComponentDef<LevelSkill_WallWalk>("LevelSkill_WallWalk").Inherit(LevelSkillEffectDef());
}
