/*
 * Plays numbered voices through a pool of at most 32 OpenAL sources. Each clip is converted once
 * to a 16-bit buffer, which its voices share. Play gets the buffer, then a slot; the voice keeps
 * that slot until it is stopped, its source is taken for a newer sound, or Update finds it
 * finished. Update must run regularly, because it also drops the buffers of clips nobody else
 * holds. Calls that reach OpenAL first select this backend's context, as another backend may have
 * changed it.
 */
#include "platform/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// Probing a machine without sound makes ALSA and OpenAL print a screenful of failures on
// stderr; the game reports that case in one line of its own. ALSOFT_LOGLEVEL, set by someone
// chasing a sound problem, keeps the library's messages.
class QuietStderr {
public:
    QuietStderr() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        // Text already buffered would otherwise be written to /dev/null with the library's
        // messages. The redirection works on the descriptor, so it silences the whole process
        // while this object lives.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int devNull = open("/dev/null", O_WRONLY);
        // If either descriptor is missing, stderr stays as it was; saved_ at -1 tells the
        // destructor there is nothing to restore.
        if (saved_ < 0 || devNull < 0) {
            if (devNull >= 0) close(devNull);
            if (saved_ >= 0) close(saved_);
            saved_ = -1;
            return;
        }
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        // Sends what was buffered during the quiet spell to /dev/null before the real stderr
        // returns.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// OpenAL refuses negative and non-finite gains and pitches (a fade may overshoot below 0).
float NonNegative(float v) {
    // NaN and infinity give 0 as well: 0.4 passes unchanged, -0.1 becomes 0.
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

}  // namespace

struct OpenAlAudioBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    struct Slot {
        ALuint source = 0;
        uint64_t voice = 0;  // 0: free
        bool loop = false;
        uint64_t order = 0;  // when it started, for taking the oldest one-shot
        // Only compared by address, in Update; the entry in `buffers` keeps the clip alive
        // meanwhile.
        const AudioClip* clip = nullptr;
    };
    std::vector<Slot> slots;
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;  // holding it keeps the address from being reused
        ALuint id = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    uint64_t plays = 0;

    // Several engines (tests) may each own a backend; each call works in its own context.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    void Check(const char* what) const {
        // alGetError also clears the error, so a report may stem from any call since the last
        // check, not just the one named.
        ALenum err = alGetError();
        if (err != AL_NO_ERROR) {
            const ALchar* text = alGetString(err);
            Log::Error(std::string("OpenAL: ") + what + " failed: " + (text ? text : "?"));
        }
    }

    Slot* Find(uint64_t voice) {
        // 0 marks free slots, so looking it up would return an unused source.
        if (voice == 0) return nullptr;
        for (auto& s : slots)
            if (s.voice == voice) return &s;
        return nullptr;
    }

    void Release(Slot& s) {
        // A buffer can be detached only from a source that is not playing. The source itself stays
        // in the slot for the next voice.
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        s.voice = 0;
        s.clip = nullptr;
    }

    Slot* Acquire() {
        // Tries a free slot, then a new source, then the oldest one-shot. The result is null when
        // all 32 voices loop or no source can be made. The pointer holds only until the next
        // push_back, which may move the slots.
        for (auto& s : slots)
            if (s.voice == 0) return &s;
        if (static_cast<int>(slots.size()) < kMaxSources) {
            Slot s;
            alGenSources(1, &s.source);
            if (alGetError() != AL_NO_ERROR) return nullptr;
            // Every sound plays at the listener: the game's effects are not positional.
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s.source, AL_POSITION, 0, 0, 0);
            alSourcef(s.source, AL_ROLLOFF_FACTOR, 0);
            slots.push_back(s);
            return &slots.back();
        }
        // Music loops; a burst of effects should cut short the oldest effect, not the music.
        Slot* oldest = nullptr;
        for (auto& s : slots)
            if (!s.loop && (!oldest || s.order < oldest->order)) oldest = &s;
        if (oldest) Release(*oldest);
        return oldest;
    }

    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto it = buffers.find(clip.get()); it != buffers.end()) return it->second.id;
        // May synthesise the clip here, on its first play.
        const std::vector<float>& samples = clip->samples();
        std::vector<ALshort> pcm(samples.size());
        // Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767, -1 gives -32767 and 0.5
        // gives 16384.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] =
                static_cast<ALshort>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        ALuint id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(ALshort)), clip->sampleRate);
        if (ALenum err = alGetError(); err != AL_NO_ERROR) {
            const ALchar* text = alGetString(err);
            Log::Error("OpenAL: loading clip " + clip->id + " failed: " + (text ? text : "?"));
            if (alIsBuffer(id)) alDeleteBuffers(1, &id);
            // Nothing is cached on failure, so the next Play tries the upload again.
            return 0;
        }
        buffers[clip.get()] = {clip, id};
        return id;
    }
};

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Open(const char* device,
                                                             std::string& error) {
    auto impl = std::make_unique<Impl>();
    {
        // Limited to this block, so that errors reported afterwards reach stderr.
        QuietStderr quiet;
        impl->device = alcOpenDevice(device);
        if (impl->device) impl->context = alcCreateContext(impl->device, nullptr);
    }
    std::string name = device ? std::string("'") + device + "'" : "the default output";
    if (!impl->device) {
        error = "cannot open audio device " + name;
        return nullptr;
    }
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        error = "cannot start audio on " + name;
        // The context goes before its device, which cannot be closed while it still has one.
        if (impl->context) alcDestroyContext(impl->context);
        alcCloseDevice(impl->device);
        return nullptr;
    }
    // Clears errors left by the set-up, which the first Check would blame on playback.
    alGetError();
    return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(std::move(impl)));
}

OpenAlAudioBackend::OpenAlAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenAlAudioBackend::~OpenAlAudioBackend() {
    impl_->MakeCurrent();
    // Sources first: a buffer still attached to a source cannot be deleted.
    for (auto& s : impl_->slots) {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
    }
    for (auto& [clip, b] : impl_->buffers)
        alDeleteBuffers(1, &b.id);
    // The context must not be current while it is destroyed. Another backend selects its own again
    // on its next call.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    alcCloseDevice(impl_->device);
}

void OpenAlAudioBackend::Play(uint64_t voice, const std::shared_ptr<const AudioClip>& clip,
                              float pitch, float gain, bool loop) {
    if (!clip || clip->samples().empty()) return;
    impl_->MakeCurrent();
    if (auto* old = impl_->Find(voice)) impl_->Release(*old);
    // The buffer comes before the slot, so a clip that fails to load does not cut another sound
    // short.
    ALuint buffer = impl_->BufferFor(clip);
    if (!buffer) return;
    Impl::Slot* s = impl_->Acquire();
    if (!s) return;
    s->voice = voice;
    s->loop = loop;
    s->order = ++impl_->plays;
    s->clip = clip.get();
    // A reused source still carries the last voice's settings, so each is set again before the
    // sound starts.
    alSourcei(s->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(s->source, AL_GAIN, NonNegative(gain));
    alSourcef(s->source, AL_PITCH, NonNegative(pitch));
    alSourcei(s->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(s->source);
    impl_->Check("playing a clip");
}

void OpenAlAudioBackend::Stop(uint64_t voice) {
    impl_->MakeCurrent();
    if (auto* s = impl_->Find(voice)) impl_->Release(*s);
}

void OpenAlAudioBackend::SetGain(uint64_t voice, float gain) {
    impl_->MakeCurrent();
    if (auto* s = impl_->Find(voice)) alSourcef(s->source, AL_GAIN, NonNegative(gain));
}

void OpenAlAudioBackend::SetPitch(uint64_t voice, float pitch) {
    impl_->MakeCurrent();
    if (auto* s = impl_->Find(voice)) alSourcef(s->source, AL_PITCH, NonNegative(pitch));
}

void OpenAlAudioBackend::SetMasterGain(float gain) {
    impl_->MakeCurrent();
    alListenerf(AL_GAIN, NonNegative(gain));
}

void OpenAlAudioBackend::Update() {
    impl_->MakeCurrent();
    for (auto& s : impl_->slots) {
        if (s.voice == 0) continue;
        // If the query fails, the voice counts as stopped and its slot is freed.
        ALint state = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) impl_->Release(s);
    }
    // Runs after the loop above, so a voice that has just finished no longer holds its buffer.
    for (auto it = impl_->buffers.begin(); it != impl_->buffers.end();) {
        bool attached = std::any_of(impl_->slots.begin(), impl_->slots.end(),
                                    [&](const Impl::Slot& s) { return s.clip == it->first; });
        // A count of 1 means only this map holds the clip. Clips in the AudioLibrary cache count
        // at least 2, so their buffers stay until the cache is cleared.
        if (!attached && it->second.clip.use_count() == 1) {
            alDeleteBuffers(1, &it->second.id);
            it = impl_->buffers.erase(it);
        } else {
            ++it;
        }
    }
    impl_->Check("updating sources");
}

int OpenAlAudioBackend::voicesInUse() const {
    // Finished voices are counted until Update frees them.
    return static_cast<int>(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                                          [](const Impl::Slot& s) { return s.voice != 0; }));
}

int OpenAlAudioBackend::sourcesCreated() const {
    return static_cast<int>(impl_->slots.size());
}

int OpenAlAudioBackend::buffersCached() const {
    return static_cast<int>(impl_->buffers.size());
}

bool OpenAlAudioBackend::HasVoice(uint64_t voice) const {
    return impl_->Find(voice) != nullptr;
}

std::unique_ptr<IAudioBackend> MakeAudioBackend(bool headless, const char* device) {
    if (headless) return std::make_unique<SilentAudioBackend>();
    std::string error;
    if (auto al = OpenAlAudioBackend::Open(device, error)) {
        // Affects clips loaded from now on; those already loaded still render on first use.
        AudioLibrary::SetRenderOnLoad(true);
        return al;
    }
    Log::Warning("no audio device; playing silently");
    return std::make_unique<SilentAudioBackend>();
}
