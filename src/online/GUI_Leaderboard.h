#pragma once
// The menu's leaderboard page: the login button until the player is logged in, then one list
// per world ranking the player and friends (or everyone, by the rank filter) by fastest time.

#include <memory>
#include <string>
#include <vector>

#include "core/WorldName.h"
#include "platform/engine/Api.h"
#include "platform/ui/Widgets.h"

class GUI_RankingEntry : public Component {
public:
    Ref<Text> textRanking;
    Ref<Text> textTime;
    Ref<Text> textName;
    Ref<Image> imageProfilePhoto;
    Ref<Image> icon;  // shows the profile picture once it arrives
    float clearTime = 0;
    std::string facebookUserID;
    // The player's own row stands out in this colour (the row's own image); clear: as designed.
    Color ownRowColor{0, 0, 0, 0};

    void DoUpdateData(const std::string& time, const std::string& username,
                      const std::string& facebookUserID);
    void DoUpdateData(int targetRank);
    // Null (no picture, an error, a broken or oversized one) leaves the row as it is.
    void OnGetUserPhoto(std::shared_ptr<const ImagePixels> result);
};

class GUI_Leaderboard_World : public Component {
public:
    WorldName worldName = WorldName::Grand_Garden;
    TemplateRef rankingTemplate;
    Ref<Entity> rankingParent;  // the list the rows go in; this entity when unset
    Ref<Text> textEmpty;        // shown while the list has no rows
    std::vector<Ref<GUI_RankingEntry>> rankingObjects;
    bool isLoaded = false;
    // True: everyone's top list from the service, rather than the player's friends.
    bool everyone = false;

    void OnEnable() override;
    void DoFetch();
    void OnGetAllScores(const std::string& rawJSON);
    void SortByFastestTime();
    void DoClearData();
    // Drops the rows and fetches the other list (friends or everyone).
    void DoSetEveryone(bool showEveryone);

private:
    Entity& Parent() { return rankingParent ? *rankingParent : entity(); }
    void ShowEmpty();
    int fetchId_ = 0;  // a reply to an older fetch is dropped
};

class GUI_Leaderboard : public Component {
public:
    Ref<Entity> buttonLogin;
    Ref<Entity> panelLeaderboard;
    Ref<Entity> buttonRankFilter;
    Ref<Entity> buttonInviteFriend;
    Ref<Entity> buttonShare;   // shown with the invitation button
    Ref<Text> textRankFilter;  // the filter button's label: the list shown
    Ref<Text> textLogin;       // the login button's label, naming the network in use
    std::vector<Ref<GUI_Leaderboard_World>> worlds;
    bool everyone = false;

    void OnEnable() override;
    void Initialise();
    void Initialise(bool loggedIn);
    void DoLoginFacebook();
    void OnLogin(bool success);
    void DoToggleRankFilter();

private:
    void ShowFilterLabel();
};
