/*
 * Numbers the worlds and gives each number its text name.
 */
#pragma once

#include "platform/json/Reflect.h"

enum class WorldName : int { Unspecified = 0, Grand_Garden = 1, Kindled_Kitchen = 2 };
VC_ENUM_NAMES(WorldName, "Unspecified", "Grand_Garden", "Kindled_Kitchen");
