#include "run/LevelRoom.h"

#include <cmath>
#include <optional>

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderMath.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"

// ---- LevelRoom ------------------------------------------------------------------------------

void LevelRoom::Start() {
    if (textLevelNumber)
        textLevelNumber->text = std::to_string(AppManager::currentLevelRoomIndex + 1);
    if (!gate) DoSetDoorOpen(true);
}

bool LevelRoom::DoCheckPointInRoom(Vector3 p) const {
    if (!room) return false;
    Bounds b = room->bounds();
    return b.Contains(p);
}

void LevelRoom::DoSetGateOpen() {
    if (gate) gate->DoSetOpen(true);
}

void LevelRoom::DoSetDoorOpen(bool open) {
    if (door) door->DoSetOpen(open);
}

// ---- LevelGate ------------------------------------------------------------------------------

void LevelGate::Awake() {
    Entity* root = &entity();
    while (root->transform().parentEntity())
        root = root->transform().parentEntity();
    room = root->GetComponent<LevelRoom>();
    animator = GetComponent<Animator>();
}

void LevelGate::Start() {
    if (autoOpen) DoSetOpen(true);
}

void LevelGate::DoSetOpen(bool open) {
    if (isOpen) return;
    isOpen = open;
    if (animator) animator->SetTrigger("isopen");
}

void LevelGate::PlayOpenSFX() {
    PlaySFX("SFX_GATEOPEN");
}

void LevelGate::OnGateOpened() {
    if (room && room->door) room->door->DoSetOpen(true);
}

// ---- LevelDoor ------------------------------------------------------------------------------

void LevelDoor::Awake() {
    myCollider = GetComponent<BoxCollider>();
}

void LevelDoor::DoSetOpen(bool open) {
    isOpen = open;
    if (myCollider) myCollider->isTrigger = open;
}

void LevelDoor::OnTriggerEnter(Collider& other) {
    if (!other.entity().CompareTag("Player")) return;
    if (LevelManager::instance) LevelManager::instance->GoNextRoom();
}

// ---- spawn points ---------------------------------------------------------------------------

Entity* SpawnPoint::DoSpawnTarget(const TemplateRef& targetTemplate) {
    const TemplateRef& t = targetTemplate.empty() ? fixedSpawnTargetTemplate : targetTemplate;
    if (t.empty()) {
        Log::Warning(entity().name + " spawn target is null");
        return nullptr;
    }
    return Instantiate(t, transform().position(), Quaternion::identity());
}

void SpawnPositions::Awake() {
    spawnPoints.clear();
    for (Entity* child : transform().children()) {
        if (auto* p = child->GetComponent<SpawnPoint>()) spawnPoints.push_back(p);
        // Markers are for editing only.
        if (auto* marker = child->GetComponent<MeshRenderer>()) marker->SetEnabled(false);
    }
}

std::vector<Entity*> SpawnPositions::DoSpawnEnemiesAtAllSpawnPoints(
    const TemplateRef& enemyTemplate) {
    std::vector<Entity*> out;
    for (const auto& p : spawnPoints) {
        if (!p || !p->entity().activeSelf()) continue;
        if (Entity* e = p->DoSpawnTarget(enemyTemplate)) out.push_back(e);
    }
    return out;
}

// ---- LevelCamera ----------------------------------------------------------------------------

void LevelCamera::Start() {
    player = engine().FindWithTag("Player");
    transform().SetRotation(Quaternion::Euler(50, 0, 0));
}

void LevelCamera::LateUpdate() {
    if (!player) return;
    Vector3 p = player->transform().position() + positionOffset;
    if (frameFight) {
        transform().SetPosition(Framed(p));
        if (Camera* cam = GetComponent<Camera>()) cam->playArea = playArea();
        return;
    }
    p.x = Mathf::Clamp(p.x, minX, maxX);
    p.z = Mathf::Clamp(p.z, minZ, maxZ);
    transform().SetPosition(p);
}

Camera::ScreenBox LevelCamera::playArea() const {
    Vector2 screen = ScreenSpace::Size();
    float hud =
        hudHeight *
        CanvasSpace::For(ScreenSpace::kReferenceSize, screen.x, screen.y, hudMinHeightShare).scale;
    float side = screen.x * edgeMargin, bottom = screen.y * edgeMargin;
    return {side, screen.x - side, bottom, std::max(bottom + 1, screen.y - hud)};
}

namespace {

// Depth first, as a search of the children goes, stopping at the first: a body's solid
// collider is most often on its root, and the rest of the tree is never walked.
const Collider* FirstSolidCollider(const Entity& e) {
    if (!e.activeInHierarchy()) return nullptr;
    for (const Collider* c : e.GetComponents<Collider>())
        if (!c->isTrigger) return c;
    for (const Entity* child : e.transform().children())
        if (const Collider* c = FirstSolidCollider(*child)) return c;
    return nullptr;
}

// What a framed thing occupies: its solid collider's box (a hero's controller, an enemy's body).
std::optional<Bounds> BodyBounds(const Entity& e) {
    const Collider* c = FirstSolidCollider(e);
    if (!c) c = e.GetComponentInChildren<Collider>();
    if (c) return c->bounds();
    return std::nullopt;
}

}  // namespace

Vector3 LevelCamera::Framed(Vector3 follow) {
    Camera* cam = GetComponent<Camera>();
    Vector2 screen = ScreenSpace::Size();
    if (!cam || screen.y <= 0) return follow;
    const Quaternion rot = transform().rotation();
    // The camera turns only about x, so moving it sideways moves everything across the
    // screen by the same amount, and each screen edge is a linear limit on its position.
    const Vector3 fwd = rot * Vector3::forward(), up = rot * Vector3::up();
    const float tanV = std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
    const float tanH = tanV * screen.x / screen.y;
    Camera::ScreenBox area = playArea();
    // The play area as tangents of the view's angles.
    const float left = (2 * area.left / screen.x - 1) * tanH,
                right = (2 * area.right / screen.x - 1) * tanH;
    const float bottom = (2 * area.bottom / screen.y - 1) * tanV,
                top = (2 * area.top / screen.y - 1) * tanV;

    std::optional<Bounds> hero = BodyBounds(*player);
    Vector3 heroPos = player->transform().position();
    if (!hero) hero = Bounds(heroPos + Vector3{0, 1, 0}, {1, 2, 1});
    std::vector<Bounds> foes;
    if (LevelManager* lm = LevelManager::instance)
        for (const Ref<Entity>& e : lm->enemiesList) {
            if (!e || !e->activeInHierarchy()) continue;
            Vector3 d = e->transform().position() - heroPos;
            if (Vector2{d.x, d.z}.magnitude() > frameReach) continue;
            if (auto b = BodyBounds(*e)) foes.push_back(*b);
        }

    // Sideways: no more of the outside of the room than the wall shows, unless the fight
    // needs it.
    Vector3 base = follow;
    base.z = Mathf::Clamp(base.z, minZ, maxZ);
    LevelRoom* room = LevelManager::instance ? LevelManager::instance->currentLevelRoom() : nullptr;
    if (room && room->room) {
        Bounds r = room->room->bounds();
        float depth = Vector3::Dot(heroPos - base, fwd);
        float halfView = std::max(depth, 1.0f) * (right - left) / 2;
        float lo = r.min.x + halfView, hi = r.max.x - halfView;
        base.x = lo <= hi ? Mathf::Clamp(base.x, lo, hi) : (r.min.x + r.max.x) / 2;
    } else {
        base.x = Mathf::Clamp(base.x, minX, maxX);
    }

    // The camera at base + t back along its view + dz along z + dx along x. For a corner p
    // with depth d and height v in the view: d = d0 + t - dz fwd.z, v = v0 - dz up.z,
    // across = x0 - dx; it shows when bottom <= v/d <= top and left <= across/d <= right.
    struct Corner {
        float d0, v0, x0;
    };
    auto corners = [&](const Bounds& b, std::vector<Corner>& out) {
        for (int i = 0; i < 8; ++i) {
            Vector3 p{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                      i & 4 ? b.max.z : b.min.z};
            Vector3 rel = p - base;
            out.push_back({Vector3::Dot(rel, fwd), Vector3::Dot(rel, up), rel.x});
        }
    };
    std::vector<Corner> heroCorners, all;
    corners(*hero, heroCorners);
    all = heroCorners;
    for (const Bounds& f : foes)
        corners(f, all);

    // The smallest moves from `base` that show every corner, pulled back by t; none if no
    // move does.
    auto solve = [&](const std::vector<Corner>& cs, float t) -> std::optional<Vector3> {
        float zlo = -1e9f, zhi = 1e9f;
        auto limit = [&](float a, float b) {  // a + b dz <= 0
            if (std::fabs(b) < 1e-6f) {
                if (a > 0) zlo = 1e9f;
                return;
            }
            if (b > 0)
                zhi = std::min(zhi, -a / b);
            else
                zlo = std::max(zlo, -a / b);
        };
        for (const Corner& c : cs) {
            // v <= top d  and  bottom d <= v
            limit(c.v0 - top * (c.d0 + t), -up.z + top * fwd.z);
            limit(bottom * (c.d0 + t) - c.v0, up.z - bottom * fwd.z);
            // in front of the lens
            limit(0.5f - (c.d0 + t), fwd.z);
        }
        if (zlo > zhi) return std::nullopt;
        float dz = Mathf::Clamp(0.0f, zlo, zhi);
        float xlo = -1e9f, xhi = 1e9f;
        for (const Corner& c : cs) {
            float d = c.d0 + t - dz * fwd.z;
            xlo = std::max(xlo, c.x0 - right * d);
            xhi = std::min(xhi, c.x0 - left * d);
        }
        if (xlo > xhi) return std::nullopt;
        float dx = Mathf::Clamp(0.0f, xlo, xhi);
        return base - fwd * t + Vector3{dx, 0, dz};
    };

    // The least pull-back that shows the whole fight, found by halving (more pull-back only
    // ever shows more); with none enough, the hero alone decides.
    float needed = -1;
    if (solve(all, 0)) {
        needed = 0;
    } else if (solve(all, maxPullBack)) {
        float lo = 0, hi = maxPullBack;
        for (int i = 0; i < 10; ++i) {
            float mid = (lo + hi) / 2;
            (solve(all, mid) ? hi : lo) = mid;
        }
        needed = hi;
    }
    // Out at once, so nothing that can hit the hero is ever off screen; back in gently.
    float dt = engine().time().unscaledDeltaTime;
    if (needed < 0) {
        pullBack_ = maxPullBack;
    } else {
        pullBack_ = needed >= pullBack_ ? needed
                                        : Mathf::Lerp(pullBack_, needed, Mathf::Clamp01(dt * 1.5f));
    }
    if (auto c = solve(all, pullBack_)) return *c;
    if (auto c = solve(heroCorners, pullBack_)) return *c;
    return base - fwd * pullBack_;
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(LevelRoom) {
    return ComponentDef<LevelRoom>("LevelRoom")
        .Field("room", &LevelRoom::room)
        .Field("gate", &LevelRoom::gate)
        .Field("door", &LevelRoom::door)
        .Field("enemySpawnPositions", &LevelRoom::enemySpawnPositions)
        .Field("textLevelNumber", &LevelRoom::textLevelNumber)
        .Op("DoSetGateOpen", &LevelRoom::DoSetGateOpen);
}

VC_REGISTER_COMPONENT(LevelGate) {
    return ComponentDef<LevelGate>("LevelGate")
        .Field("autoOpen", &LevelGate::autoOpen)
        .Op("PlayOpenSFX", &LevelGate::PlayOpenSFX)
        .Op("OnGateOpened", &LevelGate::OnGateOpened);
}

VC_REGISTER_COMPONENT(LevelDoor) {
    return ComponentDef<LevelDoor>("LevelDoor");
}

VC_REGISTER_COMPONENT(SpawnPoint) {
    return ComponentDef<SpawnPoint>("SpawnPoint")
        .Field("fixedSpawnTargetTemplate", &SpawnPoint::fixedSpawnTargetTemplate);
}

VC_REGISTER_COMPONENT(SpawnPositions) {
    return ComponentDef<SpawnPositions>("SpawnPositions");
}

VC_REGISTER_COMPONENT(LevelCamera) {
    return ComponentDef<LevelCamera>("LevelCamera")
        .Field("positionOffset", &LevelCamera::positionOffset)
        .Field("minX", &LevelCamera::minX)
        .Field("maxX", &LevelCamera::maxX)
        .Field("minZ", &LevelCamera::minZ)
        .Field("maxZ", &LevelCamera::maxZ)
        .Field("frameFight", &LevelCamera::frameFight)
        .Field("hudHeight", &LevelCamera::hudHeight)
        .Field("hudMinHeightShare", &LevelCamera::hudMinHeightShare)
        .Field("frameReach", &LevelCamera::frameReach)
        .Field("maxPullBack", &LevelCamera::maxPullBack)
        .Field("edgeMargin", &LevelCamera::edgeMargin);
}
