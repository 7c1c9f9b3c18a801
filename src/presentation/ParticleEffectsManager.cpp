/*
 * Loads the effect templates once in Awake and spawns copies of them by name. The DoPlayCFX
 * overloads resolve the name through Find and pass the asset to Spawn, which creates the copy,
 * starts its particle systems and schedules its removal. The free PlayCFX functions go through the
 * static instance and do nothing while there is none.
 */
#include "presentation/ParticleEffectsManager.h"

#include "platform/engine/Strings.h"

ParticleEffectsManager* ParticleEffectsManager::instance = nullptr;

void ParticleEffectsManager::Awake() {
    instance = this;  // one per scene: the newest wins
    std::vector<std::string> errors;
    cfxList = LoadEffectFolder("cfx", errors);
    for (const auto& e : errors)
        Log::Error(e);
}

void ParticleEffectsManager::OnDestroy() {
    // A newer manager may already have taken the pointer, so only its current holder clears it.
    if (instance == this) instance = nullptr;
}

const EffectAsset* ParticleEffectsManager::Find(const std::string& name) {
    std::string key = ToLower(name);
    // Case is ignored and the first match wins. The pointer refers into cfxList and holds only
    // while that list is unchanged.
    for (const auto& c : cfxList)
        if (ToLower(c.name) == key) return &c;
    Log::Info(entity().name + " targetCFXName not found: " + name);
    return nullptr;
}

Entity* ParticleEffectsManager::Spawn(const EffectAsset& cfx, Vector3 position, Entity* parent) {
    Entity* copy = Instantiate(cfx.id, position, Quaternion::identity(), parent);
    if (!copy) return nullptr;
    // Puts the copy exactly on the origin of its parent, whatever position it was created with.
    if (parent) copy->transform().localPosition = Vector3::zero();
    for (auto* ps : copy->GetComponentsInChildren<ParticleSystem>(true))
        ps->Play();
    // The first particle system found sets the lifetime of the whole copy, so longer ones below it
    // are cut off with it. Without one the delay is 0.
    auto* main = copy->GetComponentInChildren<ParticleSystem>(true);
    // Game time: a paused game keeps its effects on screen.
    engine().Destroy(copy, main ? main->duration : 0);
    return copy;
}

Entity* ParticleEffectsManager::DoPlayCFX(Vector3 targetPosition,
                                          const std::string& targetCFXName) {
    const EffectAsset* cfx = Find(targetCFXName);
    return cfx ? Spawn(*cfx, targetPosition, nullptr) : nullptr;
}

Entity* ParticleEffectsManager::DoPlayCFX(Transform& targetTransformToFollow,
                                          const std::string& targetCFXName) {
    const EffectAsset* cfx = Find(targetCFXName);
    Entity& target = targetTransformToFollow.entity();
    return cfx ? Spawn(*cfx, target.transform().position(), &target) : nullptr;
}

Entity* ParticleEffectsManager::DoPlayCFX(Entity* targetToFollow,
                                          const std::string& targetCFXName) {
    if (!targetToFollow) return nullptr;
    return DoPlayCFX(targetToFollow->transform(), targetCFXName);
}

void PlayCFX(Vector3 position, const std::string& name) {
    if (ParticleEffectsManager::instance)
        ParticleEffectsManager::instance->DoPlayCFX(position, name);
}

void PlayCFX(Entity* follow, const std::string& name) {
    if (ParticleEffectsManager::instance) ParticleEffectsManager::instance->DoPlayCFX(follow, name);
}

VC_REGISTER_COMPONENT(ParticleEffectsManager) {
    return ComponentDef<ParticleEffectsManager>("ParticleEffectsManager");
}
