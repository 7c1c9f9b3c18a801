/*
 * Runs the bosses' attacks in two steps. DoDecideNextAttack draws a number into nextAttackIndex;
 * AttackSequence then looks up the entry with that number, waits out its hit delay and shoots,
 * strikes or charges. The draw has to come first, because the index starts at -1, for which there
 * is no entry. A missing entry skips the attack and goes straight to the closing steps, which wait
 * for the end of the frame and set the boss to Idle. Shots go through the entry's fire point,
 * blows through its colliders.
 */
#include "enemies/Boss_Attacks.h"

#include "enemies/Enemy_Movement.h"
#include "enemies/FirePoint.h"
#include "platform/fx/Particles.h"
#include "platform/physics/Physics.h"

const EnemyAttack* BossAttackList::Entry(const std::vector<EnemyAttack>& attacks, int index) {
    if (index < 0 || index >= static_cast<int>(attacks.size())) return nullptr;
    return &attacks[static_cast<size_t>(index)];
}

int BossAttackList::Draw(const std::vector<EnemyAttack>& attacks) {
    return Random::Range(0, static_cast<int>(attacks.size()));
}

Vector3 LobTargetAround(Vector3 hero, float spread) {
    // With the hero at x = 10 and a spread of 6, x falls between 4 and 16. The hero's height is
    // ignored.
    float x = Random::Range(hero.x - spread, hero.x + spread);
    float z = Random::Range(hero.z - spread, hero.z + spread);
    return {x, 0, z};
}

namespace {
void VolleyFrom(const EnemyAttack& entry, const TemplateRef& shot, DamageType type, float damage) {
    // An entry without a fire point shoots nothing, and the sequence carries on.
    if (entry.attackFirepoint) entry.attackFirepoint->DoAttack(shot, type, damage);
}

void LobFrom(const EnemyAttack& entry, const TemplateRef& lob, DamageType type, float damage,
             Vector3 target) {
    if (entry.attackFirepoint) entry.attackFirepoint->DoAttack(lob, type, damage, target);
}

// Plays a particle system and every one below it.
void PlayWithChildren(ParticleSystem& ps) {
    for (ParticleSystem* p : ps.entity().GetComponentsInChildren<ParticleSystem>(true))
        p->Play();
}
}  // namespace

// ---- Enemy_Attack_Boss --------------------------------------------------------------------

void Enemy_Attack_Boss::Start() {
    ai_ = GetComponent<Enemy_PathFinding>();
    // Lets the path agent count as arrived once the hero is within attack range, rather than
    // walking right up to him.
    if (ai_) ai_->endReachedDistance = attackRange;
}

void Enemy_Attack_Boss::DoDecideNextAttack() {
    nextAttackIndex = BossAttackList::Draw(attacks);
    // The animator gets the same number that AttackSequence branches on, so the clip shown and the
    // attack carried out agree.
    if (animator) animator->SetInteger("attackindex", nextAttackIndex);
}

void Enemy_Attack_Boss::Volley(const EnemyAttack& entry, const TemplateRef& shot) const {
    VolleyFrom(entry, shot, damageType, attackDamage);
}

void Enemy_Attack_Boss::StrikeOnce(const EnemyAttack& entry, ParticleSystem* effect) const {
    // The collider is on for this one instant only: it decides the hit, nothing else.
    Entity* hitbox = entry.attackCollider ? &entry.attackCollider->entity() : nullptr;
    if (hitbox) hitbox->SetActive(true);
    // The effect plays whether or not the blow lands, even for an entry with no collider.
    if (effect) PlayWithChildren(*effect);
    // Testing hitbox first also guards the dereference, as it is null exactly when the entry has
    // no collider.
    if (hitbox && targetPlayer && HitboxTouchesPlayer(*entry.attackCollider, *targetPlayer))
        HurtPlayer();
    if (hitbox) hitbox->SetActive(false);
}

Sequence Boss_Attack_HeadChef::AttackSequence() {
    // Copied before the first wait, so a new draw during the sequence cannot switch it to another
    // branch midway.
    const int n = nextAttackIndex;
    if (const EnemyAttack* e = Entry(n)) {
        if (n == 0) {
            co_await WaitForSeconds(e->attackAnimationHitDelay);
            Volley(*e, projectileTemplate);
        } else if (n == 1) {
            // Turns before the wait, so the aim is settled a hit delay ahead of the blow and a
            // hero who moves in time can escape it.
            RotateToFacePlayer();
            co_await WaitForSeconds(e->attackAnimationHitDelay);
            StrikeOnce(*e, psFireBreath.get());
        } else if (n == 2) {
            // Reach is measured once, before the wait. A hero beyond attackRange gets no slam and
            // the boss goes on to Idle; one within it must still touch the collider when the blow
            // falls.
            bool inReach = targetPlayer &&
                           Vector3::Distance(transform().position(),
                                             targetPlayer->transform().position()) <= attackRange;
            if (inReach) {
                RotateToFacePlayer();
                co_await WaitForSeconds(e->attackAnimationHitDelay);
                StrikeOnce(*e);
            }
        }
    }
    // Reached even when nothing was done, so the state does not return to Idle in the very step
    // that began the attack.
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

// ---- buddy --------------------------------------------------------------------------------

void Boss_Buddy_Attack::DoDecideNextAttack() {
    // Unlike the head chef and the gardener, this boss does not pass the number to the animator
    // here.
    nextAttackIndex = BossAttackList::Draw(attacks);
}

void Boss_Buddy_Attack::Volley(const EnemyAttack& entry) const {
    VolleyFrom(entry, projectileTemplate, damageType, attackDamage);
}

Sequence Boss_Buddy_Attack::AttackSequence() {
    const int n = nextAttackIndex;
    if (const EnemyAttack* e = BossAttackList::Entry(attacks, n)) {
        if (n == 0) {
            RotateToFacePlayer();
            co_await WaitForSeconds(e->attackAnimationHitDelay);
            // Volleys leave at the hit delay, then 0.2 and 0.4 seconds later. The wait also
            // follows the last one, so the loop ends 0.6 seconds after the first.
            for (int i = 0; i < 3; ++i) {
                Volley(*e);
                co_await WaitForSeconds(0.2f);
            }
        } else if (n == 1) {
            RotateToFacePlayer();
            co_await WaitForSeconds(e->attackAnimationHitDelay);
            // Checked after the wait, since the hero may be gone by then; his position is also
            // read only now.
            if (targetPlayer) {
                Vector3 target =
                    LobTargetAround(targetPlayer->transform().position(), lobSpreadRange);
                LobFrom(*e, projectileLobTemplate, damageType, attackDamage, target);
            }
        } else if (n == 2) {
            co_await WaitForSeconds(e->attackAnimationHitDelay);
            // Whole degrees around the vertical axis. The fire point is turned, not the boss, and
            // it has to happen before the volley leaves.
            int angle = Random::Range(0, 360);
            if (e->attackFirepoint)
                e->attackFirepoint->transform().localRotation =
                    Quaternion::Euler(0, static_cast<float>(angle), 0);
            Volley(*e);
        }
    }
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

// ---- desserter ----------------------------------------------------------------------------

void Boss_Desserter_Attack::DoDecideNextAttack() {
    nextAttackIndex = BossAttackList::Draw(attacks);
}

Sequence Boss_Desserter_Attack::AttackSequence() {
    const int n = nextAttackIndex;
    const EnemyAttack* e = BossAttackList::Entry(attacks, n);
    if (e) {
        // Faces the hero once; the three shots that follow do not turn the boss again.
        RotateToFacePlayer();
        co_await WaitForSeconds(e->attackAnimationHitDelay);
        // The straight volley leaves from the lob rain's muzzles.
        const EnemyAttack* straightFrom = BossAttackList::Entry(attacks, 0);
        for (int i = 0; i < 3; ++i) {
            if (n == 0) {
                // Each lob reads the hero's position afresh and draws its own point, so the three
                // follow a moving hero and land apart.
                if (targetPlayer)
                    LobFrom(*e, projectileLobTemplate, damageType, attackDamage,
                            LobTargetAround(targetPlayer->transform().position(), lobSpreadRange));
            } else if (n == 1) {
                VolleyFrom(*e, projectileFanTemplate, damageType, attackDamage);
            } else if (straightFrom) {
                // Entry n still supplies the hit delay; only the muzzles come from entry 0. That
                // entry exists whenever entry n does, since a valid n means the list is not empty.
                VolleyFrom(*straightFrom, projectileStraightTemplate, damageType, attackDamage);
            }
            co_await WaitForSeconds(0.2f);
        }
    }
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

// ---- gardener -----------------------------------------------------------------------------

void Boss_Gardener_Attack::Start() {
    ai = GetComponent<Enemy_PathFinding>();
    // As for the other walking boss, arriving means being within attack range.
    if (ai) ai->endReachedDistance = attackRange;
}

void Boss_Gardener_Attack::DoDecideNextAttack() {
    nextAttackIndex = BossAttackList::Draw(attacks);
    if (animator) animator->SetInteger("attackindex", nextAttackIndex);
}

Sequence Boss_Gardener_Attack::AttackSequence() {
    const int n = nextAttackIndex;
    if (const EnemyAttack* e = BossAttackList::Entry(attacks, n)) {
        RotateToFacePlayer();
        co_await WaitForSeconds(e->attackAnimationHitDelay);
        // Switched on before the charge, so touching the hero on the way already counts.
        e->DoActivateAttackColliders(true);
        if (n == 2) {
            float ahead = 0;
            // The charge stops attackRange short of what the cast met: with 9 units ahead and a
            // range of 2, the boss travels 7. If the cast meets nothing there is no charge, and
            // the colliders just stay on for the hit duration.
            if (CastAhead(ahead))
                co_await ChargeTo(transform().position() + Facing() * (ahead - attackRange),
                                  attack3ChargeDuration);
        }
        if (!targetPlayer) {
            SetState(EnemyState::Idle);
            co_return;
        }
        // For attack 2 this time comes on top of the charge.
        co_await WaitForSeconds(e->attackAnimationHitDuration);
        e->DoActivateAttackColliders(false);
    }
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

void Boss_Gardener_Idle::OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
    currentIdleTime_ += Time::deltaTime();
    // With a duration of 2 and frames of 0.5 seconds, the fourth update sets the bool. The timer
    // is cleared at that moment, so the next count starts from zero.
    if (idleDuration <= currentIdleTime_) {
        currentIdleTime_ = 0;
        animator.SetBool("ismoving", true);
    }
}

// ---- registration -------------------------------------------------------------------------

namespace {
// For Enemy_Attack_Boss and classes derived from it, as the attacks member is taken from that
// base. The bosses outside that family list their own attacks field.
template <class T>
ComponentDef<T> BossFields(const char* name) {
    return EnemyAttackFields<T>(name).Field("attacks", &Enemy_Attack_Boss::attacks);
}
}  // namespace

VC_REGISTER_COMPONENT(Enemy_Attack_Boss) {
    return BossFields<Enemy_Attack_Boss>("Enemy_Attack_Boss");
}

VC_REGISTER_COMPONENT(Boss_Attack_HeadChef) {
    return BossFields<Boss_Attack_HeadChef>("Boss_Attack_HeadChef")
        .Field("projectileTemplate", &Boss_Attack_HeadChef::projectileTemplate)
        .Field("psFireBreath", &Boss_Attack_HeadChef::psFireBreath);
}

// nextAttackIndex is not among the fields: it is state of the running fight, set by the draw.
VC_REGISTER_COMPONENT(Boss_Buddy_Attack) {
    return EnemyAttackFields<Boss_Buddy_Attack>("Boss_Buddy_Attack")
        .Field("projectileTemplate", &Boss_Buddy_Attack::projectileTemplate)
        .Field("projectileLobTemplate", &Boss_Buddy_Attack::projectileLobTemplate)
        .Field("attackAnimationHitOffset", &Boss_Buddy_Attack::attackAnimationHitOffset)
        .Field("lobSpreadRange", &Boss_Buddy_Attack::lobSpreadRange)
        .Field("attacks", &Boss_Buddy_Attack::attacks);
}

VC_REGISTER_COMPONENT(Boss_Desserter_Attack) {
    return EnemyAttackFields<Boss_Desserter_Attack>("Boss_Desserter_Attack")
        .Field("projectileLobTemplate", &Boss_Desserter_Attack::projectileLobTemplate)
        .Field("projectileFanTemplate", &Boss_Desserter_Attack::projectileFanTemplate)
        .Field("projectileStraightTemplate", &Boss_Desserter_Attack::projectileStraightTemplate)
        .Field("attackAnimationHitOffset", &Boss_Desserter_Attack::attackAnimationHitOffset)
        .Field("attacks", &Boss_Desserter_Attack::attacks)
        .Field("lobSpreadRange", &Boss_Desserter_Attack::lobSpreadRange);
}

VC_REGISTER_COMPONENT(Boss_Gardener_Attack) {
    return EnemyAttackFields<Boss_Gardener_Attack>("Boss_Gardener_Attack")
        .Field("attack3ChargeDuration", &Boss_Gardener_Attack::attack3ChargeDuration)
        .Field("attacks", &Boss_Gardener_Attack::attacks);
}

VC_REGISTER_STATE_BEHAVIOUR(Boss_Gardener_Idle) {
    return StateBehaviourDef<Boss_Gardener_Idle>("Boss_Gardener_Idle")
        .Field("idleDuration", &Boss_Gardener_Idle::idleDuration);
}

// There are no fields to list; this just makes the empty behaviour known by name.
VC_REGISTER_STATE_BEHAVIOUR(Boss_Gardener_Walk) {
    return StateBehaviourDef<Boss_Gardener_Walk>("Boss_Gardener_Walk");
}
