/*
 * Lets the player pick the two starting elements and keeps the picks in the store. Awake loads
 * both slots into AppManager::initialElements and draws them. An edit then takes three calls:
 * DoOpenPanel chooses the slot, DoClosePanel notes the pick and starts the closing, and
 * OnPanelClosed writes the pick to the shared array, the icon and the store. Between those calls
 * the edit lives in currentIndex and lastSelectedSpellElement.
 */
#include "ui/GUI_Menu_SpellMix.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Services.h"
#include "platform/ui/Widgets.h"

namespace {
// These keys are both read and written through here; changing one makes its saved pick unreadable,
// and the slot falls back to Fire.
const char* SlotKey(int slot) {
    return slot == 0 ? "element0" : "element1";
}
Element Of(const SpellElementRef& e) {
    return e ? e->element : Element::None;
}
}  // namespace

void GUI_Menu_SpellMix::Awake() {
    panel = GetComponent<Animator>();
    mixedSpellImage = GetComponent<Image>();
    if (mixedSpellImage) mixedSpellImage->sprite = confirmedSpellMix;
    for (int i = 0; i < 2; ++i) {
        // Fire serves both as the store's default for a missing key and as the value when there is
        // no store.
        std::string name = Services::hasStore() ? Services::store().GetString(SlotKey(i), "Fire")
                                                : std::string("Fire");
        AppManager::initialElements[i] = EntryNamed(name);
        ShowSlot(i);
    }
    ShowTooltips();
}

// Names compare ignoring case; a name that is no element (only this picker writes the keys)
// counts as Fire, the starting element of every new player.
SpellElementRef GUI_Menu_SpellMix::EntryNamed(const std::string& name) const {
    if (!spellData) return nullptr;
    Element e = Element::Fire;
    // The name "None" may parse as a valid element, so it needs its own check.
    if (!EnumFromName(name, e) || e == Element::None) e = Element::Fire;
    return spellData->DoGetSpellElementByElement(e);
}

void GUI_Menu_SpellMix::ShowSlot(int slot) {
    const SpellElementRef& e = AppManager::initialElements[slot];
    if (selectedSpellImage[slot] && e) selectedSpellImage[slot]->sprite = e->spellIcon;
}

void GUI_Menu_SpellMix::ShowTooltips() {
    const auto& slots = AppManager::initialElements;
    if (selectedSpellTooltip[0] && slots[0])
        selectedSpellTooltip[0]->text = slots[0]->tooltipLevel1;
    if (selectedSpellTooltip[1] && slots[1]) {
        // The second text depends on both slots: Fire with Fire shows the level 2 text here, Fire
        // with another element the level 1 text. A change to either slot therefore has to refresh
        // the tooltips.
        bool pair = Of(slots[0]) == Of(slots[1]);
        selectedSpellTooltip[1]->text = pair ? slots[1]->tooltipLevel2 : slots[1]->tooltipLevel1;
    }
}

void GUI_Menu_SpellMix::OpenClosePanel(bool open) {
    if (panel) panel->SetBool("open", open);
}

void GUI_Menu_SpellMix::DoOpenPanel(int spellIndex) {
    if (spellIndex < 0 || spellIndex > 1) return;
    StartSequence(OpenPanel(spellIndex));
}

Sequence GUI_Menu_SpellMix::OpenPanel(int spellIndex) {
    // Asking again for the slot already being edited changes nothing.
    if (currentIndex == spellIndex) co_return;
    OpenClosePanel(false);
    // Clearing and setting the flag within one frame would leave the animator no change to react
    // to. currentIndex moves only after the wait, so until then it still names the previous slot.
    co_await WaitForEndOfFrame();
    currentIndex = spellIndex;
    if (mixedSpellImage) mixedSpellImage->sprite = selectingSpellMix[spellIndex];
    OpenClosePanel(true);
}

void GUI_Menu_SpellMix::DoClosePanel(std::string selectedSpell) {
    Element e = Element::None;
    // A name that is no element leaves no pick, so OnPanelClosed ends the edit without changing
    // the slot.
    lastSelectedSpellElement = EnumFromName(selectedSpell, e) && spellData
                                   ? spellData->DoGetSpellElementByElement(e)
                                   : nullptr;
    OpenClosePanel(false);
}

void GUI_Menu_SpellMix::OnPanelClosed() {
    // The close that made way for another slot's picker ends after that picker has opened;
    // it must not end the new edit.
    if (panel && panel->GetBool("open")) return;
    if (lastSelectedSpellElement && currentIndex != -1) {
        if (mixedSpellImage) mixedSpellImage->sprite = confirmedSpellMix;
        AppManager::initialElements[currentIndex] = lastSelectedSpellElement;
        ShowSlot(currentIndex);
        if (Services::hasStore())
            Services::store().SetString(SlotKey(currentIndex),
                                        EnumName(lastSelectedSpellElement->element));
        ShowTooltips();
    }
    // Reset even when nothing was picked: an old pick must not be applied to a later edit, and -1
    // lets the same slot be opened again.
    lastSelectedSpellElement = nullptr;
    currentIndex = -1;
}

VC_REGISTER_COMPONENT(GUI_Menu_SpellMix) {
    return ComponentDef<GUI_Menu_SpellMix>("GUI_Menu_SpellMix")
        .Field("spellData", &GUI_Menu_SpellMix::spellData)
        .Field("confirmedSpellMix", &GUI_Menu_SpellMix::confirmedSpellMix)
        .Field("selectingSpellMix", &GUI_Menu_SpellMix::selectingSpellMix)
        .Field("selectedSpellImage", &GUI_Menu_SpellMix::selectedSpellImage)
        .Field("selectedSpellTooltip", &GUI_Menu_SpellMix::selectedSpellTooltip)
        .Op("DoOpenPanel", &GUI_Menu_SpellMix::DoOpenPanel)
        .Op("DoClosePanel", &GUI_Menu_SpellMix::DoClosePanel)
        .Op("OpenClosePanel", &GUI_Menu_SpellMix::OpenClosePanel)
        .Op("OnPanelClosed", &GUI_Menu_SpellMix::OnPanelClosed);
}
