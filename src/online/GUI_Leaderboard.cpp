/*
 * Shows a page of lists, one per world, that rank clear times with the fastest first. The page
 * switches between its login button and the lists, and passes the friends-or-everyone choice on to
 * them. A list fetches its scores when enabled, turns the JSON reply into rows, sorts them by the
 * parsed time and then numbers them. In friends mode the reply is matched by account id to
 * FacebookManager's friend list, which supplies the names; in everyone mode the reply carries the
 * names itself. Profile pictures are requested row by row and may arrive after the row is in
 * place.
 */
#include "online/GUI_Leaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "online/APIManager.h"
#include "online/FacebookManager.h"

namespace {
// Accepts a time as text or as a number: "88", 88 and 95.3 all come out as readable text. A
// missing or null time, or one of another type, gives empty text, which DoUpdateData ranks last.
std::string TimeText(const Json& t) {
    if (t.is_string()) return t.get<std::string>();
    if (t.is_number_integer()) return std::to_string(t.get<long long>());
    if (t.is_number()) return t.dump();
    return {};
}

std::string TextMember(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}
}  // namespace

// ---- a row ------------------------------------------------------------------------------------

void GUI_RankingEntry::DoUpdateData(const std::string& time, const std::string& username,
                                    const std::string& id) {
    // strtof reads what the service sends ("88", "95.3"); anything else ranks last.
    char* end = nullptr;
    float t = std::strtof(time.c_str(), &end);
    // An end pointer still at the start means no digits were read, so empty text gets the largest
    // float. The finite check sends "inf" and "nan" there too; a NaN would also break the ordering
    // that the sort relies on.
    clearTime = (end != time.c_str() && std::isfinite(t)) ? t : std::numeric_limits<float>::max();
    facebookUserID = id;
    // A provisional rank from the row's place in the list; SortByFastestTime overwrites it once
    // the whole reply is in.
    if (textRanking) textRanking->text = std::to_string(transform().GetSiblingIndex() + 1);
    if (textTime) textTime->text = time;
    if (textName) textName->text = username;
    FacebookManager* fb = FacebookManager::instance;
    if (!fb || id.empty()) return;
    if (id == fb->facebook_user_id && ownRowColor.a > 0)
        if (auto* card = GetComponent<Image>()) card->color = ownRowColor;
    // The picture can arrive after DoClearData has destroyed this row, so the callback holds a Ref
    // and checks it before use.
    Ref<GUI_RankingEntry> self = this;
    fb->DoGetUserPhoto(id, [self](std::shared_ptr<const ImagePixels> pic) {
        if (self) self->OnGetUserPhoto(std::move(pic));
    });
}

void GUI_RankingEntry::DoUpdateData(int targetRank) {
    if (textRanking) textRanking->text = std::to_string(targetRank);
}

void GUI_RankingEntry::OnGetUserPhoto(std::shared_ptr<const ImagePixels> result) {
    if (!result || !icon) return;
    icon->pixels = std::move(result);
    icon->color = Color::white();
}

// ---- a world's list ---------------------------------------------------------------------------

void GUI_Leaderboard_World::OnEnable() {
    // isLoaded is set only when a reply produced rows, so a list left empty by a failed or empty
    // reply asks again the next time it is enabled.
    if (!isLoaded) DoFetch();
}

void GUI_Leaderboard_World::DoFetch() {
    ShowEmpty();
    // Each fetch takes a new number and its reply must still match it. If fetch 1 asks for friends
    // and fetch 2 for everyone, a late reply to 1 is dropped instead of being read as the other
    // kind of list.
    int id = ++fetchId_;
    Ref<GUI_Leaderboard_World> self = this;
    auto reply = [self, id](const std::string& raw) {
        if (self && self->fetchId_ == id) self->OnGetAllScores(raw);
    };
    const std::string world = EnumName(worldName);
    if (everyone) {
        if (APIManager::instance) APIManager::instance->DoGetTopScores(world, 50, reply);
        return;
    }
    if (FacebookManager::instance) FacebookManager::instance->DoGetAllScores(world, reply);
}

void GUI_Leaderboard_World::OnGetAllScores(const std::string& rawJSON) {
    DoClearData();
    // With exceptions switched off, broken JSON gives a value that is not an object, so data stays
    // null and the list ends up empty.
    Json j = Json::parse(rawJSON, nullptr, false);
    const Json* data =
        j.is_object() && j.contains("data") && j["data"].is_array() ? &j["data"] : nullptr;
    FacebookManager* fb = FacebookManager::instance;
    if (data)
        for (const Json& e : *data) {
            // The object check comes first because value() throws on anything else. A missing id
            // becomes null, which AccountId turns into 0, and the entry is skipped.
            int account = e.is_object() ? FacebookManager::AccountId(e.value("id", Json())) : 0;
            if (account <= 0) continue;
            std::string name, socialId;
            if (everyone) {
                // Everyone's list names each account itself.
                name = TextMember(e, "username");
                socialId = TextMember(e, "facebook_user_id");
            } else {
                FacebookFriends* f = fb ? fb->DoGetFriendByUserID(account) : nullptr;
                // An account that is not in the friend list has no name or picture to show, so it
                // gets no row.
                if (!f) continue;
                name = f->username;
                socialId = f->facebook_user_id;
            }
            Entity* row = Instantiate(rankingTemplate, {}, {}, &Parent());
            if (!row) continue;
            row->SetActive(true);
            row->transform().localPosition = {};
            row->transform().localScale = {1, 1, 1};
            auto* entry = row->GetComponent<GUI_RankingEntry>();
            if (!entry) {
                Log::Warning(entity().name + " the ranking row has no GUI_RankingEntry");
                Destroy(row);
                continue;
            }
            // Filled in after the row is parented, since DoUpdateData reads its sibling index.
            entry->DoUpdateData(TimeText(e.value("time", Json())), name, socialId);
            rankingObjects.emplace_back(entry);
        }
    if (!rankingObjects.empty()) {
        SortByFastestTime();
        isLoaded = true;
    }
    ShowEmpty();
}

// Reorders the rows by clearTime and numbers them. Times of "95.3", "88" and "" become ranks 2, 1
// and 3; equal times keep the order of the reply because the sort is stable.
void GUI_Leaderboard_World::SortByFastestTime() {
    std::vector<GUI_RankingEntry*> order;
    for (auto& r : rankingObjects)
        if (r) order.push_back(r.get());
    std::stable_sort(order.begin(), order.end(),
                     [](auto* a, auto* b) { return a->clearTime < b->clearTime; });
    // Each sorted row itself: looking a row up again by its person would rank one of two rows
    // of the same person twice and leave the other unranked.
    for (size_t i = 0; i < order.size(); ++i) {
        GUI_RankingEntry* row = order[i];
        // Places are assigned from the front, so moving a later row does not disturb those already
        // placed. The index counts from 0, the shown rank from 1.
        row->transform().SetSiblingIndex(static_cast<int>(i));
        row->DoUpdateData(static_cast<int>(i) + 1);
    }
}

void GUI_Leaderboard_World::DoClearData() {
    for (auto& r : rankingObjects) {
        if (!r) continue;
        Entity* e = &r->entity();
        // Out of the list at once, so the new rows count their places from zero.
        e->SetActive(false);
        e->transform().SetParent(static_cast<Entity*>(nullptr), false);
        Destroy(e);
    }
    rankingObjects.clear();
    // The next set of rows starts from the top, not from where the old list was scrolled to.
    if (auto* list = Parent().GetComponent<ScrollList>()) list->scroll = 0;
}

// A list that is enabled fetches at once. For a disabled one, clearing isLoaded makes OnEnable
// fetch when it is next shown.
void GUI_Leaderboard_World::DoSetEveryone(bool showEveryone) {
    everyone = showEveryone;
    DoClearData();
    isLoaded = false;
    if (isActiveAndEnabled()) DoFetch();
}

void GUI_Leaderboard_World::ShowEmpty() {
    if (textEmpty) textEmpty->entity().SetActive(rankingObjects.empty());
}

// ---- the page ---------------------------------------------------------------------------------

void GUI_Leaderboard::OnEnable() {
    Initialise();
}

void GUI_Leaderboard::Initialise() {
    FacebookManager* fb = FacebookManager::instance;
    // With no FacebookManager the player counts as logged out.
    Initialise(fb && fb->DoCheckIsLoggedIn());
}

void GUI_Leaderboard::Initialise(bool loggedIn) {
    if (buttonLogin) buttonLogin->SetActive(!loggedIn);
    // Pointers to the members, so the loop works on the page's own references; those left unset
    // are skipped.
    for (Ref<Entity>* e : {&panelLeaderboard, &buttonRankFilter, &buttonInviteFriend, &buttonShare})
        if (*e) (*e)->SetActive(loggedIn);
    ShowFilterLabel();
    if (textLogin) textLogin->text = "Login " + FacebookManager::DisplayName();
}

void GUI_Leaderboard::DoLoginFacebook() {
    FacebookManager* fb = FacebookManager::instance;
    if (!fb || fb->DoCheckIsLoggedIn()) return;
    // The login may finish after the page is gone, hence the checked Ref.
    Ref<GUI_Leaderboard> self = this;
    fb->DoLogin([self](bool ok) {
        if (self) self->OnLogin(ok);
    });
}

void GUI_Leaderboard::OnLogin(bool success) {
    Initialise(success);
}

// The page and its lists both start on friends, and the new value is handed over rather than
// toggled in each list, so they stay in step.
void GUI_Leaderboard::DoToggleRankFilter() {
    everyone = !everyone;
    for (auto& w : worlds)
        if (w) w->DoSetEveryone(everyone);
    ShowFilterLabel();
}

void GUI_Leaderboard::ShowFilterLabel() {
    if (textRankFilter) textRankFilter->text = everyone ? "Showing: everyone" : "Showing: friends";
}

// clearTime and facebookUserID are not registered, as DoUpdateData fills them from each score.
VC_REGISTER_COMPONENT(GUI_RankingEntry) {
    using T = GUI_RankingEntry;
    return ComponentDef<T>("GUI_RankingEntry")
        .Field("textRanking", &T::textRanking)
        .Field("textTime", &T::textTime)
        .Field("textName", &T::textName)
        .Field("imageProfilePhoto", &T::imageProfilePhoto)
        .Field("icon", &T::icon)
        .Field("ownRowColor", &T::ownRowColor);
}

// The rows, isLoaded, everyone and the fetch number are running state and are left out here.
VC_REGISTER_COMPONENT(GUI_Leaderboard_World) {
    using T = GUI_Leaderboard_World;
    return ComponentDef<T>("GUI_Leaderboard_World")
        .Field("worldName", &T::worldName)
        .Field("rankingTemplate", &T::rankingTemplate)
        .Field("rankingParent", &T::rankingParent)
        .Field("textEmpty", &T::textEmpty);
}

VC_REGISTER_COMPONENT(GUI_Leaderboard) {
    using T = GUI_Leaderboard;
    return ComponentDef<T>("GUI_Leaderboard")
        .Field("buttonLogin", &T::buttonLogin)
        .Field("panelLeaderboard", &T::panelLeaderboard)
        .Field("buttonRankFilter", &T::buttonRankFilter)
        .Field("buttonInviteFriend", &T::buttonInviteFriend)
        .Field("buttonShare", &T::buttonShare)
        .Field("textRankFilter", &T::textRankFilter)
        .Field("textLogin", &T::textLogin)
        .Field("worlds", &T::worlds)
        .Op("DoLoginFacebook", &T::DoLoginFacebook)
        .Op("DoToggleRankFilter", &T::DoToggleRankFilter);
}
