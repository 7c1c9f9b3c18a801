#pragma once
// Audio: clips synthesised from presets in assets/ (platform/audio/Synth.h), sources that play
// them, a master volume. Headless the backend is silent but the system still keeps time and
// records the recent plays (platform/engine/RecentRecords.h).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/engine/RecentRecords.h"

struct AudioClip {
    std::string id;    // "sfx/SFX_BUFF"
    std::string name;  // "SFX_BUFF", the file name
    float length = 0;  // seconds at pitch 1
    int sampleRate = 44100;

    // Mono, -1..1. A synthesised clip renders them the first time they are asked for: a
    // silent run never pays for sound it does not play.
    const std::vector<float>& samples() const;
    void SetSamples(std::vector<float> samples);
    void RenderLater(std::function<std::vector<float>()> render);

private:
    mutable std::once_flag rendered_;
    mutable std::vector<float> samples_;
    std::function<std::vector<float>()> render_;
};

class AudioLibrary {
public:
    // Loads (once) and renders the preset or note pattern assets/<id>.json. Null with `error`
    // naming the file and the member at fault.
    static std::shared_ptr<const AudioClip> Load(const std::string& id, std::string& error);
    // Every clip of assets/<folder>/, in file-name order.
    static std::vector<std::shared_ptr<const AudioClip>> LoadFolder(const std::string& folder,
                                                                    std::string& error);
    static void ClearCache();
    // Render each clip as it loads rather than on its first play, so a playing device never
    // waits on synthesis mid-game. Set when a real output opens.
    static void SetRenderOnLoad(bool on);
};

class AudioSource : public Component {
public:
    AudioClipRef clip;  // designer-set
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;

    // Stops the source when the clip changes.
    void SetClip(std::shared_ptr<const AudioClip> c);
    // Changes the volume of a playing source too; kept within 0..1.
    void SetVolume(float v);
    const std::shared_ptr<const AudioClip>& clipData() const { return clipData_; }
    void Play();
    void Stop();
    bool isPlaying() const;
    float time() const;  // seconds into the clip

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    std::shared_ptr<const AudioClip> clipData_;
    uint64_t voice_ = 0;
    double startedAt_ = 0;
    bool playing_ = false;
};

struct PlayRecord {
    std::string clip;  // clip name
    float pitch = 1;
    float volume = 1;
    bool loop = false;
    double realTime = 0;
    std::string source;  // entity name
};

// Voices are numbered by the system and never reused. A backend may drop a voice on its own
// (finished, or taken for a newer one); calls for a voice it no longer has are ignored.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // The clip is shared so that a backend can keep its own copy of the samples keyed by it.
    virtual void Play(uint64_t voice, const std::shared_ptr<const AudioClip>& clip, float pitch,
                      float gain, bool loop) = 0;
    virtual void Stop(uint64_t voice) = 0;
    virtual void SetGain(uint64_t voice, float gain) = 0;
    virtual void SetPitch(uint64_t voice, float pitch) = 0;
    virtual void SetMasterGain(float gain) = 0;
    virtual void Update() {}
};

// Plays nothing; the system keeps time for it.
class SilentAudioBackend : public IAudioBackend {
public:
    void Play(uint64_t, const std::shared_ptr<const AudioClip>&, float, float, bool) override {}
    void Stop(uint64_t) override {}
    void SetGain(uint64_t, float) override {}
    void SetPitch(uint64_t, float) override {}
    void SetMasterGain(float) override {}
};

// The silent backend when headless; otherwise OpenAL on `device` (null: the default output).
// When no device opens it logs one warning and falls back to the silent backend, so the game
// never fails to start for want of sound.
std::unique_ptr<IAudioBackend> MakeAudioBackend(bool headless, const char* device = nullptr);

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(std::unique_ptr<IAudioBackend> backend);
    static AudioSystem* Get();  // of the current engine; null when none is installed

    void SetMasterVolume(float v);
    float masterVolume() const { return master_; }
    const std::vector<PlayRecord>& played() const { return played_; }
    void ClearRecords() { played_.clear(); }
    // How many recent plays are kept (0: all, for a test that reads a whole session).
    void SetRecordsKept(size_t n) { recordsKept_ = n; }
    IAudioBackend& backend() { return *backend_; }

    void StartVoice(AudioSource& s);
    void StopVoice(AudioSource& s);
    void UpdateVoice(AudioSource& s);
    void LateFrame() override { backend_->Update(); }

private:
    std::unique_ptr<IAudioBackend> backend_;
    std::vector<PlayRecord> played_;
    size_t recordsKept_ = kRecentRecordsKept;
    float master_ = 1;
    uint64_t nextVoice_ = 1;
};

// The listener's volume: the game's master volume.
struct AudioListener {
    static float volume();
    static void SetVolume(float v);
};
