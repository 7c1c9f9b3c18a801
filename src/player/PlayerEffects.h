#pragma once
// Particle effects the hero's components play by name.

#include <string>

#include "platform/engine/Math.h"

// Plays through the scene's particle manager when the build and the scene have one.
void PlayPlayerCFX(const std::string& name, Vector3 at);
