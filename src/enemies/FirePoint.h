#pragma once
// A muzzle group: its children are where projectiles leave. For the hero each child is one
// arrangement (child k serves k + 1 shots) whose own children are the muzzles.

#include <vector>

#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class FirePoint : public Component {
public:
    void Start() override;

    // The hero's volley from this group: `attackCount` shots (at most 3) of `weaponTemplate`,
    // each given the level-1 effect of `additionalElement`. `target` is not used.
    void DoAttack(const TemplateRef& weaponTemplate, int attackCount,
                  Element additionalElement = Element::None, Ref<Entity> target = {});

    const std::vector<Ref<Entity>>& muzzleGroups() const { return firepoints; }

private:
    void GatherChildren();
    std::vector<Ref<Entity>> firepoints;
};
