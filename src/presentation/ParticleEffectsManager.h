#pragma once
// Plays particle effects by name, at a point or riding on an entity. Effects are the templates
// of assets/cfx/, named by their root entity.

#include <string>
#include <vector>

#include "platform/fx/Particles.h"

class ParticleEffectsManager : public Component {
public:
    static ParticleEffectsManager* instance;

    std::vector<EffectAsset> cfxList;

    void Awake() override;
    void OnDestroy() override;

    // The copy, or null when no effect has that name.
    Entity* DoPlayCFX(Vector3 targetPosition, const std::string& targetCFXName);
    Entity* DoPlayCFX(Transform& targetTransformToFollow, const std::string& targetCFXName);
    Entity* DoPlayCFX(Entity* targetToFollow, const std::string& targetCFXName);

private:
    const EffectAsset* Find(const std::string& name);
    Entity* Spawn(const EffectAsset& cfx, Vector3 position, Entity* parent);
};

// Play through the scene's manager when there is one (tools and tests may run without).
void PlayCFX(Vector3 position, const std::string& name);
void PlayCFX(Entity* follow, const std::string& name);
