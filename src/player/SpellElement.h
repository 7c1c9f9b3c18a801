#pragma once
// The spell elements and the record that describes one element of the element table.

#include <array>
#include <memory>
#include <string>

#include "platform/engine/Assets.h"

enum class Element : int {
    None = 0,
    Fire = 1,
    Ice = 2,
    Wind = 3,
    Lightning = 4,
    Earth = 5,
    Soul = 6
};
VC_ENUM_NAMES(Element, "None", "Fire", "Ice", "Wind", "Lightning", "Earth", "Soul");

struct SpellElement {
    bool enabled = true;
    Element element = Element::None;
    SpriteRef spellIcon;
    TemplateRef pickupTemplate;
    TemplateRef level1ProjectileTemplate;
    TemplateRef level2ProjectileTemplate;
    std::string tooltipLevel1;
    std::string tooltipLevel2;
    static const FieldTable<SpellElement>& Fields();
};

// A slot refers to an entry of the element table (or, on a first boot, a fresh record);
// null is an empty slot.
using SpellElementRef = std::shared_ptr<const SpellElement>;
using ElementSlots = std::array<SpellElementRef, 2>;
