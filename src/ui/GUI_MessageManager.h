/*
 * Holds the dialog's widgets and the two callbacks of the current question, reached through a
 * static pointer. There is no queue: each DoActivate overwrites the last.
 */
#pragma once
// The game's one modal question: a header, a body and two buttons.

#include <functional>
#include <string>

#include "platform/ui/Widgets.h"

class GUI_MessageManager : public Component {
public:
    // Null before Awake and after the current manager is destroyed.
    static GUI_MessageManager* instance;

    Ref<Entity> panelMain;
    Ref<Text> header;
    Ref<Text> body;
    Ref<Text> yesText;
    Ref<Text> noText;
    // May be empty; the button then only closes the panel.
    std::function<void()> yesAction;
    std::function<void()> noAction;

    void Awake() override;
    void OnDestroy() override;

    void DoActivate(const std::string& headerText, const std::string& bodyText,
                    std::function<void()> yesCallback, std::function<void()> noCallback,
                    const std::string& yes = "OK", const std::string& no = "No");
    void DoSelectYes();
    void DoSelectNo();
    void DoDeactivate();
    bool isShown() const { return panelMain && panelMain->activeSelf(); }
};
