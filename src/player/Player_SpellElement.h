#pragma once
// The hero's two element slots, the orbs that fill them, and the rule that lets every hero
// projectile pass through obstacles while both slots hold Ice.

#include "platform/engine/Api.h"
#include "player/Pickup.h"
#include "player/SpellElement.h"

class Player_SpellElement : public Component {
public:
    ElementSlots currentElements;

    void Awake() override;
    void Update() override;

    void DoAddElement(Element targetElement);
    void CheckProjectilePierce();

    // The element in a slot; None when it is empty.
    Element ElementAt(int slot) const;
};

class Pickup_SpellElement : public Pickup {
public:
    Element currentElement = Element::None;
    float flySpeed = 6;

    void DoPickUp(Entity& hero) override;
    void DoLerpToGUI();
    void OnReachedPlayer();
};
