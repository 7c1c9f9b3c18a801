#pragma once
// The element table: one entry per element, referenced by the slots.

#include <string>
#include <vector>

#include "player/SpellElement.h"

struct SpellElementsList {
    std::string assetName;
    std::vector<SpellElement> spellElementList;

    // The table entry of an element, shared so slots can hold it; null when absent.
    SpellElementRef DoGetElement(Element e) const;
    static const FieldTable<SpellElementsList>& Fields();

private:
    mutable std::vector<SpellElementRef> shared_;  // aliases into spellElementList
};
