/*
 * Keeps the hero's two element slots and carries a picked-up orb's element into them. AppManager
 * holds the lasting copy of the slots, and the component mirrors it every frame. Picking up an orb
 * sends an icon flying to the slot display; only when it arrives is the element added, the
 * piercing rule worked out again and the orb destroyed.
 */
#include "player/Player_SpellElement.h"

#include "core/AppManager.h"
#include "platform/physics/Physics.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

namespace {
constexpr int kObstacleLayer = 9;
constexpr int kHeroProjectileLayer = 11;

Element Of(const SpellElementRef& slot) {
    return slot ? slot->element : Element::None;
}
}  // namespace

void Player_SpellElement::Awake() {
    using A = AppManager;
    // Only room 0 fills the slots from the starting choice; in later rooms the component takes
    // them from AppManager in Update.
    if (A::currentLevelRoomIndex == 0) {
        for (int i = 0; i < 2; ++i) {
            if (A::initialElements[i]) {
                currentElements[i] = A::initialElements[i];
            } else {
                // An unset starting slot becomes a new Fire entry with nothing but its element
                // filled in.
                auto fire = std::make_shared<SpellElement>();
                fire->element = Element::Fire;
                currentElements[i] = fire;
            }
        }
        A::currentElements = currentElements;
    }
    // Must follow the write to AppManager, because the check reads the slots there and not from
    // this component. It runs in every room, not just the first.
    CheckProjectilePierce();
}

void Player_SpellElement::Update() {
    // A change made only to the local slots is lost here, so DoAddElement also writes it to
    // AppManager.
    currentElements = AppManager::currentElements;
}

Element Player_SpellElement::ElementAt(int slot) const {
    return slot >= 0 && slot < 2 ? Of(currentElements[slot]) : Element::None;
}

void Player_SpellElement::DoAddElement(Element targetElement) {
    LevelManager* lm = LevelManager::instance;
    SpellElementRef entry =
        lm && lm->spellData ? lm->spellData->DoGetSpellElementByElement(targetElement) : nullptr;
    // An element that the spell data does not know, or a missing LevelManager, leaves the slots as
    // they were.
    if (!entry) {
        Log::Warning(entity().name + " targetElement is null: " + EnumName(targetElement));
        return;
    }
    if (Of(currentElements[0]) == Element::None) {
        currentElements[0] = entry;
    } else if (Of(currentElements[1]) == Element::None) {
        currentElements[1] = entry;
    } else {
        // With both slots taken the older element drops out: Fire and Ice plus Wind become Ice and
        // Wind.
        currentElements[0] = currentElements[1];
        currentElements[1] = entry;
    }
    AppManager::currentElements = currentElements;
    CheckProjectilePierce();
}

void Player_SpellElement::CheckProjectilePierce() {
    const auto& slots = AppManager::currentElements;
    bool icePair = Of(slots[0]) == Element::Ice && Of(slots[1]) == Element::Ice;
    // The flag is passed both ways, so losing one Ice turns collisions with obstacles back on. It
    // applies to the whole layer pair, shots already in flight included.
    Physics::IgnoreLayerCollision(kObstacleLayer, kHeroProjectileLayer, icePair);
}

// ---- the orb --------------------------------------------------------------------------------

void Pickup_SpellElement::DoPickUp(Entity& hero) {
    Pickup::DoPickUp(hero);
    PlaySFX("SFX_SPELLORB_PICKUP", 1);
    DoLerpToGUI();
}

void Pickup_SpellElement::DoLerpToGUI() {
    GameManager* gm = GameManager::instance;
    Entity* canvas = gm ? gm->canvasMisc.get() : nullptr;
    Entity* slots = gm ? gm->guiSpellElement.get() : nullptr;
    Entity* icon = guiIconTemplate.empty() ? engine().CreateEntity("SpellOrbIcon", canvas)
                                           : Instantiate(guiIconTemplate, {}, {}, canvas);
    // The orb may be gone before the icon lands; the callback then does nothing.
    Ref<Pickup_SpellElement> self = this;
    auto reached = [self] {
        if (self) self->OnReachedPlayer();
    };
    // Without an icon there is no flight to wait for, so the element is granted at once.
    if (!icon) {
        reached();
        return;
    }
    icon->transform().localScale = Vector3::one();
    auto* lerp = icon->GetComponent<LerpToPosition2D>();
    if (!lerp) lerp = icon->AddComponent<LerpToPosition2D>();
    lerp->DoActivateOnScreen(transform().position(), slots, LerpType::Slerp, 1, reached);
}

void Pickup_SpellElement::OnReachedPlayer() {
    // Keeps an orb that is already being destroyed from granting its element again.
    if (entity().isDestroying()) return;
    if (!player) player = engine().FindWithTag("Player");
    if (auto* slots = player ? player->GetComponent<Player_SpellElement>() : nullptr)
        slots->DoAddElement(currentElement);
    GameManager* gm = GameManager::instance;
    if (Entity* gui = gm ? gm->guiSpellElement.get() : nullptr)
        PlayCFX(CounterEffectPoint(*gui), "CFX_SPELL_CHANGE_R");
    engine().Destroy(&entity());
}

VC_REGISTER_COMPONENT(Player_SpellElement) {
    return ComponentDef<Player_SpellElement>("Player_SpellElement");
}

VC_REGISTER_COMPONENT(Pickup_SpellElement) {
    return ComponentDef<Pickup_SpellElement>("Pickup_SpellElement")
        .Field("guiIconTemplate", &Pickup_SpellElement::guiIconTemplate)
        .Field("lerpDuration", &Pickup_SpellElement::lerpDuration)
        .Field("currentElement", &Pickup_SpellElement::currentElement)
        .Field("flySpeed", &Pickup_SpellElement::flySpeed);
}
