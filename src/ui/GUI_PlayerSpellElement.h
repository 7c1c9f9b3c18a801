#pragma once
// The two element slots on the run's head-up display.

#include <array>

#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class Image;
class Player_SpellElement;

class GUI_PlayerSpellElement : public Component {
public:
    std::array<Ref<Image>, 2> spellSlot;
    Ref<Player_SpellElement> pse;
    std::array<Element, 2> currentElements{Element::None, Element::None};

    void Start() override;
    void Update() override;

private:
    void FindHero();
};
