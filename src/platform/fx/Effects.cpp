/*
 * Turns feedback requests into per-frame state and device calls. The static facades at the end
 * find the current engine's EffectsSystem and pass requests to it; the system notes them in its
 * records and then acts. AfterUpdate moves slow motion along on unscaled time and then recomputes
 * the shake offsets from game time, so cameras read finished values. LateFrame lets the address
 * opener collect what it started. The vibration switch is the one piece of state shared by the
 * whole process rather than held by the system.
 */
#include "platform/fx/Effects.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/RecentRecords.h"
#include "platform/engine/Strings.h"

namespace {

constexpr size_t kMaxShakes = 32;  // a room of enemies dying at once need not pile up more

// Slow motion is timed on this clock, because a period measured in game time would be stretched by
// the very scale it sets.
double UnscaledNow() {
    Engine* e = Engine::Current();
    return e ? e->time().unscaledTime : 0;
}

double GameNow() {
    Engine* e = Engine::Current();
    return e ? e->time().time : 0;
}

// Smooth noise in [-1, 1]: hashed values at whole numbers, eased between them.
float Lattice(uint32_t seed, int32_t i) {
    // The unsigned cast lets negative indices wrap in a defined way. The same seed and index give
    // the same value, so a shake needs no stored curve.
    uint32_t h = seed ^ (static_cast<uint32_t>(i) * 0x27d4eb2dU);
    h ^= h >> 15;
    h *= 0x2c1b3c6dU;
    h ^= h >> 12;
    h *= 0x297a2d39U;
    h ^= h >> 15;
    return static_cast<float>(h) / 4294967295.0f * 2 - 1;
}

float Noise(float x, uint32_t seed) {
    float fl = std::floor(x);
    auto i = static_cast<int32_t>(fl);
    float f = x - fl;
    // Smoothstep easing has zero slope at both ends, so the curve doesn't kink at whole numbers: f
    // = 0.25 gives u = 0.0625 * 2.5 = 0.156.
    float u = f * f * (3 - 2 * f);
    float a = Lattice(seed, i), b = Lattice(seed, i + 1);
    return a + (b - a) * u;
}

// Rises from 0 to 1 over fadeIn, then falls to 0 over fadeOut. With fadeIn 0.5 and fadeOut 1, age
// 0.25 gives 0.5 and age 1 also gives 0.5. A zero fadeIn skips the first division, since age is
// not below 0.
float Envelope(const ShakeRequest& r, float age) {
    if (age < r.fadeIn) return age / r.fadeIn;
    if (r.fadeOut <= 0) return 0;
    return Mathf::Clamp01(1 - (age - r.fadeIn) / r.fadeOut);
}

// Keeps a refused address on one log line: cut to 200 bytes, with control characters such as
// newlines shown as '?'.
std::string Printable(std::string_view s) {
    std::string out(s.substr(0, 200));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

std::function<bool()>& EnabledProvider() {
    static std::function<bool()> provider;
    return provider;
}

// For requests only. The state queries call EffectsSystem::Get directly, so reading them every
// frame without a system logs nothing.
EffectsSystem* SystemFor(const char* service) {
    EffectsSystem* s = EffectsSystem::Get();
    if (!s)
        Log::Warning(std::string(service) + ": no effects system is installed; request dropped");
    return s;
}

}  // namespace

EffectsSystem::EffectsSystem(std::unique_ptr<IVibrationDevice> vibration,
                             std::unique_ptr<IUrlOpener> urls)
    : vibration_(std::move(vibration)), urls_(std::move(urls)) {
    shakes_.reserve(kMaxShakes);
}

EffectsSystem::~EffectsSystem() = default;

EffectsSystem* EffectsSystem::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<EffectsSystem>() : nullptr;
}

// ---- slow motion ----------------------------------------------------------------------------

void EffectsSystem::RequestSlowMotion(float duration, float timeScale, float delay) {
    double now = UnscaledNow();
    // Recorded before the checks, so refused requests show up too.
    PushRecent(records_.slowMotion, SlowMotionRequest{duration, timeScale, delay, now});
    if (timeScale <= 0) {
        Log::Warning("SlowMotion: refused a time scale of " + ShortestText(timeScale) +
                     "; 0 is the pause's");
        return;
    }
    if (duration <= 0) return;
    // Overwrites a request still waiting, while a running period in active_ is left alone.
    pending_ = {true, now + std::max(0.0f, delay), duration, timeScale};
    if (delay <= 0) BeginPending(now);
}

void EffectsSystem::BeginPending(double now) {
    float current = Time::timeScale();
    // pending_.on stays set, so AfterUpdate tries again each frame until the scale leaves 0.
    if (current == 0) return;  // paused: begin once time runs again
    // If a 0.2 period takes over from a 0.5 one that began at scale 1, the end returns to 1, not
    // 0.5.
    float restore = active_.on ? active_.restore : current;
    Time::SetTimeScale(pending_.timeScale);
    // Stores the scale read back from Time, because AfterUpdate compares it for exact equality.
    active_ = {true, now + pending_.duration, Time::timeScale(), restore};
    pending_.on = false;
}

void EffectsSystem::AfterUpdate() {
    double now = UnscaledNow();
    // Ending comes before beginning, so a period due in the same frame takes the restored scale as
    // its own restore value. The tiny tolerance keeps rounding from costing an extra frame.
    if (active_.on && now + 1e-9 >= active_.endsAt) {
        if (Time::timeScale() == active_.timeScale) Time::SetTimeScale(active_.restore);
        active_.on = false;
    }
    if (pending_.on && now + 1e-9 >= pending_.startsAt) BeginPending(now);
    UpdateShakes(Time::deltaTime());
}

// ---- camera shake ---------------------------------------------------------------------------

void EffectsSystem::Shake(float magnitude, float roughness, float fadeIn, float fadeOut) {
    ShakeRequest r{magnitude, roughness, std::max(0.0f, fadeIn), std::max(0.0f, fadeOut),
                   GameNow()};
    PushRecent(records_.shakes, r);
    if (magnitude <= 0 || r.fadeIn + r.fadeOut <= 0) return;
    // When full, the oldest shake makes room for the new one.
    if (shakes_.size() >= kMaxShakes) shakes_.erase(shakes_.begin());
    // Seeded by count rather than by the game's random stream, which stays the game's.
    uint32_t seed = (++shakesStarted_) * 0x9E3779B9u;
    shakes_.push_back({r, 0, 0, seed});
}

void EffectsSystem::UpdateShakes(float dt) {
    // With time stopped, ages and ticks hold, and the sums below come out the same as last frame.
    if (dt > 0) {
        for (auto& s : shakes_) {
            s.age += dt;
            s.tick += dt * std::max(0.0f, s.request.roughness);
        }
        std::erase_if(shakes_, [](const RunningShake& s) {
            return s.age >= s.request.fadeIn + s.request.fadeOut;
        });
    }
    Vector3 pos, rot;
    for (const auto& s : shakes_) {
        float k = s.request.magnitude * Envelope(s.request, s.age);
        // Six neighbouring seeds give each axis of position and rotation its own curve.
        Vector3 np{Noise(s.tick, s.seed), Noise(s.tick, s.seed + 1), Noise(s.tick, s.seed + 2)};
        Vector3 nr{Noise(s.tick, s.seed + 3), Noise(s.tick, s.seed + 4), Noise(s.tick, s.seed + 5)};
        pos += Vector3::Scale(np, positionInfluence) * k;
        rot += Vector3::Scale(nr, rotationInfluence) * k;
    }
    // Sums start from zero every call, so no drift builds up and an empty list gives exact zeros.
    positionOffset_ = pos;
    rotationOffset_ = rot;
}

void EffectsSystem::OnSceneUnloading() {
    // The next scene brings its own camera.
    shakes_.clear();
    positionOffset_ = rotationOffset_ = Vector3{};
}

// ---- vibration and web addresses ------------------------------------------------------------

bool EffectsSystem::Vibrate(int milliseconds) {
    // Repeats the facade's check for callers that reach the system directly.
    if (milliseconds <= 0 || !Vibration::isEnabled()) return false;
    PushRecent(records_.vibrations, milliseconds);
    if (vibration_) vibration_->Vibrate(milliseconds);
    return true;
}

bool EffectsSystem::OpenAddress(const std::string& url) {
    if (!OpenUrl::IsWebAddress(url)) {
        Log::Warning("OpenUrl: refused '" + Printable(url) +
                     "': only http and https addresses are opened");
        return false;
    }
    PushRecent(records_.urls, url);
    // Without an opener the address is only recorded, and that counts as success.
    return urls_ ? urls_->Open(url) : true;
}

void EffectsSystem::LateFrame() {
    if (urls_) urls_->Poll();
}

// ---- facades --------------------------------------------------------------------------------

void SlowMotion::Request(float duration, float timeScale, float delay) {
    if (auto* s = SystemFor("SlowMotion")) s->RequestSlowMotion(duration, timeScale, delay);
}

bool SlowMotion::isActive() {
    auto* s = EffectsSystem::Get();
    return s && s->slowMotionActive();
}

void CameraShake::Shake(float magnitude, float roughness, float fadeIn, float fadeOut) {
    if (auto* s = SystemFor("CameraShake")) s->Shake(magnitude, roughness, fadeIn, fadeOut);
}

Vector3 CameraShake::positionOffset() {
    auto* s = EffectsSystem::Get();
    return s ? s->positionOffset() : Vector3{};
}

Vector3 CameraShake::rotationOffset() {
    auto* s = EffectsSystem::Get();
    return s ? s->rotationOffset() : Vector3{};
}

bool Vibration::Vibrate(int milliseconds) {
    // Checked before looking up the system, so switched-off vibration doesn't warn about a missing
    // one.
    if (!isEnabled()) return false;
    auto* s = SystemFor("Vibration");
    return s && s->Vibrate(milliseconds);
}

// Passing an empty function removes the provider, which turns vibration back on.
std::function<bool()> Vibration::SetEnabledProvider(std::function<bool()> provider) {
    std::function<bool()> previous = std::move(EnabledProvider());
    EnabledProvider() = std::move(provider);
    return previous;
}

bool Vibration::isEnabled() {
    const auto& p = EnabledProvider();
    return !p || p();
}

bool OpenUrl::Open(const std::string& url) {
    auto* s = SystemFor("OpenUrl");
    return s && s->OpenAddress(url);
}

bool OpenUrl::IsWebAddress(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return false;  // blanks, controls, unencoded bytes
    }
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return false;
    std::string_view scheme = url.substr(0, sep);
    if (!EqualsIgnoreCase(scheme, "http") && !EqualsIgnoreCase(scheme, "https")) return false;
    std::string_view rest = url.substr(sep + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}
