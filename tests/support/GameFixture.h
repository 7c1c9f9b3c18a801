#pragma once
// A headless game on an in-memory store, with the real assets and scenes: boots, runs frames
// and lets a test look at what the game stored, logged and played.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameApp.h"
#include "app/HeadlessAnswerer.h"
#include "core/AppManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/sdk/SocialSdk.h"

class GameFixture : public ::testing::Test {
protected:
    // Installs services and the engine; `answer` is how the login offer is answered.
    void StartGame(const std::string& answer = "No", Json social = Json::object()) {
        AppManager::ResetToInitialValues();
        DataAssets::Clear();
        TemplateLibrary::Get().ClearCache();
        Services::SetStore(store);
        Services::SetSocial(std::make_shared<LocalSocialSdk>(social));
        std::string error;
        ASSERT_TRUE(GameApp::LoadConfig(std::nullopt, error)) << error;
        engine = std::make_unique<Engine>();
        GameApp::InstallSystems(*engine, true);
        audio = engine->GetSystem<AudioSystem>();
        effects = engine->GetSystem<EffectsSystem>();
        if (!answer.empty()) engine->AddSystem(std::make_unique<HeadlessAnswerer>(answer));
        ASSERT_TRUE(GameApp::InstallBuildList(*engine, error)) << error;
    }

    // Boots and runs until a scene other than Boot is open.
    bool Boot(double maxSeconds = 10) {
        engine->LoadSceneNow("Boot");
        return engine->RunUntil([&] { return engine->activeSceneName() != "Boot"; }, maxSeconds);
    }

    void TearDown() override {
        engine.reset();
        Services::Reset();
        AppManager::ResetToInitialValues();
    }

    std::shared_ptr<ISettingsStore> store = MakeMemorySettingsStore();
    std::unique_ptr<Engine> engine;
    AudioSystem* audio = nullptr;
    EffectsSystem* effects = nullptr;
    ScopedLogCapture log;
};
