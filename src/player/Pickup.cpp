/*
 * Runs pickups from the touch to their end, and refills pickup stations. A plain pickup reacts to
 * the hero's touch or flies to the hero itself, and OnPickUp removes it. Experience and gold stay
 * in place and send an icon to a counter through LerpToPosition2D, whose end callback calls
 * OnLerpEnd to finish the pickup. A RespawnPickups station puts out copies of its elements and
 * keeps one flag for each, which the tag component on the copy clears when the hero touches it.
 */
#include "player/Pickup.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/ui/ScreenSpace.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

// ---- Pickup ---------------------------------------------------------------------------------

void Pickup::Awake() {
    animator = GetComponentInChildren<Animator>(true);
    player = engine().FindWithTag("Player");
}

void Pickup::OnTriggerEnter(Collider& other) {
    // The hero touches with two colliders in the same step; the first touch takes it.
    if (auto* own = GetComponent<Collider>(); own && !own->enabled()) return;
    if (other.entity().CompareTag("Player")) DoPickUp(other.entity());
}

// Plays the reaction to the touch and does not remove the entity; OnPickUp does that. Switching
// the collider off is what makes OnTriggerEnter ignore the second touch.
void Pickup::DoPickUp(Entity&) {
    PlayCFX(transform().position(), "CFX_ITEM_PICKUP");
    if (animator) animator->SetTrigger("pickup");
    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
}

void Pickup::OnPickUp() {
    engine().Destroy(&entity());
}

void Pickup::DoLerpToPlayer(float delay) {
    StartSequence(GoToPlayer(delay));
}

Sequence Pickup::GoToPlayer(float delay) {
    co_await WaitForSeconds(delay);
    // Read after the wait, so the flight begins where the pickup lies at that moment.
    startPosition = transform().position();
    lerp = 0;
    isLerping = true;
}

void Pickup::Update() {
    if (!isLerping) return;
    // The hero may not have existed in Awake or may have been replaced, so the search is repeated
    // while there is none.
    if (!player) player = engine().FindWithTag("Player");
    // The progress is a share of the duration: a 0.1 second frame of a 0.5 second flight adds 0.2.
    // The floor avoids a division by zero.
    lerp = Mathf::Clamp01(lerp + Time::deltaTime() / std::max(lerpDuration, 1e-4f));
    // The target is read each frame, so the pickup follows a moving hero. Without a hero it rises
    // half a unit above its start, and the flight still ends in OnPickUp.
    Vector3 target =
        (player ? player->transform().position() : startPosition) + Vector3{0, 0.5f, 0};
    transform().SetPosition(Vector3::Lerp(startPosition, target, lerp));
    if (lerp >= 1) OnPickUp();
}

// ---- experience and gold --------------------------------------------------------------------

namespace {
// Takes a pointer to member so that one helper serves the canvas and both counters. Null when
// there is no game manager or the reference is empty.
Entity* Anchor(Ref<Entity> GameManager::*which) {
    GameManager* gm = GameManager::instance;
    return gm ? (gm->*which).get() : nullptr;
}

}  // namespace

Vector3 CounterEffectPoint(const Entity& counter) {
    // If the widget has no matching point in the world, the effect is placed relative to the
    // counter's own transform instead.
    if (auto at = ScreenSpace::WidgetInWorld(counter, 3.0f)) return *at;
    return counter.transform().position() + Vector3{0, 1, -1};
}

namespace {
// The icon's flight from the pickup to a counter of the display.
void FlyIcon(Pickup& p, Entity* anchor, float duration, std::function<void()> onEnd) {
    Entity* canvas = Anchor(&GameManager::canvasMisc);
    // Without a template the icon is a bare entity; it still flies and calls back, so the pickup
    // is completed either way.
    Entity* icon = p.guiIconTemplate.empty() ? p.engine().CreateEntity("PickupIcon", canvas)
                                             : Instantiate(p.guiIconTemplate, {}, {}, canvas);
    if (!icon) {
        // The callback must run even without an icon, because the pickup is credited and removed
        // there.
        onEnd();
        return;
    }
    icon->transform().localScale = Vector3::one();
    auto* lerp = icon->GetComponent<LerpToPosition2D>();
    if (!lerp) lerp = icon->AddComponent<LerpToPosition2D>();
    lerp->DoActivateOnScreen(p.transform().position(), anchor, LerpType::LerpEaseOut, duration,
                             std::move(onEnd));
}
}  // namespace

void Pickup_Exp::Start() {
    player = engine().FindWithTag("Player");
}

void Pickup_Exp::DoGoToPlayer(float delay) {
    StartSequence(GoToPlayer(delay));
}

// The pickup itself does not move here: after the wait, an icon flies to the counter in its place.
Sequence Pickup_Exp::GoToPlayer(float delay) {
    co_await WaitForSeconds(delay);
    DoLerpToGUI();
}

void Pickup_Exp::DoLerpToGUI() {
    // The icon is a separate entity and may outlast the pickup. The Ref lets the callback notice
    // that and do nothing.
    Ref<Pickup_Exp> self = this;
    FlyIcon(*this, Anchor(&GameManager::guiExp), 0.125f, [self] {
        if (self) self->OnLerpEnd();
    });
}

void Pickup_Exp::OnLerpEnd() {
    // Experience counts when the icon arrives, not when the flight starts. The pickup is destroyed
    // last, after its worth and the effect have been dealt with.
    if (LevelManager::instance) LevelManager::instance->DoGainEXP(expWorth);
    if (Entity* bar = Anchor(&GameManager::guiExp)) PlayCFX(CounterEffectPoint(*bar), "CFX_EXPADD");
    engine().Destroy(&entity());
}

void Pickup_GoldCoin::Start() {
    player = engine().FindWithTag("Player");
}

void Pickup_GoldCoin::DoGoToPlayer(float delay) {
    StartSequence(GoToPlayer(delay));
}

Sequence Pickup_GoldCoin::GoToPlayer(float delay) {
    co_await WaitForSeconds(delay);
    DoLerpToGUI();
}

void Pickup_GoldCoin::DoLerpToGUI() {
    Ref<Pickup_GoldCoin> self = this;
    FlyIcon(*this, Anchor(&GameManager::guiGoldCoins), 0.5f, [self] {
        if (self) self->OnLerpEnd();
    });
}

// Arrival brings only the effect, the sound and the removal; goldWorth is not read here.
void Pickup_GoldCoin::OnLerpEnd() {
    if (Entity* counter = Anchor(&GameManager::guiGoldCoins))
        PlayCFX(CounterEffectPoint(*counter), "CFX_EXPADD");
    PlaySFX("SFX_COIN_PICKUP");
    engine().Destroy(&entity());
}

// ---- loot -----------------------------------------------------------------------------------

void Pickup_Loot::OnPickUp() {
    // A repeated call while the entity is already on its way out must not log or play the sound
    // again.
    if (entity().isDestroying()) return;
    Log::Info("Pickup loot = " + entity().name);
    PlaySFX("SFX_PICKUP");
    Pickup::OnPickUp();
}

void Pickup_Loot_Equipment::OnPickUp() {
    // The check in the base method would come too late for the log, sound and effect below, so it
    // is made here as well. The base call stays last because it destroys the entity.
    if (entity().isDestroying()) return;
    Log::Info("Pickup equipment = " + entity().name);
    PlaySFX("SFX_PICKUP");
    PlayCFX(transform().position(), "CFX_ITEM_PICKUP");
    Pickup_Loot::OnPickUp();
}

// ---- screen-icon flight ---------------------------------------------------------------------

void LerpToPosition2D::DoActivate(Vector3 start, Vector3 target, LerpType type, float speed,
                                  std::function<void()> callback) {
    startPosition = start;
    targetPosition = target;
    lerpType = type;
    // The parameter is a duration in seconds: a larger value makes the flight slower.
    lerpDuration = speed;
    // Callbacks left from an earlier flight must not run at the end of this one.
    onLerpEnd.clear();
    if (callback) onLerpEnd.push_back(std::move(callback));
    // The icon destroys itself after the caller's callback. The Ref covers the case that the
    // callback has already removed it.
    Ref<Entity> self = &entity();
    onLerpEnd.push_back([self] {
        if (self) Destroy(self.get());
    });
    Place(start);
    lerp = 0;
    isLerping = true;
}

void LerpToPosition2D::DoActivateOnScreen(Vector3 world, const Entity* anchor, LerpType type,
                                          float speed, std::function<void()> callback) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) {
        rt = entity().AddComponent<RectTransform>();
        rt->size = {64, 64};  // about the height of a counter's digits
    }
    // With both anchors at the same corner, anchoredPosition can be used directly as a canvas
    // coordinate.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {};
    rt->screenWide = true;  // placed in whole-canvas units, from the world or any counter
    const Canvas* canvas = ScreenSpace::CanvasOf(entity());
    auto to = anchor ? ScreenSpace::WidgetCenterOn(*anchor, canvas) : std::nullopt;
    auto from = ScreenSpace::WorldToCanvas(world, canvas);
    // The start falls back from the world point to the counter's centre and then to the canvas
    // centre. Without a counter the target equals the start, so the icon stays put, but the
    // callback still runs when the time is up.
    Vector2 start = from.value_or(to.value_or(ScreenSpace::SpaceOf(canvas).rect.center()));
    Vector2 target = to.value_or(start);
    DoActivate({start.x, start.y, 0}, {target.x, target.y, 0}, type, speed, std::move(callback));
}

// Position and Place must choose the same coordinates, canvas with a RectTransform and world
// without, because the easing flight reads back what it placed.
Vector3 LerpToPosition2D::Position() const {
    if (auto* rt = GetComponent<RectTransform>())
        return {rt->anchoredPosition.x, rt->anchoredPosition.y, 0};
    return transform().position();
}

void LerpToPosition2D::Place(Vector3 p) {
    if (auto* rt = GetComponent<RectTransform>())
        rt->anchoredPosition = {p.x, p.y};
    else
        transform().SetPosition(p);
}

namespace {
// Turns the direction and blends the length separately: halfway from (2,0,0) to (0,4,0) is 45
// degrees at length 3, about (2.12, 2.12, 0).
Vector3 SlerpVectors(Vector3 a, Vector3 b, float t) {
    float la = a.magnitude(), lb = b.magnitude();
    // A vector of almost no length has no direction to turn from, so a straight blend is used.
    if (la < 1e-6f || lb < 1e-6f) return Vector3::Lerp(a, b, t);
    Vector3 na = a / la, nb = b / lb;
    // Rounding can push the product slightly past 1, where acos has no result.
    float dot = Mathf::Clamp(Vector3::Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // The part of the target direction at right angles to the start; together with na it spans the
    // plane of the turn.
    Vector3 rel = (nb - na * dot).normalized();
    Vector3 dir = na * std::cos(theta) + rel * std::sin(theta);
    return dir * (la + (lb - la) * t);
}
}  // namespace

void LerpToPosition2D::Update() {
    if (!isLerping) return;
    lerp = Mathf::Clamp01(lerp + Time::deltaTime() / std::max(lerpDuration, 1e-4f));
    switch (lerpType) {
        case LerpType::Lerp:
            Place(Vector3::Lerp(startPosition, targetPosition, lerp));
            break;
        case LerpType::LerpEaseOut:
            // Starts from the present place, so each step covers a share of what is left: of 100
            // units, a lerp of 0.2 leaves 80 and the next, at 0.4, leaves 48.
            Place(Vector3::Lerp(Position(), targetPosition, lerp));
            break;
        case LerpType::Slerp:
            Place(SlerpVectors(startPosition, targetPosition, lerp));
            break;
    }
    // At 0.9 or more, an easing step leaves at most a tenth of the remaining gap, so the flight
    // may end there. The other kinds reach the target only at 1.
    float end = lerpType == LerpType::LerpEaseOut ? 0.9f : 1.0f;
    if (lerp >= end) {
        isLerping = false;
        // A callback may start a new flight, which clears onLerpEnd, so a copy is walked.
        // isLerping is cleared beforehand for the same reason: otherwise the new flight would be
        // stopped.
        auto callbacks = onLerpEnd;
        for (auto& cb : callbacks)
            cb();
    }
}

// ---- pickup station -------------------------------------------------------------------------

void RespawnPickups::Start() {
    // The flags run parallel to pickupElements. All begin false, so the first check, after one
    // second, puts out every element.
    spawnElements.assign(pickupElements.size(), false);
    InvokeRepeating("CheckElementsRespawn", 1, 5);
}

void RespawnPickups::CheckElementsRespawn() {
    for (size_t i = 0; i < pickupElements.size(); ++i) {
        // Skips elements whose copy has not been taken yet, and those whose original is gone.
        if (spawnElements[i] || !pickupElements[i]) continue;
        Entity* original = pickupElements[i].get();
        Entity* copy = Instantiate(original, original->transform().position(),
                                   original->transform().rotation());
        // The flag is still false, so a failed copy is tried again at the next check, five seconds
        // later.
        if (!copy) continue;
        // The original may be kept inactive as a pattern, but the copy has to be usable.
        copy->SetActive(true);
        copy->transform().SetParent(&entity());
        spawnElements[i] = true;
        auto* tag = copy->GetComponent<RespawnPickups_Pickup>();
        if (!tag) tag = copy->AddComponent<RespawnPickups_Pickup>();
        tag->respawn = this;
        // Leads the touch back to the flag of this element in DoPickup.
        tag->index = static_cast<int>(i);
        PlayCFX(original->transform().position(), "CFX_ITEM_APPEAR");
    }
}

void RespawnPickups::DoPickup(int index) {
    // Only frees the slot; the new copy appears at the next repeated check. An index outside the
    // list is ignored.
    if (index >= 0 && index < static_cast<int>(spawnElements.size())) spawnElements[index] = false;
}

void RespawnPickups_Pickup::OnTriggerEnter(Collider& other) {
    // The hero's second collider may report again, which merely clears the same flag twice.
    // Nothing happens once the station is gone.
    if (other.entity().CompareTag("Player") && respawn) respawn->DoPickup(index);
}

// ---- registration ---------------------------------------------------------------------------

namespace {
// Returns the definition typed for T, so that each pickup can go on to add fields of its own.
template <class T>
ComponentDef<T> PickupFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("guiIconTemplate", &T::guiIconTemplate)
        .Field("lerpDuration", &T::lerpDuration);
}
}  // namespace

VC_REGISTER_COMPONENT(Pickup) {
    return PickupFields<Pickup>("Pickup");
}
VC_REGISTER_COMPONENT(Pickup_Exp) {
    return PickupFields<Pickup_Exp>("Pickup_Exp").Field("expWorth", &Pickup_Exp::expWorth);
}
VC_REGISTER_COMPONENT(Pickup_GoldCoin) {
    return PickupFields<Pickup_GoldCoin>("Pickup_GoldCoin")
        .Field("goldWorth", &Pickup_GoldCoin::goldWorth);
}
VC_REGISTER_COMPONENT(Pickup_Loot) {
    return PickupFields<Pickup_Loot>("Pickup_Loot").Field("loot", &Pickup_Loot::loot);
}
VC_REGISTER_COMPONENT(Pickup_Loot_Equipment) {
    return PickupFields<Pickup_Loot_Equipment>("Pickup_Loot_Equipment")
        .Field("loot", &Pickup_Loot_Equipment::loot);
}
VC_REGISTER_COMPONENT(LerpToPosition2D) {
    return ComponentDef<LerpToPosition2D>("LerpToPosition2D")
        .Field("lerpDuration", &LerpToPosition2D::lerpDuration)
        .Field("lerpType", &LerpToPosition2D::lerpType);
}
VC_REGISTER_COMPONENT(RespawnPickups) {
    // The Op name has to match the text that Start gives to InvokeRepeating.
    return ComponentDef<RespawnPickups>("RespawnPickups")
        .Field("pickupElements", &RespawnPickups::pickupElements)
        .Op("CheckElementsRespawn", &RespawnPickups::CheckElementsRespawn);
}
VC_REGISTER_COMPONENT(RespawnPickups_Pickup) {
    return ComponentDef<RespawnPickups_Pickup>("RespawnPickups_Pickup");
}
