#pragma once
// The element table: one entry per element, referenced by the slots.

#include <string>
#include <vector>

#include "player/SpellElement.h"

struct SpellElementsList {
    std::string assetName;
    std::vector<SpellElement> spellElementList;

    // The first entry of an element, shared so slots can hold it; null for None or when absent.
    SpellElementRef DoGetSpellElementByElement(Element targetElement) const;
    static const FieldTable<SpellElementsList>& Fields();

private:
    mutable std::vector<SpellElementRef> shared_;  // aliases into spellElementList
};
