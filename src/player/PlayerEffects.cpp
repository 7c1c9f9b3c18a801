/*
 * Compiles with or without the particle manager's header; lacking the header or a live instance, a
 * request does nothing.
 */
#include "player/PlayerEffects.h"

#if __has_include("presentation/ParticleEffectsManager.h")
#include "presentation/ParticleEffectsManager.h"
#define VC_HAVE_PARTICLE_MANAGER 1
#endif

void PlayPlayerCFX(const std::string& name, Vector3 at) {
#ifdef VC_HAVE_PARTICLE_MANAGER
    if (ParticleEffectsManager::instance) ParticleEffectsManager::instance->DoPlayCFX(at, name);
#else
    (void)name;
    (void)at;
#endif
}
