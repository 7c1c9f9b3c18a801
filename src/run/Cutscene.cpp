/*
 * Types dialogue out character by character. In Cutscene, DoShowNextDialogue halts game time and
 * the animator, Update feeds the shared Type step and redraws the visible part, and DoClickNext
 * first completes a line and on the next click closes it and resumes both. TextAnimated uses the
 * same typewriter for a single text without halting anything. Two small components at the end
 * switch their entity off in Awake.
 */
#include "run/Cutscene.h"

#include "platform/anim/Animator.h"
#include "platform/ui/Widgets.h"
#include "player/CurrentRoomType.h"

int CharacterCount(const std::string& s) {
    int n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "é" is C3 A9: C3 counts, A9
    // does not, giving 1.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string FirstCharacters(const std::string& s, int count) {
    if (count <= 0) return {};
    int seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        // Cuts where the next character begins, so no character is split. For "aéb" and a count of
        // 2 the cut falls at byte 3, after both bytes of "é".
        if (seen == count) return s.substr(0, i);
        ++seen;
    }
    return s;
}

namespace {
// One step of a typewriter: time carries over from character to character, so a line takes
// its length times `duration` whatever the frame rate. True when a character was added.
bool Type(float& timer, float duration, int& shown, int total, bool& running) {
    if (!running) return false;
    // Unscaled time is needed because Cutscene sets the time scale to 0 while a line types.
    timer += Time::unscaledDeltaTime();
    bool added = false;
    // A slow frame can add several characters: with 0.1 s each and 0.25 s on the timer, two appear
    // and 0.05 s is left. A duration of zero or less reveals the whole text in one step.
    while (running && (duration <= 0 || timer >= duration)) {
        timer = duration > 0 ? timer - duration : 0;
        ++shown;
        added = true;
        if (shown >= total) {
            shown = total;
            running = false;
        }
    }
    return added;
}
}  // namespace

const FieldTable<CutsceneInfo>& CutsceneInfo::Fields() {
    static const auto t = FieldTable<CutsceneInfo>()
                              .Field("dialogue", &CutsceneInfo::dialogue)
                              .Field("expression", &CutsceneInfo::expression);
    return t;
}

// ---- Cutscene -------------------------------------------------------------------------------

void Cutscene::Start() {
    if (autoStartDialogue) DoShowNextDialogue();
}

void Cutscene::OnDestroy() {
    // Gone in the middle of a line (the room left or quit): the game must not stay halted.
    if (isLineShown_) Time::SetTimeScale(1);
}

void Cutscene::DoShowNextDialogue() {
    // The index starts at -1 and names the line on display. With two lines it goes to 0, then 1,
    // and a third call returns here before halting anything.
    if (cutsceneInfo.empty() || currentDialogueIndex + 1 >= static_cast<int>(cutsceneInfo.size()))
        return;
    Time::SetTimeScale(0);
    if (myAnim) myAnim->SetEnabled(false);
    currentDialogueIndex += 1;
    if (text) text->text.clear();
    letterTimer_ = 0;
    currentCharLength_ = 0;
    if (sprite) sprite->sprite = cutsceneInfo[currentDialogueIndex].expression;
    isAnimatingText_ = true;
    isLineShown_ = true;
    // An empty line has nothing to type and counts as complete at once, yet it is still shown, so
    // a single click closes it.
    if (CharacterCount(cutsceneInfo[currentDialogueIndex].dialogue) == 0) isAnimatingText_ = false;
}

void Cutscene::Update() {
    if (!isAnimatingText_ || currentDialogueIndex < 0) return;
    const std::string& line = cutsceneInfo[currentDialogueIndex].dialogue;
    if (Type(letterTimer_, letterDuration, currentCharLength_, CharacterCount(line),
             isAnimatingText_) &&
        text)
        text->text = FirstCharacters(line, currentCharLength_);
}

void Cutscene::DoClickNext() {
    if (!isLineShown_) return;  // nothing to close: the game is not halted for us
    const std::string& line = cutsceneInfo[currentDialogueIndex].dialogue;
    // A click during typing only reveals the rest and returns, leaving the game halted; closing
    // takes another click.
    if (isAnimatingText_ && currentCharLength_ < CharacterCount(line)) {
        currentCharLength_ = CharacterCount(line);
        if (text) text->text = line;
        isAnimatingText_ = false;
        return;
    }
    isAnimatingText_ = false;
    isLineShown_ = false;
    currentCharLength_ = 0;
    if (text) text->text.clear();
    // Time resumes at scale 1, not at whatever scale applied before the line.
    Time::SetTimeScale(1);
    if (myAnim) myAnim->SetEnabled(true);
}

// ---- TextAnimated ---------------------------------------------------------------------------

void TextAnimated::Start() {
    if (!text) text = GetComponent<Text>();
}

void TextAnimated::DoShowNextDialogue(std::string targetText) {
    // The text may be requested before Start has run, so the label is looked up here as well.
    if (!text) text = GetComponent<Text>();
    targetText_ = std::move(targetText);
    if (text) text->text.clear();
    letterTimer_ = 0;
    currentCharLength_ = 0;
    isAnimatingText_ = CharacterCount(targetText_) > 0;
}

void TextAnimated::Update() {
    if (Type(letterTimer_, letterDuration, currentCharLength_, CharacterCount(targetText_),
             isAnimatingText_) &&
        text)
        text->text = FirstCharacters(targetText_, currentCharLength_);
}

bool TextAnimated::DoCheckCurrentDialogueComplete() {
    // Callers can move on when this returns true, which is also the answer when no text was set.
    // After a false the full text is on display, and the next call returns true.
    if (isAnimatingText_ && currentCharLength_ < CharacterCount(targetText_)) {
        currentCharLength_ = CharacterCount(targetText_);
        if (text) text->text = targetText_;
        isAnimatingText_ = false;
        return false;
    }
    isAnimatingText_ = false;
    currentCharLength_ = 0;
    targetText_.clear();
    return true;
}

// ---- hiding ---------------------------------------------------------------------------------

void AutoDisableInTutorial::Awake() {
    // The room type is read once, at creation; a later change does not bring the entity back.
    if (CurrentRoomType() == RoomType::Tutorial) entity().SetActive(false);
}

void AutoDisableAtStart::Awake() {
    entity().SetActive(false);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(Cutscene) {
    return ComponentDef<Cutscene>("Cutscene")
        .Field("sprite", &Cutscene::sprite)
        .Field("myAnim", &Cutscene::myAnim)
        .Field("autoStartDialogue", &Cutscene::autoStartDialogue)
        .Field("text", &Cutscene::text)
        .Field("cutsceneInfo", &Cutscene::cutsceneInfo)
        .Field("letterDuration", &Cutscene::letterDuration)
        .Op("DoShowNextDialogue", &Cutscene::DoShowNextDialogue)
        .Op("DoClickNext", &Cutscene::DoClickNext);
}

VC_REGISTER_COMPONENT(TextAnimated) {
    // The label is not registered as a field, so unless code sets it, it is the Text found on the
    // same entity.
    return ComponentDef<TextAnimated>("TextAnimated")
        .Field("letterDuration", &TextAnimated::letterDuration);
}

VC_REGISTER_COMPONENT(AutoDisableInTutorial) {
    return ComponentDef<AutoDisableInTutorial>("AutoDisableInTutorial");
}

VC_REGISTER_COMPONENT(AutoDisableAtStart) {
    return ComponentDef<AutoDisableAtStart>("AutoDisableAtStart");
}
