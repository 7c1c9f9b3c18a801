#pragma once
// The hub's pages: a row of tabs along the bottom edge, where a thumb reaches, each showing one
// page (gear, buffs, battle, camp, shop) and hiding the others.

#include <string>
#include <vector>

#include "platform/engine/Api.h"

class Image;

// One tab: shows its selected or normal sprite.
class GUI_Menu_BattleButton : public Component {
public:
    SpriteRef normal;
    SpriteRef selected;
    Ref<Image> image;

    void Start() override;
    void DoSetSelected(bool isSelected);

private:
    bool isSelected_ = false;
};

class GUI_MenuPages : public Component {
public:
    std::vector<Ref<Entity>> pages;  // index = tab index
    std::vector<Ref<GUI_Menu_BattleButton>> tabs;
    std::vector<std::string> pageNames;  // for opening a page by name
    int startPage = 0;

    void Start() override;
    void DoOpenPage(int index);
    // A page by its name; unknown names leave the page as it is and log a warning.
    void DoOpenPageByName(std::string name);
    int currentPage() const { return current_; }

private:
    int current_ = -1;
};

// Developer widgets: gone from a player's build.
class GUI_DevOnly : public Component {
public:
    void Awake() override;
};
