/*
 * Steps a pool of particles on the CPU and refills it from a steady rate and from timed bursts.
 * The living fill the first alive_ slots of pool_; the rest hold leftovers until reused. Simulate
 * first ages, moves and retires the living, then emits through Emit and Spawn, so a newborn stays
 * at age 0 until the next step. Both emission paths draw on the same room in the pool. The folder
 * loader at the end lists the templates that contain such a system.
 */
#include "platform/fx/Particles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeindex>

#include "platform/engine/Strings.h"

float MinMax::Draw() const {
    // A fixed value leaves the random stream alone.
    return min == max ? min : Random::Range(min, max);
}

Json Codec<MinMax>::Write(MinMax v) {
    // Equal ends collapse to a bare number, which Read turns back into a fixed range: MinMax(2)
    // writes 2, MinMax(1, 3) writes [1, 3].
    if (v.min == v.max) return FloatToJsonNumber(v.min);
    return Json::array({FloatToJsonNumber(v.min), FloatToJsonNumber(v.max)});
}

bool Codec<MinMax>::Read(MinMax& v, const Json& j, ReadContext& ctx) {
    if (j.is_number()) {
        float f = 0;
        if (!JsonToFloat(j, f, ctx)) return false;
        v = MinMax(f);
        return true;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        float lo = 0, hi = 0;
        if (!JsonToFloat(j[0], lo, ctx) || !JsonToFloat(j[1], hi, ctx)) return false;
        MinMax r(lo, hi);
        if (r.min > r.max) {
            ctx.Problem("range [" + ShortestText(r.min) + ", " + ShortestText(r.max) +
                        "] has its minimum above its maximum");
            return false;
        }
        v = r;
        return true;
    }
    ctx.Problem(std::string("expected a number or [min, max], found ") + JsonTypeName(j));
    return false;
}

const FieldTable<ParticleBurst>& ParticleBurst::Fields() {
    static const auto t = FieldTable<ParticleBurst>()
                              .Field("time", &ParticleBurst::time)
                              .Field("count", &ParticleBurst::count);
    return t;
}

namespace {

// Bands of equal height on a unit sphere have equal area, so an even y and an even azimuth spread
// directions evenly. A y of 0.6 leaves a horizontal radius of 0.8.
Vector3 RandomDirection() {
    float y = Random::Range(-1.0f, 1.0f);
    float az = Random::Range(0.0f, 2 * kPi);
    float r = std::sqrt(std::max(0.0f, 1 - y * y));
    return {r * std::cos(az), y, r * std::sin(az)};
}

}  // namespace

void ParticleSystem::Awake() {
    Reserve();
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

// Returns early when the size already matches, so Emit can call it each time. A negative
// maxParticles counts as zero, and a resize may move the storage, which invalidates spans taken
// from particles().
void ParticleSystem::Reserve() {
    size_t want = static_cast<size_t>(std::max(0, maxParticles));
    if (pool_.size() == want) return;
    pool_.resize(want);
    // Shrinking from 100 to 40 slots with 70 alive keeps the 40 in the front.
    alive_ = std::min(alive_, static_cast<int>(want));
}

// Particles left from an earlier run live on; only the cycle clock and the fraction owed by the
// rate start afresh.
void ParticleSystem::Play() {
    if (emitting_) return;
    Reserve();
    emitting_ = true;
    cycleTime_ = 0;
    rateCarry_ = 0;
}

void ParticleSystem::Stop() {
    emitting_ = false;
}

void ParticleSystem::Clear() {
    alive_ = 0;
}

// Local particles go through the transform as it is now, so they follow the emitter; world
// particles stay where they were.
Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position
                                                     : transform().TransformPoint(p.position);
}

void ParticleSystem::Simulate(float dt) {
    // A paused frame changes nothing, so a burst at time 0 waits for the first positive step.
    if (dt <= 0) return;

    Vector3 center = simulationSpace == SimulationSpace::World && alive_ > 0 && orbitalSpeed != 0
                         ? transform().position()
                         : Vector3{};
    float turn = orbitalSpeed * dt * kDeg2Rad;
    float cs = std::cos(turn), sn = std::sin(turn);
    for (int i = 0; i < alive_;) {
        Particle& p = pool_[size_t(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // If the dying particle is itself the last, it is copied onto itself and the loop
            // ends. The swap means pool order is not age order.
            p = pool_[size_t(--alive_)];  // swap the last one in; look at it next
            continue;
        }
        // Velocity changes before position, so the new speed already counts: from rest, gravity 10
        // and dt 0.1 give -1 and a drop of 0.1.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        if (turn != 0) {
            // Both offsets are read before either coordinate is written, since each result needs
            // the two old values. A quarter turn takes (0, 1) to (1, 0).
            float x = p.position.x - center.x, z = p.position.z - center.z;
            // A positive speed turns +z toward +x, like a positive yaw.
            p.position.x = center.x + x * cs + z * sn;
            p.position.z = center.z - x * sn + z * cs;
        }
        // Below 1 here, as particles at their full lifetime were removed above. With endSizeScale
        // 0.5, half a life gives 0.75 of the start size.
        float life = p.age / p.lifetime;
        p.size = p.startSize * (1 + (endSizeScale - 1) * life);
        p.color = Color::Lerp(startColor, endColor, life);
        ++i;
    }

    if (!emitting_) return;
    // This branch ignores the rate and also keeps a zero duration away from the fmod below.
    if (duration <= 0) {  // no cycle to spread over: every burst at once, then done
        for (const auto& b : bursts)
            Emit(b.count);
        emitting_ = false;
        return;
    }
    double from = cycleTime_;
    double to = from + dt;
    // A single run emits only up to its end: with duration 1, a step of 0.1 from 0.95 counts 0.05
    // s.
    double rateSpan = looping ? dt : std::max(0.0, std::min(to, double(duration)) - from);
    rateCarry_ += double(rateOverTime) * rateSpan;
    // The small slack keeps 60 frames of 1/60 s at 20 per second at exactly 20.
    int byRate = static_cast<int>(std::floor(rateCarry_ + 1e-6));
    if (byRate > 0) {
        // The slack can round up past what was carried, so the remainder is held at zero. The
        // whole count is deducted even if the pool is full; particles without room are not made up
        // later.
        rateCarry_ = std::max(0.0, rateCarry_ - byRate);
        Emit(byRate);
    }
    if (to < duration) {
        EmitBetween(from, to);
        cycleTime_ = to;
        return;
    }
    EmitBetween(from, duration);
    if (!looping) {
        emitting_ = false;
        cycleTime_ = duration;
        return;
    }
    // With duration 1, a step of 2.5 from 0.9 reaches 3.4: the tail [0.9, 1) fires above, two full
    // cycles fire in the loop, then [0, 0.4).
    to -= duration;
    // A frame longer than a cycle still fires each burst once per cycle, within reason.
    for (int cycles = 0; to >= duration && cycles < 4; ++cycles) {
        EmitBetween(0, duration);
        to -= duration;
    }
    // Folds away the cycles beyond the loop's limit, whose bursts are dropped, so cycleTime_ stays
    // below duration.
    to = std::fmod(to, double(duration));
    EmitBetween(0, to);
    cycleTime_ = to;
}

// The half-open window gives a burst on a frame boundary to the later frame alone, so adjoining
// calls neither repeat nor lose it.
void ParticleSystem::EmitBetween(double from, double to) {
    for (const auto& b : bursts)
        if (b.time >= from && b.time < to) Emit(b.count);
}

void ParticleSystem::Emit(int count) {
    Reserve();  // code may have changed maxParticles since Awake
    int room = static_cast<int>(pool_.size()) - alive_;
    // With 95 of 100 slots taken, a burst of 10 yields 5. A zero or negative count yields none.
    int n = std::min(count, room);
    if (n <= 0) return;
    Frame frame;
    // A null frame tells Spawn to stay in local space.
    const Frame* world = nullptr;
    if (simulationSpace == SimulationSpace::World) {
        frame = {transform().position(), transform().rotation(), transform().lossyScale()};
        world = &frame;
    }
    for (int i = 0; i < n; ++i)
        Spawn(pool_[size_t(alive_++)], world);
}

// The slot may hold a dead particle, so every field of Particle is set here, and a new field must
// be too. The order of the random draws is part of what a seed produces; moving one changes the
// later particles.
void ParticleSystem::Spawn(Particle& p, const Frame* world) {
    Vector3 local, dir;
    switch (shape) {
        case ParticleShape::Point:
            dir = RandomDirection();
            break;
        case ParticleShape::Sphere:
            dir = RandomDirection();
            // The distance is drawn evenly, not by volume, so particles crowd toward the centre.
            // Each then moves straight outward from it.
            local = dir * (radius * Random::value());
            break;
        case ParticleShape::Cone: {
            // Around the system's up axis, from a disc of `radius`.
            float tilt = Random::Range(0.0f, angle) * kDeg2Rad;
            // One azimuth serves both the start point and the tilt, so particles fan outward
            // without crossing the axis.
            float az = Random::Range(0.0f, 2 * kPi);
            // The root spreads starts evenly over the disc: a draw of 0.25 gives half the radius,
            // which encloses a quarter of the area.
            float r = radius * std::sqrt(Random::value());
            dir = {std::sin(tilt) * std::cos(az), std::cos(tilt), std::sin(tilt) * std::sin(az)};
            local = {r * std::cos(az), 0, r * std::sin(az)};
            break;
        }
        case ParticleShape::Ring: {
            // On a flat circle, moving outward: splashes and ground markers.
            float az = Random::Range(0.0f, 2 * kPi);
            dir = {std::cos(az), 0, std::sin(az)};
            local = dir * radius;
            break;
        }
    }
    float speed = startSpeed.Draw();
    // The floor keeps age / lifetime from dividing by zero.
    p.lifetime = std::max(1e-3f, startLifetime.Draw());
    p.startSize = startSize.Draw();
    p.size = p.startSize;
    p.age = 0;
    p.color = startColor;
    if (world) {
        // Scale stretches the starting offset only; the velocity is rotated but keeps the drawn
        // speed.
        p.position = world->origin + world->rotation * Vector3::Scale(local, world->scale);
        p.velocity = world->rotation * dir * speed;
    } else {
        p.position = local;
        p.velocity = dir * speed;
    }
}

VC_REGISTER_COMPONENT(ParticleSystem) {
    return ComponentDef<ParticleSystem>("ParticleSystem")
        .Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSizeScale", &ParticleSystem::endSizeScale)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("orbitalSpeed", &ParticleSystem::orbitalSpeed)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("shape", &ParticleSystem::shape)
        .Field("radius", &ParticleSystem::radius)
        .Field("angle", &ParticleSystem::angle)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Op("Play", &ParticleSystem::Play)
        .Op("Stop", &ParticleSystem::Stop)
        .Op("Clear", &ParticleSystem::Clear);
}

namespace {

// Looks at the node's own components, then its children, then the template it instances. The
// recursion needs an instance chain without a loop.
bool HoldsParticleSystem(const TemplateNode& n) {
    for (const auto& c : n.components)
        if (c.info && c.info->type == std::type_index(typeid(ParticleSystem))) return true;
    for (const auto& ch : n.children)
        if (HoldsParticleSystem(*ch)) return true;
    return n.instanceOf && HoldsParticleSystem(*n.instanceOf);
}

// Follows the instance chain to the first node that overrides its name or instances nothing. The
// reference points into that node, so copy it before the template goes.
const std::string& RootName(const TemplateNode& n) {
    return n.instanceOf && !n.overrides.name ? RootName(*n.instanceOf) : n.name;
}

}  // namespace

std::vector<EffectAsset> LoadEffectFolder(const std::string& folder,
                                          std::vector<std::string>& errors) {
    std::vector<EffectAsset> out;
    std::filesystem::path dir = AssetPaths::Root() + "/" + folder;
    std::error_code ec;
    // With an error code passed, a path that cannot be examined counts as no folder instead of
    // throwing.
    if (!std::filesystem::is_directory(dir, ec)) {
        errors.push_back(dir.string() + ": no such folder");
        return out;
    }
    std::vector<std::string> stems;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") stems.push_back(e.path().stem().string());
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(stems.begin(), stems.end());
    for (const auto& stem : stems) {
        std::string id = folder + "/" + stem;
        std::string err;
        auto node = TemplateLibrary::Get().Load(id, err);
        if (!node) {
            errors.push_back(err);
            continue;
        }
        if (!HoldsParticleSystem(*node)) {
            errors.push_back(AssetPaths::JsonFile(id) + ": no ParticleSystem in the effect");
            continue;
        }
        out.push_back({id, RootName(*node)});
    }
    return out;
}
