#pragma once
// A friend figure in a room: hidden and untouchable until its moment comes, then touched by
// the hero for its story. A friend already unlocked never shows up again.

#include <string>

#include "core/WorldName.h"
#include "platform/engine/Api.h"

class Collider;

class Cutscene_StoryFriend : public Component {
public:
    std::string friend_id;
    Ref<Entity> panelMain;  // the figure's visible part
    bool isChecked = false;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;

    virtual void CheckShow() {}
    void DoShow();
    void DoHide();

    bool isTouchable() const;

private:
    Ref<Collider> myCollider_;
    bool isTouched_ = false;
};

// Shows in the last tutorial room, 2 s in.
class Cutscene_StoryFriend_SpawnAtTutorialClear : public Cutscene_StoryFriend {
public:
    void CheckShow() override;
};

// Shows 1 s after the last room of its world is cleared.
class Cutscene_StoryFriend_SpawnAtWorldClear : public Cutscene_StoryFriend {
public:
    WorldName worldName = WorldName::Unspecified;
    void CheckShow() override;
};
