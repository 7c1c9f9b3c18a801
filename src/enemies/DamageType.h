#pragma once
// How an enemy hit is measured, and the one way every enemy attack, enemy projectile and
// contact hazard hurts the hero.

#include "platform/json/Reflect.h"

class Player_Health;

// Percent: of the hero's maximum health, less the hero's collision damage reduction.
// Flat: hit points.
enum class DamageType : int { Percent = 0, Flat = 1 };
VC_ENUM_NAMES(DamageType, "Percent", "Flat");

// Every enemy hit may be dodged.
void DoHurtPlayer(Player_Health& player, DamageType damageType, float amount);
