/*
 * Loads clips by id into one process-wide cache, and lets source components play them as numbered
 * voices on a backend. A source passes Play, Stop and volume changes to the AudioSystem of the
 * current engine, and without one they have no sound. The backend is not asked for the playback
 * position: it is worked out from the start time, the real-time clock and the pitch, so it is the
 * same with or without a device. The listener volume lives outside the system, so it can be set
 * before one exists.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/audio/Synth.h"

namespace {
// A function-local static is built on first use, so loading works even during static
// initialisation. The cache shares ownership: a clip stays alive here after its last source lets
// go.
std::unordered_map<std::string, std::shared_ptr<const AudioClip>>& ClipCache() {
    static std::unordered_map<std::string, std::shared_ptr<const AudioClip>> c;
    return c;
}
float g_listenerVolume = 1;
bool g_renderOnLoad = false;
}  // namespace

const std::vector<float>& AudioClip::samples() const {
    // The flag makes the first caller render while others wait. If rendering throws, the flag
    // stays unspent and the next call tries again.
    std::call_once(rendered_, [this] {
        if (render_) samples_ = render_();
    });
    return samples_;
}

void AudioClip::SetSamples(std::vector<float> samples) {
    // Spends the flag first, so a later samples() cannot render over the samples given here.
    std::call_once(rendered_, [] {});
    samples_ = std::move(samples);
}

void AudioClip::RenderLater(std::function<std::vector<float>()> render) {
    render_ = std::move(render);
}

std::shared_ptr<const AudioClip> AudioLibrary::Load(const std::string& id, std::string& error) {
    auto& cache = ClipCache();
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    std::string file = AssetPaths::JsonFile(id);
    auto j = LoadJsonFile(file, error);
    if (!j) return nullptr;
    std::shared_ptr<const AudioClip> clip = SynthesizeClip(*j, id, file, error);
    if (!clip) return nullptr;
    // Rendering before the clip is handed out means its first play finds the samples ready.
    if (g_renderOnLoad) clip->samples();
    // Only a clip that parsed is cached, so a failed id is read from disk again on the next call.
    cache[id] = clip;
    return clip;
}

std::vector<std::shared_ptr<const AudioClip>> AudioLibrary::LoadFolder(const std::string& folder,
                                                                       std::string& error) {
    std::vector<std::shared_ptr<const AudioClip>> out;
    std::filesystem::path dir = AssetPaths::Root() + "/" + folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = dir.string() + ": no such folder";
        return out;
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        auto clip = Load(folder + "/" + n, error);
        // One bad file empties the whole result; clips loaded before it stay in the cache.
        if (!clip) return {};
        out.push_back(clip);
    }
    return out;
}

void AudioLibrary::ClearCache() {
    ClipCache().clear();
}

void AudioLibrary::SetRenderOnLoad(bool on) {
    g_renderOnLoad = on;
}

// ---- sources --------------------------------------------------------------------------------

void AudioSource::SetClip(std::shared_ptr<const AudioClip> c) {
    // A source holds one clip: swapping it cuts what was playing.
    if (c != clipData_) Stop();
    clipData_ = std::move(c);
    // Keeps the serialised reference in step with the clip actually held.
    clip.id = clipData_ ? clipData_->id : std::string();
}

void AudioSource::SetVolume(float v) {
    volume = Mathf::Clamp01(v);
    if (auto* sys = AudioSystem::Get()) sys->UpdateVoice(*this);
}

void AudioSource::Awake() {
    // A clip given through SetClip before Awake wins over the designer's reference.
    if (!clipData_ && !clip.empty()) {
        std::string err;
        clipData_ = AudioLibrary::Load(clip.id, err);
        if (!clipData_) Log::Error(err);
    }
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    if (!clipData_) return;
    if (auto* sys = AudioSystem::Get()) sys->StartVoice(*this);
}

void AudioSource::Stop() {
    // A one-shot that ran out still has playing_ set, so its voice is stopped here too.
    if (!playing_) return;
    if (auto* sys = AudioSystem::Get()) sys->StopVoice(*this);
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clipData_) return false;
    if (loop) return true;
    // A one-shot's end is found by time alone: 0.5 s at pitch 2 is over after 0.25 s.
    return time() < clipData_->length;
}

float AudioSource::time() const {
    if (!playing_ || !clipData_) return 0;
    // Sound keeps real time: it plays on while the game clock is paused.
    double elapsed = (engine().time().realtimeSinceStartup - startedAt_) * std::max(pitch, 0.01f);
    if (loop && clipData_->length > 0)
        return static_cast<float>(std::fmod(elapsed, clipData_->length));
    return static_cast<float>(elapsed);
}

void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}

// ---- system ---------------------------------------------------------------------------------

AudioSystem::AudioSystem(std::unique_ptr<IAudioBackend> backend) : backend_(std::move(backend)) {
    // Takes over a volume chosen before this system was created.
    backend_->SetMasterGain(g_listenerVolume);
    master_ = g_listenerVolume;
}

AudioSystem* AudioSystem::Get() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::SetMasterVolume(float v) {
    master_ = Mathf::Clamp01(v);
    backend_->SetMasterGain(master_);
}

void AudioSystem::StartVoice(AudioSource& s) {
    if (s.playing_) backend_->Stop(s.voice_);
    // A fresh number for each start keeps calls about the old voice from reaching the new sound.
    // Numbers begin at 1, as 0 marks a free slot in the OpenAL backend.
    s.voice_ = nextVoice_++;
    s.startedAt_ = s.engine().time().realtimeSinceStartup;
    s.playing_ = true;
    backend_->Play(s.voice_, s.clipData_, s.pitch, Mathf::Clamp01(s.volume), s.loop);
    PushRecent(played_,
               PlayRecord{s.clipData_->name, s.pitch, s.volume, s.loop,
                          s.engine().time().realtimeSinceStartup, s.entity().name},
               recordsKept_);
}

void AudioSystem::StopVoice(AudioSource& s) {
    // Leaves playing_ for AudioSource::Stop to clear.
    backend_->Stop(s.voice_);
}

void AudioSystem::UpdateVoice(AudioSource& s) {
    if (!s.playing_) return;
    backend_->SetGain(s.voice_, Mathf::Clamp01(s.volume));
    backend_->SetPitch(s.voice_, s.pitch);
}

float AudioListener::volume() {
    if (auto* sys = AudioSystem::Get()) return sys->masterVolume();
    return g_listenerVolume;
}

void AudioListener::SetVolume(float v) {
    // Stored even when a system exists, so the next one starts at the same volume.
    g_listenerVolume = Mathf::Clamp01(v);
    if (auto* sys = AudioSystem::Get()) sys->SetMasterVolume(g_listenerVolume);
}

VC_REGISTER_COMPONENT(AudioSource) {
    return ComponentDef<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake);
}
