/*
 * Declares a component whose edit spans several calls: opening chooses a slot, closing records a
 * pick, and OnPanelClosed applies it. The applied elements are kept outside the class.
 */
#pragma once
// The menu's picker of the two starting elements.

#include <array>
#include <string>

#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "player/SpellElementsList.h"

class Animator;
class Image;
class Text;

class GUI_Menu_SpellMix : public Component {
public:
    DataAsset<SpellElementsList> spellData;
    SpriteRef confirmedSpellMix;
    // Shown while a slot is being edited, indexed by that slot.
    std::array<SpriteRef, 2> selectingSpellMix;
    std::array<Ref<Image>, 2> selectedSpellImage;
    std::array<Ref<Text>, 2> selectedSpellTooltip;
    // 0 or 1 while that slot is edited, -1 when none is.
    int currentIndex = -1;

    void Awake() override;

    void DoOpenPanel(int spellIndex);
    void DoClosePanel(std::string selectedSpell);
    void OpenClosePanel(bool open);
    void OnPanelClosed();

private:
    Sequence OpenPanel(int spellIndex);
    SpellElementRef EntryNamed(const std::string& name) const;
    void ShowSlot(int slot);
    void ShowTooltips();

    Ref<Animator> panel;
    Ref<Image> mixedSpellImage;
    // The pick waiting for OnPanelClosed; null means nothing to apply.
    SpellElementRef lastSelectedSpellElement;
};
