/*
 * Passes a hit to the hero's health as hit points for Flat, otherwise as a percentage.
 */
#include "enemies/DamageType.h"

#include "player/Player_Health.h"

void DoHurtPlayer(Player_Health& player, DamageType damageType, float amount) {
    if (damageType == DamageType::Flat)
        player.DoTakeFlatDamage(amount, true);
    else
        player.DoTakeMaxHealthPercentDamage(amount, true);
}
