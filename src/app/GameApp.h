#pragma once
// Sets up the services and the engine, loads the scenes and runs the game loop.

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/DataDir.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"

class MomentShots;

class GameApp {
public:
    explicit GameApp(const CommandLine& cl) : cl_(cl) {}
    ~GameApp();
    // Returns the process exit code. Errors are one line on stderr.
    int Run();

    // Builds the engine with the scene build list and services but runs nothing (tests).
    bool Setup(std::string& error);
    Engine& engine() { return *engine_; }

    static bool LoadConfig(const std::optional<std::string>& file, std::string& error);
    // The social network and advertising stand-ins, set up from the loaded settings.
    static void InstallConfiguredSdks();
    // How the login offer is answered when nobody is there (headless, screenshots).
    static std::string HeadlessLoginAnswer();
    static bool InstallBuildList(Engine& engine, std::string& error);
    // The social network: the service's provider when "web.host" is set, else the stand-in.
    // The platform services every game engine runs with (audio, effects, physics, ...).
    static void InstallSystems(Engine& engine, bool headless);

private:
    int RunHeadless();
    int RunWindowed();
    int RunStore();
    void OpenFirstScene();
    bool WriteFrame(const std::string& path);  // the frame just drawn, as a PNG
    CommandLine cl_;
    std::unique_ptr<DataDirLock> lock_;  // released last, after the store has closed
    std::unique_ptr<Window> window_;     // outlives the engine, whose renderer draws into it
    std::unique_ptr<Engine> engine_;
    std::shared_ptr<ILogSink> logFile_;  // vialcaster.log in the data directory
    MomentShots* shots_ = nullptr;       // owned by the engine; only for named moments
};
