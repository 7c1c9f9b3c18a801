#pragma once
// A muzzle group: its children are where projectiles leave. For enemies each child is a
// muzzle; for the hero each child is one arrangement (child k serves k + 1 shots) whose own
// children are the muzzles.

#include <vector>

#include "enemies/Enemy_Attack.h"
#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class FirePoint : public Component {
public:
    // The most shots one of the hero's groups fires in a volley (its arrangements).
    static constexpr int kMostShots = 3;

    void Start() override;

    // An enemy volley: one copy of `weaponTemplate` per muzzle, in child order, each given
    // this damage; with a target other than the world origin each copy is sent there.
    void DoAttack(const TemplateRef& weaponTemplate, DamageType damageType, float attackDamage);
    void DoAttack(const TemplateRef& weaponTemplate, DamageType damageType, float attackDamage,
                  Vector3 targetPosition);

    // The hero's volley from this group: `attackCount` shots (at most 3) of `weaponTemplate`,
    // each given the level-1 effect of `additionalElement`. `target` is not used.
    void DoAttack(const TemplateRef& weaponTemplate, int attackCount,
                  Element additionalElement = Element::None, Ref<Entity> target = {});

    const std::vector<Ref<Entity>>& muzzleGroups() const { return firepoints; }

    // The warning for too many shots is written once per group and count; a new run may
    // write it again.
    static void ForgetShotWarnings();

private:
    void GatherChildren();
    std::vector<Ref<Entity>> firepoints;
};
