#pragma once
// The navigation input of a room: its floor rectangle minus every static solid collider in it.

#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

NavBuildInput NavInputFromColliders(const Bounds& region, float agentRadius = 0.5f);
