#include "enemies/FirePoint.h"

#include <set>
#include <string>
#include <utility>

#include "enemies/Projectile_Enemy.h"
#include "player/ProjectileEffect.h"

namespace {
// Group name and count asked for: a volley repeats its cause every time it fires.
std::set<std::pair<std::string, int>>& ShotWarnings() {
    static std::set<std::pair<std::string, int>> warned;
    return warned;
}
}  // namespace

void FirePoint::ForgetShotWarnings() {
    ShotWarnings().clear();
}

void FirePoint::Start() {
    GatherChildren();
}

void FirePoint::GatherChildren() {
    firepoints.clear();
    for (Entity* child : transform().children())
        firepoints.push_back(child);
}

void FirePoint::DoAttack(const TemplateRef& weaponTemplate, DamageType damageType,
                         float attackDamage) {
    DoAttack(weaponTemplate, damageType, attackDamage, Vector3::zero());
}

void FirePoint::DoAttack(const TemplateRef& weaponTemplate, DamageType damageType,
                         float attackDamage, Vector3 targetPosition) {
    // A volley asked for before this group's first update still fires.
    if (firepoints.empty()) GatherChildren();
    std::vector<Transform*> muzzles;
    for (const auto& m : firepoints)
        if (m) muzzles.push_back(&m->transform());
    for (Transform* m : muzzles) {
        Entity* shot = Instantiate(weaponTemplate, m->position(), m->rotation());
        auto* p = shot ? shot->GetComponent<Projectile_Enemy_Normal>() : nullptr;
        if (!p) continue;
        p->damageType = damageType;
        p->damage = attackDamage;
        // The world origin stands for "no target".
        if (targetPosition != Vector3::zero()) p->DoSetTarget(targetPosition);
    }
}

void FirePoint::DoAttack(const TemplateRef& weaponTemplate, int attackCount,
                         Element additionalElement, Ref<Entity>) {
    if (attackCount <= 0) return;
    if (attackCount > kMostShots) {
        if (ShotWarnings().insert({entity().name, attackCount}).second)
            Log::Warning("are we supporting 4 shots?");
        attackCount = kMostShots;
    }
    // A volley asked for before this group's first update still fires.
    if (firepoints.empty()) GatherChildren();
    const size_t chosen = static_cast<size_t>(attackCount - 1);
    for (size_t k = 0; k < firepoints.size(); ++k)
        if (firepoints[k]) firepoints[k]->SetActive(k == chosen);
    if (chosen >= firepoints.size() || !firepoints[chosen]) {
        Log::Warning(entity().name + " has no arrangement for " + std::to_string(attackCount) +
                     " shots");
        return;
    }
    // Muzzles first, then spawn: a spawn must not change the list being walked.
    std::vector<Transform*> muzzles;
    for (Entity* m : firepoints[chosen]->transform().children())
        muzzles.push_back(&m->transform());
    for (Transform* m : muzzles) {
        Entity* shot = Instantiate(weaponTemplate, m->position(), m->rotation());
        if (shot) AddLevel1Effect(*shot, additionalElement);
    }
}

VC_REGISTER_COMPONENT(FirePoint) {
    return ComponentDef<FirePoint>("FirePoint");
}
