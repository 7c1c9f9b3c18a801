/*
 * Waits for named situations in play and says when each is ready for its picture. A table pairs a
 * name with a condition and a hold time; FromSetting checks the requested names against it, and
 * LateFrame tests the conditions of those still pending. When one has held long enough its name
 * becomes due, the caller writes the picture and calls Taken, which drops it from the list. The
 * same pass switches drawing on and off in the renderer.
 */
#include "app/MomentShots.h"

#include <algorithm>
#include <functional>

#include "core/AppManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "enemies/Enemy_Health.h"
#include "online/GUI_Leaderboard.h"
#include "online/GUI_Revive.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/AdsSdk.h"
#include "run/Cutscene.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"
#include "ui/GUI_LevelUpSkills.h"
#include "ui/GUI_MessageManager.h"

namespace {

struct Moment {
    const char* name;
    // How long the condition holds before the picture: pop-ins settle, bars fill part way.
    double holdSeconds;
    std::function<bool(Engine&)> holds;
};

bool InRoom(Engine& e) {
    return e.activeSceneName() == "Game" && AppManager::playerCurrentHealth > 0 &&
           !AppManager::isGamePaused && GameManager::instance &&
           !GameManager::instance->isGameEnded();
}

// Counts enemies that are active and not being destroyed. With bossesOnly false an enemy without
// an EnemyAI_Basic component counts too; with it true such an enemy is left out.
int LiveEnemies(bool bossesOnly) {
    if (!LevelManager::instance) return 0;
    int n = 0;
    for (const Ref<Entity>& enemy : LevelManager::instance->enemiesList) {
        Entity* e = enemy.get();
        if (!e || e->isDestroying() || !e->activeInHierarchy()) continue;
        auto* ai = e->GetComponent<EnemyAI_Basic>();
        if (!bossesOnly || (ai && ai->enemyType == EnemyAI_Basic::EnemyType::Boss)) ++n;
    }
    return n;
}

// An enemy in its hit flash (its body tinted), for the hurt pose.
bool EnemyHit() {
    if (!LevelManager::instance) return false;
    for (const Ref<Entity>& enemy : LevelManager::instance->enemiesList) {
        Entity* e = enemy.get();
        auto* health = e && !e->isDestroying() ? e->GetComponent<Enemy_Health>() : nullptr;
        // A killing blow does not count: the tint must be strong while health is still above zero.
        if (health && health->model && health->model->tint.a > 0.5f && health->currentHealth > 0)
            return true;
    }
    return false;
}

bool Shown(const Ref<Entity>& panel) {
    return panel && panel->activeInHierarchy();
}

const std::vector<Moment>& Moments() {
    // Built once on the first call and never changed, so the pointers Find hands out stay valid.
    static const std::vector<Moment> moments = {
        {"tutorial", 0.1,
         [](Engine& e) {
             auto* talk = e.FindObjectOfType<Cutscene>();
             return !AppManager::isTutorialCleared && talk && talk->isLineShown() &&
                    !talk->isAnimatingText();
         }},
        {"levelUp", 0.8,
         [](Engine& e) {
             auto* choice = e.FindObjectOfType<GUI_LevelUpSkills>();
             return choice && choice->isOpen();
         }},
        {"busyRoom", 0.5, [](Engine& e) { return InRoom(e) && LiveEnemies(false) >= 5; }},
        // The battle page as the hub opens, before the bot goes shopping.
        {"hit", 0.05,
         [](Engine& e) { return InRoom(e) && AppManager::isTutorialCleared && EnemyHit(); }},
        {"hub", 0.15,
         [](Engine& e) {
             GUI_MessageManager* dialog = GUI_MessageManager::instance;
             Entity* battle = e.Find("Canvas/Battle");
             return e.activeSceneName() == "Menu" && battle && battle->activeInHierarchy() &&
                    !(dialog && dialog->isShown());
         }},
        // The leaderboard with a row's picture in: online, once the lists and pictures came.
        {"ranks", 0.4,
         [](Engine& e) {
             GUI_MessageManager* dialog = GUI_MessageManager::instance;
             if (e.activeSceneName() != "Menu" || (dialog && dialog->isShown())) return false;
             for (auto* row : e.FindObjectsOfType<GUI_RankingEntry>())
                 if (row->icon && row->icon->pixels && row->entity().activeInHierarchy())
                     return true;
             return false;
         }},
        // A fight in the second world, for its own floor, walls and props.
        {"secondWorld", 0.5,
         [](Engine& e) {
             return InRoom(e) && AppManager::selectedWorldIndex == 1 && LiveEnemies(false) >= 3;
         }},
        {"bossLowHealth", 0.3,
         [](Engine& e) {
             // At or below 40 percent health: with a maximum of 600, 240 gives 2400 <= 2400 and
             // passes, 241 gives 2410 and does not.
             return InRoom(e) && LiveEnemies(true) > 0 &&
                    AppManager::playerCurrentHealth * 10 <= AppManager::playerCurrentMaxHealth * 4;
         }},
        {"revive", 0.6,
         [](Engine& e) {
             auto* revive = e.FindObjectOfType<GUI_Revive>();
             return revive && revive->currentState == GUI_Revive::State::Reviving;
         }},
        {"video", 1.2,
         [](Engine&) {
             auto* ads = dynamic_cast<LocalAdsSdk*>(&Services::ads());
             return ads && ads->isShowing();
         }},
        {"defeat", 1.1,
         [](Engine&) {
             return GameManager::instance && Shown(GameManager::instance->panelGameOver);
         }},
        {"victory", 1.1,
         [](Engine&) {
             return GameManager::instance && Shown(GameManager::instance->panelVictory);
         }},
    };
    return moments;
}

const Moment* Find(const std::string& name) {
    for (const Moment& m : Moments())
        if (name == m.name) return &m;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& MomentShots::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Moment& m : Moments())
            out.push_back(m.name);
        return out;
    }();
    return names;
}

// No object, no list or a null one means no moments were asked for, which is success. On an
// unknown name the call fails, and moments may already hold the names before it.
bool MomentShots::FromSetting(const Json& screenshot, std::vector<std::string>& moments,
                              std::string& error) {
    moments.clear();
    if (!screenshot.is_object()) return true;
    auto it = screenshot.find("moments");
    if (it == screenshot.end() || it->is_null()) return true;
    if (!it->is_array()) {
        error = "screenshot.moments: expected a list of moment names";
        return false;
    }
    std::string known;
    for (const std::string& n : Names())
        known += (known.empty() ? "" : ", ") + n;
    for (const Json& n : *it) {
        if (!n.is_string() || !Find(n.get<std::string>())) {
            error = "screenshot.moments: " + n.dump() + " is not a moment (moments: " + known + ")";
            return false;
        }
        // Repeats are dropped and the order is kept: hub, hit, hub becomes hub, hit.
        if (std::find(moments.begin(), moments.end(), n.get<std::string>()) == moments.end())
            moments.push_back(n.get<std::string>());
    }
    return true;
}

// Drawing stays off until LateFrame finds a condition that holds. watches_ runs parallel to
// pending_ and takes its size from it, so pending_ must be declared first in the class.
MomentShots::MomentShots(std::vector<std::string> moments, RenderSystem& renderer)
    : pending_(std::move(moments)), watches_(pending_.size()), renderer_(renderer) {
    renderer_.drawWorld = renderer_.drawUi = false;
}

void MomentShots::LateFrame() {
    Engine* e = Engine::Current();
    due_.clear();
    bool settling = false;
    // Unscaled time, so a hold keeps counting while game time is paused.
    const double now = e ? e->time().unscaledTime : 0;
    for (size_t i = 0; e && i < pending_.size(); ++i) {
        const Moment* m = Find(pending_[i]);
        Watch& w = watches_[i];
        if (!m || !m->holds(*e)) {
            // A break in the condition restarts the hold from zero; -1 marks a watch that is not
            // running.
            w.since = -1;
            continue;
        }
        if (w.since < 0) w.since = now;
        settling = true;
        // One moment at most is due per frame, the earliest in the list that is ready. hub needs
        // 0.15 s: true since 10.00, it is due on the first frame at 10.15 or later. Others that
        // are ready keep their start time and can follow on the next frame.
        if (due_.empty() && now - w.since >= m->holdSeconds) due_ = pending_[i];
    }
    // Only the frames leading up to a picture are drawn; the rest of play goes by unseen.
    renderer_.drawWorld = renderer_.drawUi = settling;
}

// Called once the due picture is written. Both lists lose the same index, and the watch goes first
// because erasing from pending_ invalidates the iterator the index comes from.
void MomentShots::Taken() {
    auto it = std::find(pending_.begin(), pending_.end(), due_);
    if (it != pending_.end()) {
        watches_.erase(watches_.begin() + (it - pending_.begin()));
        pending_.erase(it);
    }
    due_.clear();
}

// Puts the moment before the extension: out/a.png and hub give out/a-hub.png. A dot before the
// last slash belongs to a directory, so v.1/shot gives v.1/shot-hub.png.
std::string MomentShots::PathFor(const std::string& screenshot, const std::string& moment) {
    size_t slash = screenshot.find_last_of('/');
    size_t dot = screenshot.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return screenshot + "-" + moment + ".png";
    return screenshot.substr(0, dot) + "-" + moment + screenshot.substr(dot);
}
