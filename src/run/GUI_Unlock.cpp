/*
 * Drives the friend unlock dialog, the menu's notices and the one-time notice for the latest
 * cleared world. The unlock dialog pauses the run and hands control back through a callback when
 * it closes. The menu notice works as a queue kept in the store: each unlocked friend with a
 * notice key is shown in turn, and closing its notice deletes the key and looks for the next. The
 * world notice polls the player data and marks itself as shown there.
 */
#include "run/GUI_Unlock.h"

#include "core/GameDataManager.h"
#include "meta/StoryFriendManager.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/ui/Widgets.h"
#include "run/GameManager.h"

// ---- GUI_Unlock -----------------------------------------------------------------------------

void GUI_Unlock::DoActivate(const StoryFriend* targetStoryFriend, std::function<void()> callback) {
    if (panelMain) panelMain->SetActive(true);
    if (GameManager::instance) GameManager::instance->DoPauseGame(false);
    endCallback_ = std::move(callback);
    if (targetStoryFriend)
        currentFriend_ = *targetStoryFriend;
    else
        currentFriend_.reset();
    // A null friend still leaves the dialog open and the game paused with the callback stored, so
    // DoDeactivate has to be called in this case too.
    if (!currentFriend_) return;
    if (characterIcon) characterIcon->sprite = currentFriend_->friendIcon;
    if (characterName) characterName->text = currentFriend_->friendName;
    if (textMessage) textMessage->text = currentFriend_->messageUnlock;
}

void GUI_Unlock::DoDeactivate() {
    if (!isShown()) return;  // a second press of the close button
    panelMain->SetActive(false);
    if (GameManager::instance) GameManager::instance->DoUnpauseGame();
    // Moved out and cleared before it is called, so it runs once, and a callback that opens this
    // dialog again can store a new one without losing it. Play resumes first, so a pause made by
    // the callback stays in force.
    std::function<void()> callback = std::move(endCallback_);
    endCallback_ = nullptr;
    if (callback) callback();
}

// ---- GUI_Menu_UnlockNotice ------------------------------------------------------------------

namespace {
// Must give the same key for the lookup and for the deletion, or a closed notice would come back.
std::string NoticeKey(const std::string& id) {
    return StoryFriendManager::kNoticeKeyPrefix + id;
}
}  // namespace

void GUI_Menu_UnlockNotice::Start() {
    CheckHasRecentUnlock();
}

bool GUI_Menu_UnlockNotice::CheckHasRecentUnlock() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm || !Services::hasStore()) return false;
    // Stops at the first friend, in unlock order, that has both a key and a table entry, so one
    // notice is up at a time. The result tells DoDeactivate whether the panel is in use again.
    for (const std::string& id : gdm->playerData.unlockedFriendsID) {
        if (!Services::store().HasKey(NoticeKey(id))) continue;
        // A friend missing from today's table cannot be shown; its key waits for it.
        const StoryFriend* f =
            gdm->storyFriendData ? gdm->storyFriendData->DoGetStoryFriendByID(id) : nullptr;
        if (!f) continue;
        Show(*f);
        return true;
    }
    return false;
}

void GUI_Menu_UnlockNotice::Show(const StoryFriend& f) {
    if (panelMain) panelMain->SetActive(true);
    currentFriend_ = f;
    if (imageIcon) {
        imageIcon->sprite = f.friendIcon;
        // Turned on again because a notice without a friend switches the icon's entity off.
        imageIcon->entity().SetActive(true);
    }
    if (textHeader) textHeader->text = f.friendName + "'s back!";
    if (textBody) textBody->text = f.messageNotice;
}

void GUI_Menu_UnlockNotice::DoActivate(const std::string& header, const std::string& body) {
    if (panelMain) panelMain->SetActive(true);
    // With no current friend, closing this notice deletes no key and does not go on to the next
    // friend.
    currentFriend_.reset();
    // A notice with no friend has no picture: an empty icon would show as a blank square.
    if (imageIcon) {
        imageIcon->sprite = {};
        imageIcon->entity().SetActive(false);
    }
    if (textHeader) textHeader->text = header;
    if (textBody) textBody->text = body;
}

void GUI_Menu_UnlockNotice::DoDeactivate() {
    // The key goes first, since the search would otherwise find the same friend again. With keys
    // for two friends, the first close shows the second friend and the second close hides the
    // panel. A current friend is set only after the store was found, so the store can be used here
    // directly.
    if (currentFriend_) {
        Services::store().DeleteKey(NoticeKey(currentFriend_->friend_id));
        currentFriend_.reset();
        if (CheckHasRecentUnlock()) return;
    }
    if (panelMain) panelMain->SetActive(false);
}

// ---- GUI_CheckClearedLatestProgress ---------------------------------------------------------

void GUI_CheckClearedLatestProgress::Update() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    PlayerData& pd = gdm->playerData;
    // With latestWorldCount at 2, nothing happens at a count of 1; at 2 the panel opens, and the
    // flag then keeps later frames from opening it again.
    if (pd.clearedLatestProgress || pd.clearedWorldCount != latestWorldCount) return;
    if (panelMain) panelMain->SetActive(true);
    pd.clearedLatestProgress = true;
}

void GUI_CheckClearedLatestProgress::DoOpenVialcasterFacebookURL() {
    Json url = Services::Setting("social.makerPageUrl", "");
    // The type is tested before the text is read, because a setting need not hold a string.
    // Another type or an empty text only logs a warning.
    if (url.is_string() && !url.get<std::string>().empty())
        OpenUrl::Open(url.get<std::string>());
    else
        Log::Warning("no address for the maker's page (social.makerPageUrl)");
}

void GUI_CheckClearedLatestProgress::DoDeactivate() {
    if (panelMain) panelMain->SetActive(false);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(GUI_Unlock) {
    return ComponentDef<GUI_Unlock>("GUI_Unlock")
        .Field("panelMain", &GUI_Unlock::panelMain)
        .Field("characterIcon", &GUI_Unlock::characterIcon)
        .Field("characterName", &GUI_Unlock::characterName)
        .Field("textMessage", &GUI_Unlock::textMessage)
        .Op("DoDeactivate", &GUI_Unlock::DoDeactivate);
}

VC_REGISTER_COMPONENT(GUI_Menu_UnlockNotice) {
    return ComponentDef<GUI_Menu_UnlockNotice>("GUI_Menu_UnlockNotice")
        .Field("panelMain", &GUI_Menu_UnlockNotice::panelMain)
        .Field("imageIcon", &GUI_Menu_UnlockNotice::imageIcon)
        .Field("textHeader", &GUI_Menu_UnlockNotice::textHeader)
        .Field("textBody", &GUI_Menu_UnlockNotice::textBody)
        .Op("DoDeactivate", &GUI_Menu_UnlockNotice::DoDeactivate);
}

VC_REGISTER_COMPONENT(GUI_CheckClearedLatestProgress) {
    using T = GUI_CheckClearedLatestProgress;
    // latestWorldCount is a registered field, so component data can replace the default of 2.
    return ComponentDef<T>("GUI_CheckClearedLatestProgress")
        .Field("panelMain", &T::panelMain)
        .Field("latestWorldCount", &T::latestWorldCount)
        .Op("DoOpenVialcasterFacebookURL", &T::DoOpenVialcasterFacebookURL)
        .Op("DoDeactivate", &T::DoDeactivate);
}
