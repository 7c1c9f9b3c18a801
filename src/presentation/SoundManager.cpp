/*
 * Plays one music track and any number of short effects, with clips loaded up front in Awake.
 * Music runs through the AudioSource on this entity, while each effect gets an entity of its own
 * that is removed after the length of its clip. A fade-out is a sequence remembered in fade_,
 * which lets a new track or a second fade cancel it. The first manager survives scene loads, and
 * later ones remove themselves.
 */
#include "presentation/SoundManager.h"

#include "platform/engine/Strings.h"

SoundManager* SoundManager::instance = nullptr;

const FieldTable<MySound>& MySound::Fields() {
    static const auto t =
        FieldTable<MySound>().Field("clipName", &MySound::clipName).Field("clip", &MySound::clip);
    return t;
}

void SoundManager::Awake() {
    if (instance && instance != this) {
        // The earlier manager stays, so music carries on across scenes. The newcomer returns
        // before loading anything, and its OnDestroy leaves instance alone because it never held
        // it.
        Destroy(&entity());
        return;
    }
    instance = this;
    bgm = GetComponent<AudioSource>();
    for (auto& m : bgmList) {
        std::string err;
        m.clipData = m.clip.empty() ? nullptr : AudioLibrary::Load(m.clip.id, err);
        // An entry without a clip is allowed and stays null; only a clip that was named but failed
        // to load is reported.
        if (!m.clip.empty() && !m.clipData) Log::Error(err);
    }
    std::string err;
    sfxList.clear();
    for (const auto& clip : AudioLibrary::LoadFolder("sfx", err))
        sfxList.push_back({ToLower(clip->name), clip->id, clip});
    if (!err.empty()) Log::Error(err);
    engine().DontDestroyOnLoad(&entity());
}

void SoundManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SoundManager::DoPlayBGM(const std::string& targetBGMName, bool loop) {
    std::string k = ToLower(targetBGMName);
    for (const auto& m : bgmList) {
        if (ToLower(m.clipName) == k) {
            DoPlayBGM(m.clipData, loop);
            return;
        }
    }
    Log::Info(entity().name + " targetBGMName not found: " + targetBGMName);
}

void SoundManager::DoPlayBGM(std::shared_ptr<const AudioClip> targetBGM, bool loop) {
    if (!bgm) return;
    // The old track's fade must not take the new one down with it.
    if (fade_) {
        StopSequence(fade_);
        fade_ = {};
        // The cancelled fade left the volume somewhere below 1, and the new track would inherit
        // it.
        bgm->SetVolume(1);
    }
    bgm->SetClip(std::move(targetBGM));
    bgm->loop = loop;
    bgm->Play();
}

void SoundManager::DoPlaySFX(const std::string& targetSFXName, float pitch) {
    std::string k = ToLower(targetSFXName);
    for (const auto& s : sfxList) {
        // The names in sfxList were lowered when loaded, so only the request needs converting,
        // unlike in the bgmList search.
        if (s.clipName == k) {
            PlayOneShot(s.clipData, pitch);
            return;
        }
    }
    Log::Info(entity().name + " targetSFXName not found: " + targetSFXName);
}

void SoundManager::DoPlaySFX(std::shared_ptr<const AudioClip> clip) {
    if (clip) PlayOneShot(clip, 1);
}

void SoundManager::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float pitch) {
    Entity* cam = engine().FindWithTag("MainCamera");
    Vector3 at = cam ? cam->transform().position() : Vector3{};
    Entity* shot = oneShotTemplate.empty() ? engine().CreateEntity("OneShotAudio")
                                           : Instantiate(oneShotTemplate, at);
    if (!shot) return;
    shot->SetActive(true);
    // The bare entity from CreateEntity was given no position, so it is set here for both cases.
    shot->transform().SetPosition(at);
    auto* src = shot->GetComponent<AudioSource>();
    if (!src) src = shot->AddComponent<AudioSource>();
    src->SetClip(clip);
    src->pitch = pitch;
    src->Play();
    // The length is read without a test, so callers must pass a clip that is not null.
    engine().Destroy(shot, clip->length);
}

void SoundManager::DoStopBGM(bool fadeOut) {
    if (!bgm) return;
    if (!fadeOut) {
        bgm->Stop();
        return;
    }
    // Two fades running together would lower the volume twice as fast.
    if (fade_) StopSequence(fade_);
    fade_ = StartSequence(BGMFadeOut());
}

Sequence SoundManager::BGMFadeOut() {
    // The volume drops by 0.2 at once and then by 0.2 per second: from 1 it falls to 0.8 and needs
    // about four more seconds to reach silence.
    bgm->SetVolume(bgm->volume - 0.2f);
    while (true) {
        // Tested on every pass, because the source may have gone while the sequence was waiting
        // for the next frame.
        if (!bgm) co_return;
        if (bgm->volume <= 0) {
            bgm->Stop();
            bgm->SetVolume(1);
            // Forgets the finished sequence so that DoPlayBGM and DoStopBGM do not try to stop it.
            fade_ = {};
            co_return;
        }
        bgm->SetVolume(bgm->volume - 0.2f * Time::deltaTime());
        co_await NextFrame();
    }
}

void PlaySFX(const std::string& name, float pitch) {
    if (SoundManager::instance) SoundManager::instance->DoPlaySFX(name, pitch);
}

VC_REGISTER_COMPONENT(SoundManager) {
    return ComponentDef<SoundManager>("SoundManager")
        .Field("oneShotTemplate", &SoundManager::oneShotTemplate)
        .Field("bgmList", &SoundManager::bgmList);
}
