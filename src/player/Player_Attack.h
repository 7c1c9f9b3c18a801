#pragma once
// The hero's automatic spell: while standing still it turns to the nearest enemy and fires
// volleys from four muzzle groups, the projectile chosen by the two element slots.

#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "player/SpellElementsList.h"

class FirePoint;
class Animator;
class Player_Movement;
class Player_SpellElement;

class Player_Attack : public Component {
public:
    DataAsset<SpellElementsList> spellElementList;
    Ref<FirePoint> firepointFront;
    Ref<FirePoint> firepointDiagonal;
    Ref<FirePoint> firepointSide;
    Ref<FirePoint> firepointRear;
    Ref<Animator> animator;
    Ref<Player_Movement> movement;
    Ref<Player_SpellElement> spellElement;
    int attackDamage = 0;
    float attackInterval = 0;
    float lastAttackTime = 0;
    int shotFrontCount = 1;
    int shotDiagonalCount = 0;
    int shotSideCount = 0;
    int shotRearCount = 0;
    int shotMultiCount = 1;
    // Off while a boss introduces itself; whoever ends the introduction sets it back on.
    bool canAttack = true;

    void Awake() override;
    void Start() override;  // Initialise
    void Update() override;

    void Initialise();
    static ComponentDef<Player_Attack> Definition();  // fields, for derived attacks too
    virtual Transform* DoFindNearestEnemy() const;
    virtual void RotateToFaceTarget(Transform& target);
    void DoAttack(Transform* target);
    Sequence Attack(Ref<Entity> target);

    struct Spell {
        TemplateRef projectileTemplate;
        Element additionalElement = Element::None;
    };
    // The projectile and added element for the slots as they are now.
    Spell ChooseSpell() const;
};
