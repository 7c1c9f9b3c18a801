#include "enemies/FirePoint.h"

#include "player/ProjectileEffect.h"

void FirePoint::Start() {
    GatherChildren();
}

void FirePoint::GatherChildren() {
    firepoints.clear();
    for (Entity* child : transform().children())
        firepoints.push_back(child);
}

void FirePoint::DoAttack(const TemplateRef& weaponTemplate, int attackCount,
                         Element additionalElement, Ref<Entity>) {
    if (attackCount <= 0) return;
    if (attackCount > 3) {
        Log::Warning("are we supporting 4 shots?");
        attackCount = 3;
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
