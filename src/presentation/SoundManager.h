#pragma once
// The one sound player: background music and one-shot effects by name.

#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct MySound {
    std::string clipName;
    AudioClipRef clip;
    std::shared_ptr<const AudioClip> clipData;
    static const FieldTable<MySound>& Fields();
};

class SoundManager : public Component {
public:
    static SoundManager* instance;

    TemplateRef oneShotTemplate;
    std::vector<MySound> bgmList;
    std::vector<MySound> sfxList;
    Ref<AudioSource> bgm;

    void Awake() override;
    void OnDestroy() override;

    void DoPlayBGM(const std::string& targetBGMName, bool loop = true);
    void DoPlayBGM(std::shared_ptr<const AudioClip> targetBGM, bool loop = true);
    void DoPlaySFX(const std::string& targetSFXName, float pitch);
    void DoPlaySFX(const std::string& targetSFXName) { DoPlaySFX(targetSFXName, 1); }
    void DoPlaySFX(std::shared_ptr<const AudioClip> clip);
    void DoStopBGM(bool fadeOut = false);
    Sequence BGMFadeOut();

private:
    void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float pitch);
    SequenceId fade_;
};

// Plays an effect through the manager when there is one (tools and tests may run without).
void PlaySFX(const std::string& name, float pitch = 1);
