/*
 * Keeps the hero firing by itself from attack numbers that live in AppManager. Update copies those
 * numbers each frame, so a change made there counts from the next update, then runs the timer.
 * Once the interval has passed and the hero stands still, it picks the nearest enemy, turns to it
 * and starts the Attack sequence. That sequence picks the projectile and hands it to the four fire
 * points, once per volley.
 */
#include "player/Player_Attack.h"

#include "core/AppManager.h"
#include "enemies/FirePoint.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "player/Player_Movement.h"
#include "player/Player_SpellElement.h"
#include "run/LevelManager.h"

void Player_Attack::Awake() {
    movement = GetComponent<Player_Movement>();
    spellElement = GetComponent<Player_SpellElement>();
}

void Player_Attack::Start() {
    Initialise();
}

void Player_Attack::Initialise() {
    using A = AppManager;
    // Only room 0 resets the numbers; later rooms keep what the run has gathered so far.
    if (A::currentLevelRoomIndex != 0) return;
    A::playerCurrentAttackDamage =
        A::playerInitialAttackDamage + A::passiveBuffAttackDamage + A::playerBonusAttackDamage;
    // The speed buff is a fraction taken off the interval: 0.2 turns 1 second into 0.8.
    A::playerCurrentAttackInterval =
        A::playerInitialAttackInterval * (1 - A::passiveBuffAttackSpeed);
    A::shotFrontCount = 1;
    A::shotDiagonalCount = 0;
    A::shotSideCount = 0;
    A::shotRearCount = 0;
    A::shotMultiCount = 1;
    FirePoint::ForgetShotWarnings();
    A::playerCurrentCriticalChance = A::playerInitialCriticalChance;
    A::playerCurrentCriticalDamageBonusPercent = A::playerInitialCriticalDamageBonusPercent;
    A::playerCurrentInstantKillChance = 0;
}

void Player_Attack::Update() {
    using A = AppManager;
    attackDamage = A::playerCurrentAttackDamage;
    attackInterval = A::playerCurrentAttackInterval;
    shotFrontCount = A::shotFrontCount;
    shotDiagonalCount = A::shotDiagonalCount;
    shotSideCount = A::shotSideCount;
    shotRearCount = A::shotRearCount;
    shotMultiCount = A::shotMultiCount;
    // The copies above stay current while attacks are off, but the timer stands still.
    if (!canAttack) return;
    // The timer runs while walking, so a hero that stops fires at once.
    lastAttackTime += Time::deltaTime();
    bool moving = movement && movement->isMoving;
    // Finding no enemy leaves the timer as it is, so the first one to appear is attacked without a
    // further wait.
    if (!moving && lastAttackTime >= attackInterval) {
        if (Transform* enemy = DoFindNearestEnemy()) {
            RotateToFaceTarget(*enemy);
            DoAttack(enemy);
        }
    }
#ifdef VIALCASTER_DEV
    // A developer's cast on the space bar, whatever the timer says.
    if (Input::GetKeyDown(KeyCode::Space)) DoAttack(nullptr);
#endif
}

Transform* Player_Attack::DoFindNearestEnemy() const {
    LevelManager* lm = LevelManager::instance;
    if (!lm) return nullptr;
    Transform* best = nullptr;
    float bestDistance = 0;
    Vector3 here = transform().position();
    // The list may hold empty references, which are skipped. On equal distances the earlier entry
    // wins, and the result is null when no enemy is left.
    for (const auto& e : lm->enemiesList) {
        if (!e) continue;
        float d = Vector3::Distance(e->transform().position(), here);
        if (!best || d < bestDistance) {
            best = &e->transform();
            bestDistance = d;
        }
    }
    return best;
}

void Player_Attack::RotateToFaceTarget(Transform& target) {
    transform().LookAt(target.position());
    Quaternion q = transform().rotation();
    // Zeroing x and z leaves only the turn about the vertical axis, so the hero stays upright when
    // the target is higher or lower.
    q.x = 0;
    q.z = 0;
    // Dropping the tilt leaves a quaternion shorter than one, which would shrink the hero.
    transform().SetRotation(q.normalized());
}

void Player_Attack::DoAttack(Transform* target) {
    if (animator) animator->SetTrigger("attack");
    StartSequence(Attack(target ? &target->entity() : nullptr));
    // Starting again from zero drops time waited beyond the interval: a long walk earns one
    // immediate attack, not several.
    lastAttackTime = 0;
}

Player_Attack::Spell Player_Attack::ChooseSpell() const {
    Spell spell;
    const SpellElementsList* table = spellElementList.get();
    // Without a table or slots the template stays empty, and Attack then fires nothing.
    if (!table || !spellElement) return spell;
    Element e0 = spellElement->ElementAt(0);
    Element e1 = spellElement->ElementAt(1);
    // Two equal slots give that element's level 2 projectile. Two different ones give the first
    // slot's level 1 projectile and add the second element, so swapping the slots changes the
    // shot.
    if (e0 == e1) {
        if (auto entry = table->DoGetSpellElementByElement(e0))
            spell.projectileTemplate = entry->level2ProjectileTemplate;
    } else {
        if (auto entry = table->DoGetSpellElementByElement(e0))
            spell.projectileTemplate = entry->level1ProjectileTemplate;
        spell.additionalElement = e1;
    }
    if (spell.projectileTemplate.empty()) {
        // Slots play never produces (nothing, or Soul): a plain Fire shot rather than none.
        if (auto fire = table->DoGetSpellElementByElement(Element::Fire))
            spell.projectileTemplate = fire->level1ProjectileTemplate;
        spell.additionalElement = Element::None;
    }
    return spell;
}

Sequence Player_Attack::Attack(Ref<Entity>) {
    co_await WaitForFixedUpdate();
    // The spell is chosen once, so every volley of this attack uses the same one even if the slots
    // change meanwhile.
    Spell spell = ChooseSpell();
    for (int volley = 0; volley < shotMultiCount; ++volley) {
        if (!spell.projectileTemplate.empty()) {
            // Built inside the loop, so a shot count that changes between volleys applies to the
            // next one.
            const std::pair<FirePoint*, int> groups[] = {
                {firepointFront.get(), shotFrontCount},
                {firepointDiagonal.get(), shotDiagonalCount},
                {firepointSide.get(), shotSideCount},
                {firepointRear.get(), shotRearCount}};
            for (const auto& [group, count] : groups)
                if (group)
                    group->DoAttack(spell.projectileTemplate, count, spell.additionalElement);
        }
        // Spaces the volleys: with three, they leave at about 0, 0.2 and 0.4 seconds.
        co_await WaitForSeconds(0.2f);
    }
}

ComponentDef<Player_Attack> Player_Attack::Definition() {
    return ComponentDef<Player_Attack>("Player_Attack")
        .Field("spellElementList", &Player_Attack::spellElementList)
        .Field("firepointFront", &Player_Attack::firepointFront)
        .Field("firepointDiagonal", &Player_Attack::firepointDiagonal)
        .Field("firepointSide", &Player_Attack::firepointSide)
        .Field("firepointRear", &Player_Attack::firepointRear)
        .Field("animator", &Player_Attack::animator)
        .Field("canAttack", &Player_Attack::canAttack);
}

VC_REGISTER_COMPONENT(Player_Attack) {
    return Player_Attack::Definition();
}
