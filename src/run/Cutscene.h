#pragma once
// Scripted talk inside rooms: cutscene dialogue boxes that halt the game while a line types
// out, the typewriter label of the story dialog, and two components that hide scene parts.

#include <string>
#include <vector>

#include "platform/engine/Api.h"

class Animator;
class Image;
class Text;

struct CutsceneInfo {
    std::string dialogue;
    SpriteRef expression;  // shown while this line is displayed
    static const FieldTable<CutsceneInfo>& Fields();
};

// A dialogue box run alongside an animation: the animation's events ask for the next line;
// the game halts while it is shown, and the box's button completes or closes it.
class Cutscene : public Component {
public:
    Ref<Image> sprite;
    Ref<Animator> myAnim;
    bool autoStartDialogue = false;
    Ref<Text> text;
    std::vector<CutsceneInfo> cutsceneInfo;
    int currentDialogueIndex = -1;
    float letterDuration = 0.1f;  // seconds per character, unscaled

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void DoShowNextDialogue();
    void DoClickNext();

    // A line is on screen (typing or complete) and the game is halted for it.
    bool isLineShown() const { return isLineShown_; }
    bool isAnimatingText() const { return isAnimatingText_; }

private:
    int currentCharLength_ = 0;
    bool isAnimatingText_ = false;
    float letterTimer_ = 0;
    bool isLineShown_ = false;
};

// A label that types its text out, one character per `letterDuration` of unscaled time.
class TextAnimated : public Component {
public:
    Ref<Text> text;
    float letterDuration = 0.1f;

    void Start() override;
    void Update() override;

    void DoShowNextDialogue(std::string targetText);
    // Completes a text still typing and says false; otherwise forgets it and says true.
    bool DoCheckCurrentDialogueComplete();

    bool isAnimatingText() const { return isAnimatingText_; }
    const std::string& targetText() const { return targetText_; }

private:
    bool isAnimatingText_ = false;
    float letterTimer_ = 0;
    std::string targetText_;
    int currentCharLength_ = 0;
};

// Hides its entity on creation when the room is a tutorial room.
class AutoDisableInTutorial : public Component {
public:
    void Awake() override;
};

// Hides its entity on creation: parts a designer keeps visible while laying out a template.
class AutoDisableAtStart : public Component {
public:
    void Awake() override;
};

// Characters (not bytes) of UTF-8 text, and the text of its first `count` characters.
int CharacterCount(const std::string& s);
std::string FirstCharacters(const std::string& s, int count);
