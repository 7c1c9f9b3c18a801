#include "app/GameApp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/AssetCheck.h"
#include "app/AutoplayBot.h"
#include "app/DataDir.h"
#include "app/HeadlessAnswerer.h"
#include "app/MomentShots.h"
#include "app/StoreCommand.h"
#include "core/GameLoaderManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/nav/Navigation.h"
#include "platform/net/WebClient.h"
#include "platform/physics/Physics.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/ProviderSocialSdk.h"
#include "platform/sdk/SocialSdk.h"
#include "ui/GUI_DamageText.h"

GameApp::~GameApp() {
    engine_.reset();
    window_.reset();
    Services::Reset();
    if (logFile_) Log::RemoveSink(logFile_);
}

namespace {
// A setting the file gives must have the type of the game's own value, so no reader meets a
// string where it wants a number; numbers must fit the type the game reads them as.
bool CheckSetting(const Json& base, const Json& over, const std::string& path, std::string& error) {
    if (over.is_null()) return true;  // a merge patch's null removes the setting
    if (base.is_object()) {
        if (!over.is_object()) {
            error = path + ": expected an object, found " + JsonTypeName(over);
            return false;
        }
        for (auto it = over.begin(); it != over.end(); ++it) {
            auto b = base.find(it.key());
            if (b != base.end() && !CheckSetting(*b, it.value(), path + "." + it.key(), error))
                return false;
        }
        return true;
    }
    const bool sameKind = base.is_number() ? over.is_number() : base.type() == over.type();
    if (!sameKind) {
        error = path + ": expected " + JsonTypeName(base) + ", found " + JsonTypeName(over);
        return false;
    }
    if (over.is_number()) {
        const double limit = base.is_number_integer() ? 2147483647.0 : FLT_MAX;
        if (std::fabs(over.get<double>()) > limit) {
            error = path + ": " + over.dump() + " is out of range";
            return false;
        }
    }
    return true;
}
}  // namespace

bool GameApp::LoadConfig(const std::optional<std::string>& file, std::string& error) {
    auto base = LoadJsonFile(AssetPaths::JsonFile("config/game"), error);
    if (!base) return false;
    if (file) {
        auto over = LoadJsonFile(*file, error);
        if (!over) return false;
        if (!over->is_object()) {
            error = *file + ": settings must be a JSON object";
            return false;
        }
        for (auto it = over->begin(); it != over->end(); ++it) {
            auto b = base->find(it.key());
            if (b != base->end() && !CheckSetting(*b, it.value(), it.key(), error)) {
                error = *file + ": " + error;
                return false;
            }
        }
        base->merge_patch(*over);
    }
    Services::SetConfig(std::move(*base));
    return true;
}

void GameApp::InstallConfiguredSdks() {
    Services::SetAds(std::make_shared<LocalAdsSdk>(Services::Setting("ads", Json::object())));
    // With a service set, its own provider is the social network; without one the local
    // stand-in answers and nothing goes online.
    Json host = Services::Setting("web.host", "");
    if (host.is_string() && !host.get<std::string>().empty()) {
        Json appId = Services::Setting("social.appId", "");
        Services::SetSocial(std::make_shared<ProviderSocialSdk>(
            host.get<std::string>(), appId.is_string() ? appId.get<std::string>() : ""));
        return;
    }
    Json social = Services::Setting("social", Json::object());
    if (social.value("loggedIn", false)) {
        Log::Warning("social.loggedIn is not supported by the local social network yet; ignored");
        social["loggedIn"] = false;
    }
    Services::SetSocial(std::make_shared<LocalSocialSdk>(social));
}

std::string GameApp::HeadlessLoginAnswer() {
    return Services::Setting("headless.loginOffer", "No").get<std::string>();
}

void GameApp::InstallSystems(Engine& engine, bool headless) {
    InstallCombatHud();
    engine.AddSystem(std::make_unique<WebClient>());
    engine.AddSystem(std::make_unique<PhysicsSystem>());
    engine.AddSystem(std::make_unique<NavigationSystem>());
    engine.AddSystem(std::make_unique<AudioSystem>(MakeAudioBackend(headless)));
    // Headless only records addresses; a desktop window hands them to the browser.
    engine.AddSystem(
        std::make_unique<EffectsSystem>(nullptr, headless ? nullptr : MakeDesktopUrlOpener()));
}

bool GameApp::InstallBuildList(Engine& engine, std::string& error) {
    auto list = LoadJsonFile(AssetPaths::JsonFile("scenes/build"), error);
    if (!list) return false;
    if (!list->is_array() || list->empty()) {
        error = AssetPaths::JsonFile("scenes/build") + ": expected a list of scene names";
        return false;
    }
    std::vector<Engine::SceneSource> scenes;
    for (const auto& n : *list) {
        if (!n.is_string()) {
            error = AssetPaths::JsonFile("scenes/build") + ": scene names are strings";
            return false;
        }
        std::string name = n.get<std::string>();
        // Compile every scene now, so a bad asset stops the start with one clear line.
        auto scene = TemplateLibrary::Get().LoadScene("scenes/" + name, error);
        if (!scene) return false;
        scenes.push_back({name, [scene](Engine& e) {
                              std::vector<std::string> errors;
                              BuildScene(e, *scene, &errors);
                          }});
    }
    engine.SetBuildList(std::move(scenes));
    return true;
}

namespace {
class EngineClock : public IClock {
public:
    explicit EngineClock(const Engine& e) : engine_(e) {}
    DateTime UtcNow() const override {
        static const DateTime start = *DateTime::Parse("2026-01-01T00:00:00+00:00");
        return start.AddSeconds(engine_.time().realtimeSinceStartup);
    }

private:
    const Engine& engine_;
};

// The fixed clock only runs on stores it made (marked at once, while still empty), so it can
// never take back a player's energy or move their dates into the past.
constexpr const char* kFixedClockKey = "fixedclock";
bool FixedClockSuits(ISettingsStore& store) {
    if (store.Keys().empty()) store.SetString(kFixedClockKey, "true");
    return store.HasKey(kFixedClockKey);
}

// Prints each line of `text` as one error line of the program.
void PrintErrorLines(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        std::fprintf(stderr, "vialcaster: %s\n", line.c_str());
}

std::string SceneNames(const Engine& engine) {
    std::string out;
    for (int i = 0;; ++i) {
        const std::string* n = engine.SceneName(i);
        if (!n) break;
        out += (out.empty() ? "" : ", ") + *n;
    }
    return out;
}
}  // namespace

bool GameApp::Setup(std::string& error) {
    if (!LoadConfig(cl_.configFile, error)) return false;
    auto dir = ResolveDataDir(cl_.dataDir, error);
    if (!dir) return false;
    lock_ = LockDataDir(*dir, error);
    if (!lock_) return false;
    auto store = OpenSqliteSettingsStore(StorePathIn(*dir), error);
    if (!store) return false;
    if (!logFile_) {
        logFile_ = FileLogSink::Open(*dir + "/vialcaster.log", error);
        if (!logFile_) return false;
        Log::AddSink(logFile_);
    }
    const bool fixedClock = (cl_.headless || cl_.screenshot) && FixedClockSuits(*store);
    Services::SetStore(std::move(store));
    InstallConfiguredSdks();

    std::vector<std::string> moments;
    if (!MomentShots::FromSetting(Services::Setting("screenshot", Json::object()), moments, error))
        return false;
    if (!moments.empty() && !cl_.screenshot)
        Log::Warning("screenshot.moments is only for --screenshot PNG in a window; ignored");

    EngineOptions opts;
    opts.headless = cl_.headless;
    opts.seed = cl_.seed.value_or(1);
    engine_ = std::make_unique<Engine>(opts);
    InstallSystems(*engine_, cl_.headless);
    if (!cl_.headless) {
        WindowOptions wo;
        if (cl_.windowSize) {
            wo.width = cl_.windowSize->first;
            wo.height = cl_.windowSize->second;
            wo.fitDisplay = false;
        }
        // A screenshot is the same picture however fast the display refreshes.
        wo.vsync = !cl_.screenshot;
        window_ = Window::Open(wo, error);
        if (!window_) return false;
        auto renderer = RenderSystem::Create(*window_, error);
        if (!renderer) return false;
        if (cl_.screenshot && !moments.empty()) {
            auto shots = std::make_unique<MomentShots>(std::move(moments), *renderer);
            shots_ = shots.get();
            engine_->AddSystem(std::move(shots));
        }
        engine_->AddSystem(std::move(renderer));
        Log::Info("window opened: " + std::to_string(window_->width()) + "x" +
                  std::to_string(window_->height()) + ", " + window_->rendererName());
    }
    if (fixedClock) {
        // Headless play and screenshots repeat exactly: the clock starts at a fixed date and
        // runs with the engine's real-time clock, which they advance by the fixed frame.
        Services::SetClock(std::make_shared<EngineClock>(*engine_));
    } else if (cl_.headless || cl_.screenshot) {
        Log::Info("this data directory was not made by a headless run: using the real clock");
    }
    if (cl_.autoplay) {
        BotSettings bot = BotSettings::FromConfig(Services::Setting("bot", Json::object()));
        bot.runs = cl_.runs.value_or(0);
        engine_->AddSystem(std::make_unique<AutoplayBot>(bot, opts.seed, [](const Json& line) {
            std::printf("%s\n", line.dump().c_str());
            std::fflush(stdout);
        }));
    } else if (cl_.headless || cl_.screenshot) {
        // Nobody is there to answer the login offer headless or while taking a screenshot; in
        // the window the player answers it.
        engine_->AddSystem(std::make_unique<HeadlessAnswerer>(HeadlessLoginAnswer()));
    }
    if (!InstallBuildList(*engine_, error)) return false;
    if (!CheckAllAssets(error)) return false;
    if (cl_.scene && engine_->SceneIndex(*cl_.scene) < 0) {
        error = "no scene named '" + *cl_.scene + "' (scenes: " + SceneNames(*engine_) + ")";
        return false;
    }
    engine_->AddSceneLoadedListener([](const std::string& name, int index) {
        Log::Info("scene opened: " + name + " (build index " + std::to_string(index) + ")");
    });
    return true;
}

int GameApp::RunStore() {
    // Usage errors come before the data directory is made or opened: the verb is tried on a
    // scratch store first.
    {
        auto scratch = MakeMemorySettingsStore();
        std::ostringstream out, err;
        if (RunStoreCommand(cl_.storeVerb, cl_.storeArgs, cl_.storeType, *scratch, out, err) == 2) {
            PrintErrorLines(err.str());
            return 2;
        }
    }
    std::string error;
    auto dir = ResolveDataDir(cl_.dataDir, error);
    // Reading is harmless while a game runs; a write would be lost under the game's next save.
    const bool writes = cl_.storeVerb == "set" || cl_.storeVerb == "delete";
    if (dir && writes) lock_ = LockDataDir(*dir, error);
    auto store =
        dir && (lock_ || !writes) ? OpenSqliteSettingsStore(StorePathIn(*dir), error) : nullptr;
    if (!store) {
        PrintErrorLines(error);
        return 1;
    }
    std::ostringstream err;
    const int code =
        RunStoreCommand(cl_.storeVerb, cl_.storeArgs, cl_.storeType, *store, std::cout, err);
    PrintErrorLines(err.str());
    return code;
}

void GameApp::OpenFirstScene() {
    // The boot's own destinations need what it provides (the record, the tables): they are
    // reached through it. Other scenes are self-contained and open directly.
    if (cl_.scene && GameLoaderManager::IsDestination(*cl_.scene)) {
        GameLoaderManager::sceneAfterBoot = *cl_.scene;
        engine_->LoadSceneNow("Boot");
        return;
    }
    engine_->LoadSceneNow(cl_.scene.value_or("Boot"));
}

int GameApp::RunHeadless() {
    Engine& e = *engine_;
    OpenFirstScene();
    double limit = cl_.maxGameSeconds.value_or(-1);
    while (!e.quitRequested()) {
        if (limit > 0 && e.time().time >= limit) break;
        // Paused game time must not keep a limited run alive for ever.
        if (limit > 0 && e.time().unscaledTime >= limit * 4 + 60) break;
        e.Frame(e.options().headlessFrameTime);
    }
    return 0;
}

bool GameApp::WriteFrame(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    if (!window_->ReadPixels(rgba, w, h) || !WritePng(path, rgba, w, h, error)) {
        std::fprintf(stderr, "vialcaster: %s\n",
                     error.empty() ? "cannot read the frame back from OpenGL" : error.c_str());
        return false;
    }
    return true;
}

int GameApp::RunWindowed() {
    Engine& e = *engine_;
    OpenFirstScene();
    const bool shot = cl_.screenshot.has_value();
    const double limit = cl_.maxGameSeconds.value_or(-1);
    int frames = 0;
    while (!e.quitRequested()) {
        window_->PumpEvents(e);
        if (window_->closeRequested()) break;
        if (limit > 0 && e.time().time >= limit) break;
        if (!shot && window_->suspended()) {
            window_->WaitWhileSuspended();
            continue;
        }
        // Screenshots step at the headless frame time so they show the same moment every time.
        float dt = shot ? e.options().headlessFrameTime
                        : float(std::clamp(window_->lastFrameSeconds(), 0.0, 0.25));
        e.Frame(dt > 0 ? dt : e.options().headlessFrameTime);
        if (shots_) {
            if (std::string moment = shots_->Due(); !moment.empty()) {
                if (!WriteFrame(MomentShots::PathFor(*cl_.screenshot, moment))) return 1;
                shots_->Taken();
                if (shots_->done()) return 0;
            }
            if (++frames >= cl_.frames.value_or(1)) {
                std::string missing;
                for (const std::string& m : shots_->pending())
                    missing += (missing.empty() ? "" : ", ") + m;
                std::fprintf(stderr, "vialcaster: not met in %d frames: %s\n", frames,
                             missing.c_str());
                return 1;
            }
        } else if (shot && ++frames >= cl_.frames.value_or(1)) {
            return WriteFrame(*cl_.screenshot) ? 0 : 1;
        }
        // A screenshot's frames follow each other as fast as they are drawn.
        window_->Present(shot ? 0 : e.targetFrameRate > 0 ? e.targetFrameRate : 60);
    }
    return 0;
}

int GameApp::Run() {
    // The console is for what needs a look; the log file keeps the whole story.
    auto console =
        std::make_shared<ConsoleLogSink>(cl_.verbose ? LogLevel::Info : LogLevel::Warning);
    Log::AddSink(console);
    std::string error;
    int code = 0;
    if (cl_.mode == CommandLine::Mode::Store) {
        code = RunStore();
        Log::RemoveSink(console);
        return code;
    }
    if (!cl_.headless) {
        auto set = [](const char* name) {
            const char* v = std::getenv(name);
            return v && *v;
        };
        // SDL_VIDEODRIVER=offscreen draws with no display at all (screenshots on a server).
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
            std::fprintf(stderr,
                         "vialcaster: no display found; run the game headless with "
                         "`vialcaster --headless` (see --help)\n");
            Log::RemoveSink(console);
            return 1;
        }
    }
    if (!Setup(error)) {
        std::fprintf(stderr, "vialcaster: %s\n", error.c_str());
        Log::RemoveSink(console);
        return 1;
    }
    code = cl_.headless ? RunHeadless() : RunWindowed();
    engine_.reset();
    window_.reset();
    Log::RemoveSink(console);
    return code;
}
