#pragma once
// Sound through OpenAL Soft. Game code reaches it only through IAudioBackend (MakeAudioBackend);
// the OpenAL types stay in the .cpp.

#include <memory>
#include <string>

#include "platform/audio/Audio.h"

class OpenAlAudioBackend : public IAudioBackend {
public:
    // More voices than this at once take the oldest one-shot's source.
    static constexpr int kMaxSources = 32;

    // Opens `device` (null: the default output). Null, with `error`, when neither the device
    // nor a context opens.
    static std::unique_ptr<OpenAlAudioBackend> Open(const char* device, std::string& error);
    ~OpenAlAudioBackend() override;

    void Play(uint64_t voice, const std::shared_ptr<const AudioClip>& clip, float pitch, float gain,
              bool loop) override;
    void Stop(uint64_t voice) override;
    void SetGain(uint64_t voice, float gain) override;
    void SetPitch(uint64_t voice, float pitch) override;
    void SetMasterGain(float gain) override;
    // Returns the sources of finished voices to the pool and drops buffers of clips that
    // nobody holds any more.
    void Update() override;

    int voicesInUse() const;
    int sourcesCreated() const;
    int buffersCached() const;
    bool HasVoice(uint64_t voice) const;

    struct Impl;

private:
    explicit OpenAlAudioBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
