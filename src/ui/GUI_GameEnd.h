#pragma once
// The end screen of a run, on defeat and on victory: the account level and experience, and
// one line per reward the run brought. Filled once, the first time it shows.

#include "meta/EquipmentTypes.h"
#include "platform/ui/Widgets.h"

// One reward line: icon, quantity and, for equipment, its rarity.
class GUI_LootIcon : public Component {
public:
    Ref<Image> icon;
    Ref<Text> textQuantity;
    Ref<Text> textRarity;  // hidden on lines without a rarity

    void DoSetData(const SpriteRef& sprite, int quantity);
    void DoSetRarity(Rarity rarity);
    static Color RarityColor(Rarity rarity);
};

class GUI_GameEnd : public Component {
public:
    Ref<Text> textAccountLevel;
    Ref<Slider> sliderAccountEXP;
    Ref<Entity> lootTemplate;  // a hidden child of the reward list
    Vector2 lineSpacing{230, -230};
    int linesPerRow = 4;

    void Start() override;
    void DoGoHome();  // the screen's button; the controller is not in this template

    int lineCount() const { return lines_; }

private:
    GUI_LootIcon* AddLine(const SpriteRef& sprite, int quantity);
    int lines_ = 0;
};

// The bar of how far into the world the run got, filling at a fifth of its length per
// second of real time (the game is paused under it).
class GUI_DefeatProgress : public Component {
public:
    Ref<Slider> slider;
    Ref<Text> text;  // may be absent: the rooms reached of the world's, shown as the bar fills
    static constexpr float kFillPerSecond = 0.2f;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    float target() const { return targetProgressPercent; }

private:
    float targetLevel = 0;
    float targetProgressPercent = 0;
    float currentLevel = 0;
    bool textLooked_ = false;
};
