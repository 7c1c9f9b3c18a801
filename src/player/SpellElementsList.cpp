/*
 * Finds the first entry for an element and hands it out as a shared pointer to a copy made on
 * demand.
 */
#include "player/SpellElementsList.h"

const FieldTable<SpellElementsList>& SpellElementsList::Fields() {
    static const auto t = FieldTable<SpellElementsList>().Field(
        "spellElementList", &SpellElementsList::spellElementList);
    return t;
}

SpellElementRef SpellElementsList::DoGetSpellElementByElement(Element targetElement) const {
    if (targetElement == Element::None) return nullptr;
    for (size_t i = 0; i < spellElementList.size(); ++i) {
        if (spellElementList[i].element != targetElement) continue;
        // A changed entry count triggers the rebuild; pointers handed out earlier keep their old
        // records alive.
        if (shared_.size() != spellElementList.size()) {
            shared_.clear();
            for (const auto& entry : spellElementList)
                shared_.push_back(std::make_shared<const SpellElement>(entry));
        }
        return shared_[i];
    }
    return nullptr;
}
