/*
 * Plays the game unattended through a simulated finger that taps buttons and holds the stick. Once
 * a frame AfterUpdate advances the finger, books the run, answers dialogs and then acts on the
 * active scene: menu buttons in one, run screens or walking in the other. Taps go through one
 * shared delay, so at most one lands per frame and a refused one is simply tried again later.
 * Walking is decided in Steer at the pace of reactionSeconds, and the last push is held in
 * between. A finished run is reported once through the callback, and its count tells the menu code
 * when to quit.
 */
#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "enemies/Projectile_Enemy.h"
#include "online/FacebookManager.h"
#include "online/GUI_Revive.h"
#include "platform/engine/Api.h"
#include "platform/input/Joystick.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"
#include "player/Player_ExperiencePoints.h"
#include "player/Player_Health.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"
#include "ui/GUI_LevelUpSkills.h"
#include "ui/GUI_MessageManager.h"

namespace {
// The bot waits this many frames between two presses, as a person would.
constexpr int kReactionFrames = 12;
// ...and reads the three skill cards, or the revive offer, for about a second before answering.
constexpr int kReadSkillsFrames = 60;
// ...and watches an end screen's rewards count up for two seconds before going home.
constexpr int kWatchEndFrames = 120;

// Skills the bot likes best first: more projectiles, then raw damage and speed.
const char* const kSkillPreference[] = {
    "Twin Shot", "Double Cast", "Diagonal Shot", "Side Shot", "Quick Cast", "Power",
    "Sharp Eye", "Vitality",    "Bloodthirst",   "Agility",   "Headshot",   "Fury",
    "Rage",      "Second Wind", "Quick Learner", "Rear Shot", "Phase Walk"};

// The position in the list is the rank, so lower is better: "Power" gives 5. A name not in the
// list gives 17, behind the listed ones but still selectable.
int SkillRank(const std::string& name) {
    for (size_t i = 0; i < std::size(kSkillPreference); ++i)
        if (EqualsIgnoreCase(name, kSkillPreference[i])) return static_cast<int>(i);
    return static_cast<int>(std::size(kSkillPreference));
}
}  // namespace

// A missing key keeps its default, and so does the whole set when the config is no object. A
// negative reaction time becomes 0, which makes Steer decide anew each frame.
BotSettings BotSettings::FromConfig(const Json& bot) {
    BotSettings s;
    if (!bot.is_object()) return s;
    s.loginOffer = bot.value("loginOffer", s.loginOffer);
    s.continueSavedRuns = bot.value("continueSavedRuns", s.continueSavedRuns);
    s.reviveWithVideo = bot.value("reviveWithVideo", s.reviveWithVideo);
    s.reactionSeconds = std::max(0.0f, bot.value("reactionSeconds", s.reactionSeconds));
    return s;
}

// One seed starts both rng_, which picks the detour angles in Steer, and talk_.
AutoplayBot::AutoplayBot(BotSettings settings, uint32_t seed,
                         std::function<void(const Json&)> onRunFinished)
    : settings_(std::move(settings)),
      rng_(seed),
      onRunFinished_(std::move(onRunFinished)),
      talk_(seed, finger_) {}

void AutoplayBot::AfterUpdate() {
    Engine* e = Engine::Current();
    if (!e) return;
    finger_.Update();
    ++framesSinceAction_;
    TrackRun();
    // This does not end the frame. If a dialog button was tapped, the delay in Tap holds back
    // further taps below.
    HandleDialogs();
    if (talk_.Answer()) {
        Push(0, 0);
        return;
    }
    const std::string& scene = e->activeSceneName();
    if (scene == "Menu") {
        Push(0, 0);
        PlayMenu();
    } else if (scene == "Game") {
        if (AnswerRunScreens()) {
            Push(0, 0);
            return;
        }
        PlayRoom();
    }
}

// ---- presses --------------------------------------------------------------------------------

bool AutoplayBot::Tap(Button* b) {
    // The counter restarts only once the finger has accepted the tap, so a refused tap costs no
    // extra wait and can be repeated on the next frame.
    if (!b || framesSinceAction_ < kReactionFrames || !finger_.Tap(*b)) return false;
    framesSinceAction_ = 0;
    return true;
}

bool AutoplayBot::Press(const std::string& path) {
    Entity* target = Engine::Current()->Find(path);
    return Tap(target ? target->GetComponent<Button>() : nullptr);
}

// The label must match exactly. False can also mean that the button is there but the delay has not
// run out, so callers just ask again on a later frame.
bool AutoplayBot::PressLabel(Entity* root, const std::string& label) {
    if (!root) return false;
    for (Button* b : root->GetComponentsInChildren<Button>()) {
        Text* t = b->GetComponentInChildren<Text>();
        if (t && t->text == label && Tap(b)) return true;
    }
    return false;
}

void AutoplayBot::HandleDialogs() {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    // Dialogs are told apart by their header text and answered by button label, so a change of
    // wording in the game must be repeated here. An unknown dialog gets whatever its "no" button
    // says.
    if (!dialog || !dialog->isShown() || !dialog->header) return;
    const std::string& header = dialog->header->text;
    std::string answer;
    if (header == FacebookManager::DisplayName() + " Login")
        answer = settings_.loginOffer;
    else if (header == "Multiple data found")
        answer = "Current";
    else
        answer = dialog->noText ? dialog->noText->text : "No";
    PressLabel(dialog->panelMain.get(), answer);
}

// ---- menu -----------------------------------------------------------------------------------

void AutoplayBot::PlayMenu() {
    Engine* e = Engine::Current();
    // With runs at 0 or below the bot plays on without end. Once the count is reached it presses
    // nothing more here, so no new run starts while it waits to quit.
    if (settings_.runs > 0 && finishedRuns_ >= settings_.runs) {
        // Let the run's rewards finish booking, so the store is complete when we stop.
        GameDataManager* gdm = GameDataManager::instance;
        if (!gdm || gdm->runningSequenceCount() == 0) e->Quit();
        return;
    }
    if (Entity* panel = e->Find("Canvas/ContinueRun/Panel")) {
        Press(settings_.continueSavedRuns ? "Canvas/ContinueRun/Panel/ButtonContinue"
                                          : "Canvas/ContinueRun/Panel/ButtonDecline");
        (void)panel;
        return;
    }
    // The hub gets Tap as its way to press, so its taps share the reaction delay. A new run is
    // started only when it has nothing to do.
    if (hub_.Step([this](Button* b) { return Tap(b); })) return;
    Press("Canvas/StartButton");
}

// ---- run screens ----------------------------------------------------------------------------

bool AutoplayBot::AnswerRunScreens() {
    // True means that a screen or a pause has the game, and the caller lets go of the stick. The
    // checks go in order: end screen, revive, skill choice, then any other pause.
    Engine* e = Engine::Current();
    GameManager* gm = GameManager::instance;
    // Counts frames in a row and falls back to 0 as soon as the state ends, so the next end screen
    // gets its full wait. The revive and skill counters below work alike.
    endScreenFrames_ = gm && gm->isGameEnded() ? endScreenFrames_ + 1 : 0;
    if (gm && gm->isGameEnded()) {
        // Watch the rewards for a moment, then go home.
        if (endScreenFrames_ > kWatchEndFrames) {
            if (!Press("Canvas/PanelVictory/ButtonHome")) Press("Canvas/PanelGameOver/ButtonHome");
        }
        return true;
    }
    auto* revive = e->FindObjectOfType<GUI_Revive>();
    const bool offered = revive && revive->currentState == GUI_Revive::State::Reviving;
    reviveOfferFrames_ = offered ? reviveOfferFrames_ + 1 : 0;
    if (revive) {
        if (offered) {
            if (reviveOfferFrames_ < kReadSkillsFrames) return true;
            GameDataManager* gdm = GameDataManager::instance;
            bool gems = gdm && gdm->playerData.gems >= revive->gemCost;
            Entity* panel = revive->panelMain.get();
            // Gems go first whenever there are enough, even if videos are allowed. The label names
            // a fixed price, so the path serves as fallback when the text differs.
            if (gems)
                PressLabel(panel, "Revive (30 gems)") ||
                    Press("Canvas/ReviveDialog/Panel/ButtonGems");
            else if (settings_.reviveWithVideo)
                Press("Canvas/ReviveDialog/Panel/ButtonAds");
            else
                Press("Canvas/ReviveDialog/Panel/ButtonNo");
            return true;
        }
        // Between the offer and normal play the revive screen is still busy, so the hero must not
        // be steered yet.
        if (revive->currentState != GUI_Revive::State::Playing) return true;
    }
    auto* choice = e->FindObjectOfType<GUI_LevelUpSkills>();
    skillsOpenFrames_ = choice && choice->isOpen() ? skillsOpenFrames_ + 1 : 0;
    if (choice) {
        if (choice->isOpen()) {
            if (skillsOpenFrames_ < kReadSkillsFrames) return true;
            int best = -1, bestRank = 1 << 30;
            for (int i = 0; i < 3; ++i) {
                auto& s = choice->skills[i];
                if (!s || !s->entity().activeInHierarchy()) continue;
                int rank = SkillRank(s->currentSkill.skillName);
                // The strict comparison keeps the leftmost card on a tie. Ranks 9, 5 and 17 pick
                // the middle card; three unknown skills pick the first, since 17 is still below
                // the starting value.
                if (rank < bestRank) {
                    best = i;
                    bestRank = rank;
                }
            }
            if (best >= 0) Tap(choice->skills[best]->GetComponent<Button>());
            return true;
        }
    }
    return AppManager::isGamePaused;
}

// ---- fighting and walking -------------------------------------------------------------------

void AutoplayBot::Push(float h, float v) {
    Engine* e = Engine::Current();
    if (!e) return;
    Component* stick = stick_.get();
    // The cached stick is looked up again when it is gone, being destroyed or inactive. With no
    // stick at all the held values stay as they were.
    if (!stick || stick->isDestroying() || !stick->entity().activeInHierarchy())
        stick = stick_ = e->FindObjectOfType<VirtualJoystick>();
    if (!stick) return;
    // Steer repeats these values between decisions and later reads them to tell whether the hero
    // was pushing.
    heldH_ = h, heldV_ = v;
    finger_.Stick(h, v);
}

Entity* AutoplayBot::Hero() {
    Entity* hero = hero_.get();
    if (!hero || hero->isDestroying() || !hero->activeInHierarchy() || !hero->CompareTag("Player"))
        hero = hero_ = Engine::Current()->FindWithTag("Player");
    return hero;
}

void AutoplayBot::PlayRoom() {
    Entity* hero = Hero();
    if (!hero || AppManager::playerCurrentHealth <= 0) {
        Push(0, 0);
        return;
    }
    Steer(*hero);
}

// Heads for the first path corner more than 0.4 away on the ground, which skips the start point
// and corners already reached. With no mesh or no path it goes straight for the target.
void AutoplayBot::WalkTo(Entity& hero, Vector3 target) {
    Vector3 from = hero.transform().position();
    Vector3 next = target;
    if (auto* nav = Engine::Current()->GetSystem<NavigationSystem>(); nav && nav->hasMesh()) {
        auto path = nav->FindPath(from, target);
        for (const Vector3& corner : path) {
            Vector3 d = corner - from;
            d.y = 0;
            if (d.magnitude() > 0.4f) {
                next = corner;
                break;
            }
        }
        // Past the mesh's end (the exit sits beyond the room), head for the target itself.
        if (!path.empty() && (path.back() - from).magnitude() < 0.6f) next = target;
    }
    Vector3 dir = next - from;
    dir.y = 0;
    if (dir.magnitude() < 0.05f) {
        Push(0, 0);
        return;
    }
    // The stick is pushed fully whatever the distance: a target 3 along x and 4 along z gives
    // (0.6, 0.8). The check above keeps a near-zero vector from being normalized.
    dir = dir.normalized();
    Push(dir.x, dir.z);
}

namespace {
// Whether an enemy shows its tell: its wind-up marker is lit.
bool IsWindingUp(const Entity& enemy) {
    const Transform* tell = enemy.transform().Find("Model/Tell");
    return tell && tell->entity().activeSelf();
}

// The closest the hero comes to a shot flying from `from` at `velocity` within `horizon` s.
float ClosestApproach(Vector3 hero, Vector3 from, Vector3 velocity, float horizon, Vector3& at) {
    Vector3 d = hero - from;
    float vv = velocity.sqrMagnitude();
    // Projecting onto the velocity gives the time of the closest point. A hero at (4, 0, 1) and a
    // shot from the origin at 5 along x give 20 / 25 = 0.8 s and a distance of 1. The clamp keeps
    // a shot that has passed at its present place, and a still one skips the division.
    float t = vv > 1e-6f ? std::clamp(Vector3::Dot(d, velocity) / vv, 0.0f, horizon) : 0.0f;
    at = from + velocity * t;
    return (hero - at).magnitude();
}
}  // namespace

// Adds up one push per danger within reach. The sum's direction is the way to run, and a zero
// vector tells Steer that nothing presses.
Vector3 AutoplayBot::ThreatAway(Vector3 p) const {
    Engine* e = Engine::Current();
    Vector3 away;
    auto flee = [&](Vector3 from, float radius, float weight) {
        Vector3 d = p - from;
        d.y = 0;
        float dist = d.magnitude();
        if (dist >= radius) return;
        // Standing right on the danger: any way out will do.
        if (dist < 1e-3f) d = Vector3{1, 0, 0}, dist = 1;
        // The push has length weight / dist, so near dangers outweigh far ones: at weight 1 it is
        // 0.5 from 2 away and 1 from 1 away.
        away += d * (weight / (dist * dist));
    };
    for (Entity* enemy : e->FindGameObjectsWithTag("enemy")) {
        Vector3 at = enemy->transform().position();
        // Bodies crowd the hero; a lit tell means a hit is coming, so give it more room.
        auto* ai = enemy->GetComponent<EnemyAI_Basic>();
        bool boss = ai && ai->enemyType == EnemyAI_Basic::EnemyType::Boss;
        // A lit tell widens the reach from 2.4 to 3.8, or from 3.6 to 5.0 for a boss, and doubles
        // the weight.
        float reach = boss ? 3.6f : 2.4f;
        flee(at, IsWindingUp(*enemy) ? reach + 1.4f : reach, IsWindingUp(*enemy) ? 2.0f : 1.0f);
    }
    for (const auto& ent : e->entities()) {
        // Active entities on this layer are treated as shots: a lob by its landing point, one
        // slower than 0.5 by where it is, a faster one by its line of flight.
        if (ent->layer != 12 || !ent->activeInHierarchy()) continue;
        Vector3 from = ent->transform().position();
        from.y = 0;
        if (auto* lob = ent->GetComponent<Projectile_Enemy_Normal>();
            lob && lob->target().sqrMagnitude() > 1e-6f) {
            flee(lob->target(), 2.2f, 2.0f);  // where a lob comes down
            continue;
        }
        auto* rb = ent->GetComponent<Rigidbody>();
        Vector3 v = rb ? rb->velocity : Vector3{};
        v.y = 0;
        if (v.sqrMagnitude() < 0.25f) {
            flee(from, 1.6f, 1.0f);
            continue;
        }
        Vector3 closest;
        if (ClosestApproach(p, from, v, 1.2f, closest) > 1.1f) continue;
        // Step off its line, to the side the hero already leans to.
        Vector3 side = Vector3{-v.z, 0, v.x}.normalized();
        // For a shot flying along +z the side starts as -x; a hero standing at +x of the line
        // flips it, so he never has to cross the shot's path.
        if (Vector3::Dot(side, p - closest) < 0) side = side * -1.0f;
        away += side * 1.5f;
    }
    return away;
}

// Looks only at the nearest enemy and returns it when something solid stands in between. Null
// means a clear line, no enemies, or one right on top of the hero.
Entity* AutoplayBot::BlockedTarget(Vector3 p, const std::vector<Entity*>& enemies) const {
    Entity* nearest = nullptr;
    float best = 1e9f;
    for (Entity* enemy : enemies) {
        float d = (enemy->transform().position() - p).magnitude();
        if (d < best) best = d, nearest = enemy;
    }
    if (!nearest) return nullptr;
    Vector3 from = p + Vector3{0, 1.0f, 0};
    Vector3 to = nearest->transform().position() + Vector3{0, 1.0f, 0};
    Vector3 dir = to - from;
    float dist = dir.magnitude();
    if (dist < 1e-3f) return nullptr;
    RaycastHit hit;
    if (!Physics::Raycast(from, dir / dist, hit, dist, Physics::AllLayers,
                          QueryTriggerInteraction::Ignore))
        return nullptr;
    // A hit close to the enemy is taken as its own body. With the enemy 5 away, a hit at 4.5
    // counts as clear and one at 3 as blocked.
    return hit.distance < dist - 0.6f ? nearest : nullptr;
}

void AutoplayBot::Steer(Entity& hero) {
    Engine* e = Engine::Current();
    Vector3 p = hero.transform().position();
    sinceDecision_ += Time::deltaTime();
    // Until the reaction time is up the last push is repeated. At 0.1 s and frames of 0.04 s the
    // third frame decides, with dt = 0.12.
    if (sinceDecision_ < settings_.reactionSeconds) {
        Push(heldH_, heldV_);
        return;
    }
    const float dt = sinceDecision_;
    sinceDecision_ = 0;

    // Stuck against something while pushing: sidestep for a moment.
    if (detourSeconds_ > 0) {
        // A detour goes before dodging and everything else below. Keeping lastPosition_ current
        // lets the stuck check start from the right place afterwards.
        detourSeconds_ -= dt;
        Push(detour_.x, detour_.z);
        lastPosition_ = p;
        return;
    }

    // The order of the branches is the priority: dodge, get a clear line to the nearest enemy,
    // stand and shoot, run an errand, leave by the open door.
    Vector3 away = ThreatAway(p);
    std::vector<Entity*> enemies = e->FindGameObjectsWithTag("enemy");
    if (away.sqrMagnitude() > 1e-8f) {
        Vector3 dir = away.normalized();
        // Do not run into a wall: turn along it instead.
        RaycastHit hit;
        if (Physics::Raycast(p + Vector3{0, 0.9f, 0}, dir, hit, 1.5f, Physics::AllLayers,
                             QueryTriggerInteraction::Ignore)) {
            Vector3 side{-dir.z, 0, dir.x};
            // Of the two ways along the wall, the one toward the room's middle.
            if (Vector3::Dot(side, Vector3{-p.x, 0, -p.z}) < 0) side = side * -1.0f;
            // The turn uses the origin as the room's middle, so the vector from the hero to it is
            // simply -p.
            dir = side;
        }
        Push(dir.x, dir.z);
    } else if (Entity* blocked = BlockedTarget(p, enemies)) {
        // The spells would only hit the obstacle in between: walk round it.
        WalkTo(hero, blocked->transform().position());
    } else if (!enemies.empty()) {
        Push(0, 0);  // standing still lets the spells fly
    } else if (std::optional<Vector3> errand = talk_.Errand()) {
        WalkTo(hero, *errand);
    } else {
        LevelManager* lm = LevelManager::instance;
        LevelRoom* room = lm ? lm->currentLevelRoom() : nullptr;
        // The aim lies 1.5 beyond the door, so the hero walks through it instead of stopping at
        // it. While it is shut he waits.
        if (room && room->door && room->door->isOpen) {
            Vector3 exit = room->door->transform().position() + Vector3{0, 0, 1.5f};
            WalkTo(hero, exit);
        } else {
            Push(0, 0);
        }
    }

    bool pushing = heldH_ != 0 || heldV_ != 0;
    // Compares against the position at the previous decision. A real move or a released stick
    // clears the time; with 0.25 s between decisions, the third stuck one in a row passes 0.6 and
    // starts a detour in a random direction.
    float moved = (p - lastPosition_).magnitude();
    stuckSeconds_ = pushing && moved < 0.01f ? stuckSeconds_ + dt : 0;
    if (stuckSeconds_ > 0.6f) {
        std::uniform_real_distribution<float> angle(0, 2 * kPi);
        float a = angle(rng_);
        detour_ = {std::cos(a), 0, std::sin(a)};
        detourSeconds_ = 0.4f;
        stuckSeconds_ = 0;
    }
    lastPosition_ = p;
}

// ---- run bookkeeping ------------------------------------------------------------------------

void AutoplayBot::TrackRun() {
    Engine* e = Engine::Current();
    // A skill is named once the hero has it, a frame or two after the tap.
    if (GameDataManager* gdm = GameDataManager::instance; gdm && gdm->levelSkillData) {
        const auto& gained = gdm->levelSkillData->gainedSkills;
        if (gained.size() < skillsSeen_) skillsSeen_ = 0;  // a new run
        // skillsSeen_ is the number already logged, so each gained skill is logged once. A list
        // that has become shorter starts the count over.
        for (; skillsSeen_ < gained.size(); ++skillsSeen_)
            Log::Info("bot: skill chosen: " + gained[skillsSeen_].skillName);
    }
    if (e->activeSceneName() != "Game") return;
    hub_.NoteRun(inRun_);
    GameManager* gm = GameManager::instance;
    // The end screen of a reported run is no new run.
    if (!inRun_ && !(gm && gm->isGameEnded()) && AppManager::isTutorialCleared &&
        LevelManager::instance &&
        LevelManager::instance->DoGetCurrentRoomType() != RoomType::Tutorial) {
        // Tutorial rooms do not count as a run. From here until its end screen the run is open and
        // can be reported.
        inRun_ = true;
        runReported_ = false;
    }
    if (!inRun_ || runReported_ || !gm || !gm->isGameEnded()) return;
    // Both flags change before the report goes out, so the end screen staying up for many frames
    // cannot count the run twice. PlayMenu compares the count with settings_.runs.
    runReported_ = true;
    inRun_ = false;
    ++finishedRuns_;
    GameDataManager* gdm = GameDataManager::instance;
    Json line = Json::object();
    line["run"] = finishedRuns_;
    line["world"] = AppManager::selectedWorldIndex;
    // Anything but an active victory panel counts as a defeat, also when there is no such panel.
    line["result"] = gm->panelVictory && gm->panelVictory->activeSelf() ? "victory" : "defeat";
    line["rooms"] = AppManager::currentLevelRoomIndex;
    // Keeps one decimal: 83.27 becomes 83.3.
    line["gameSeconds"] = std::round(AppManager::worldDurationElapsed * 10.0) / 10.0;
    line["gold"] = AppManager::goldCoinsEarned;
    line["heroLevel"] = AppManager::playerCurrentLevel;
    // The stored account level is reported one higher; 0 stands for no data manager.
    line["accountLevel"] = gdm ? gdm->playerData.accountLevel + 1 : 0;
    // The hub's fields must be added before the callback gets the finished line.
    hub_.AddRunFields(line);
    if (onRunFinished_) onRunFinished_(line);
}
