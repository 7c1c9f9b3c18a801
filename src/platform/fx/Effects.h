#pragma once
// Feedback services: slow motion, camera shake, device vibration and opening a web address.
// An EffectsSystem installed in the engine runs them and records the recent requests, so headless
// runs and tests see what the game asked for. The static facades reach the current engine's
// system; without one a request is dropped with a warning.
//
// Slow motion: a request lowers the time scale for `duration` unscaled seconds, beginning
// `delay` unscaled seconds later, then puts back the scale that was in force before.
//  - The latest request wins. It replaces a request still waiting for its delay; a period in
//    progress goes on until the new one begins (or until its own end). When one period takes
//    over from another, the end restores the scale from before the first.
//  - Time scale 0 belongs to the pause screen and the skill choice. A period never begins while
//    the scale is 0 (it begins once time runs again), and at its end the scale is restored only
//    if it still is the slow-motion scale: a pause opened meanwhile stays paused, and whatever
//    closes it sets the scale it wants.
//
// Camera shake: each request builds up over `fadeIn` and dies away over `fadeOut` seconds of
// game time (it slows with slow motion and holds still while paused); `magnitude` scales the
// offset and `roughness` is how fast it jitters. A camera adds positionOffset() and
// rotationOffset() to its pose every frame; both are exactly zero when nothing shakes.
//
// Vibration: a pulse reaches the device unless the enabled provider says no. The game installs
// a provider that reads the player's setting; without one vibration is on.
//
// Open URL: only http and https addresses without blanks or control characters are opened;
// anything else is refused with a warning. The desktop opener starts xdg-open directly with the
// address as its only argument, never through a shell.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

class IVibrationDevice {
public:
    virtual ~IVibrationDevice() = default;
    virtual void Vibrate(int milliseconds) = 0;
};

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // The address has been checked already. False when the browser could not be started.
    virtual bool Open(const std::string& url) = 0;
    virtual void Poll() {}  // once per frame
};

// Starts `program` (looked up in PATH) with the address as its argument.
std::unique_ptr<IUrlOpener> MakeDesktopUrlOpener(std::string program = "xdg-open");

struct SlowMotionRequest {
    float duration = 0;
    float timeScale = 1;
    float delay = 0;
    double requestedAt = 0;  // unscaled seconds
};

struct ShakeRequest {
    float magnitude = 0;
    float roughness = 0;
    float fadeIn = 0;
    float fadeOut = 0;
    double requestedAt = 0;  // game seconds
};

struct EffectRecords {
    std::vector<SlowMotionRequest> slowMotion;
    std::vector<ShakeRequest> shakes;
    std::vector<int> vibrations;    // pulses that reached the device, in milliseconds
    std::vector<std::string> urls;  // addresses handed to the opener
};

class EffectsSystem : public EngineSystem {
public:
    // Null devices record only (headless).
    explicit EffectsSystem(std::unique_ptr<IVibrationDevice> vibration = nullptr,
                           std::unique_ptr<IUrlOpener> urls = nullptr);
    ~EffectsSystem() override;
    static EffectsSystem* Get();  // of the current engine; null when none is installed

    const EffectRecords& records() const { return records_; }
    void ClearRecords() { records_ = {}; }

    void RequestSlowMotion(float duration, float timeScale, float delay);
    bool slowMotionActive() const { return active_.on; }
    bool slowMotionPending() const { return pending_.on; }

    void Shake(float magnitude, float roughness, float fadeIn, float fadeOut);
    Vector3 positionOffset() const { return positionOffset_; }
    Vector3 rotationOffset() const { return rotationOffset_; }  // Euler degrees
    int shakeCount() const { return static_cast<int>(shakes_.size()); }

    bool Vibrate(int milliseconds);
    bool OpenAddress(const std::string& url);

    // Offset at magnitude 1 and full strength, per axis.
    Vector3 positionInfluence{0.3f, 0.3f, 0.3f};
    Vector3 rotationInfluence{1.5f, 1.5f, 1.5f};

    void AfterUpdate() override;
    void LateFrame() override;
    void OnSceneUnloading() override;

private:
    void BeginPending(double now);
    void UpdateShakes(float dt);

    struct Pending {
        bool on = false;
        double startsAt = 0;
        float duration = 0;
        float timeScale = 1;
    } pending_;
    struct Active {
        bool on = false;
        double endsAt = 0;
        float timeScale = 1;  // what this period set
        float restore = 1;    // the scale before slow motion began
    } active_;

    struct RunningShake {
        ShakeRequest request;
        float age = 0;
        float tick = 0;
        uint32_t seed = 0;
    };
    std::vector<RunningShake> shakes_;
    uint32_t shakesStarted_ = 0;
    Vector3 positionOffset_, rotationOffset_;

    std::unique_ptr<IVibrationDevice> vibration_;
    std::unique_ptr<IUrlOpener> urls_;
    EffectRecords records_;
};

struct SlowMotion {
    static void Request(float duration, float timeScale, float delay = 0);
    static bool isActive();
};

struct CameraShake {
    static void Shake(float magnitude, float roughness, float fadeIn, float fadeOut);
    static Vector3 positionOffset();
    static Vector3 rotationOffset();
};

struct Vibration {
    static bool Vibrate(int milliseconds);
    // Process-wide; returns the provider it replaces so a test can put it back.
    static std::function<bool()> SetEnabledProvider(std::function<bool()> provider);
    static bool isEnabled();
};

struct OpenUrl {
    static bool Open(const std::string& url);
    static bool IsWebAddress(std::string_view url);
};
