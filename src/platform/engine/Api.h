#pragma once
// The engine as game code sees it: entities, components, sequences, templates, scenes,
// the clock, randomness, logging and the component registry.

#include "platform/engine/Assets.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Sequence.h"
#include "platform/engine/Template.h"
#include "platform/json/Reflect.h"
