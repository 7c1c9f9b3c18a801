/*
 * Builds the table that ties field names to the members of SpellElement, once on the first call,
 * and returns a reference to that one static copy; a member left out here cannot be reached
 * through the table.
 */
#include "player/SpellElement.h"

const FieldTable<SpellElement>& SpellElement::Fields() {
    static const auto t =
        FieldTable<SpellElement>()
            .Field("enabled", &SpellElement::enabled)
            .Field("element", &SpellElement::element)
            .Field("spellIcon", &SpellElement::spellIcon)
            .Field("pickupTemplate", &SpellElement::pickupTemplate)
            .Field("level1ProjectileTemplate", &SpellElement::level1ProjectileTemplate)
            .Field("level2ProjectileTemplate", &SpellElement::level2ProjectileTemplate)
            .Field("tooltipLevel1", &SpellElement::tooltipLevel1)
            .Field("tooltipLevel2", &SpellElement::tooltipLevel2);
    return t;
}
