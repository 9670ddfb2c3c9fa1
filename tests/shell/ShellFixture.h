// A headless engine with every game type registered and the shipped assets, for the shell's tests,
// and the few helpers they share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/UI.h"

namespace sbtest {

inline constexpr float kDt = 1.0f / 60.0f;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterAllTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_SOURCE_DIR "/assets", 1});
        sb::InstallPlatformModules(*engine, {.headless = true});
    }
    void TearDown() override { engine.reset(); }

    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) engine->Tick(dt);
    }
    // An object that is not active yet, so its components' fields can be set before their Awake.
    static sb::GameObject* Inactive(const char* name, sb::GameObject* parent = nullptr) {
        sb::GameObject* g = sb::GameObject::Create(name, parent ? &parent->transform() : nullptr);
        g->SetActive(false);
        return g;
    }
    // A clip of `seconds` of quiet noise, made without a recipe.
    sb::AudioClip* Clip(float seconds) {
        auto& c = clips.emplace_back(std::make_unique<sb::AudioClip>());
        c->SetSamples(std::vector<float>(static_cast<size_t>(seconds * sb::AudioClip::kSampleRate), 0.1f));
        return c.get();
    }
    // A screen canvas laid out for 1920x1080, as the HUD is.
    sb::GameObject* Canvas() {
        sb::GameObject* g = sb::GameObject::Create("HUD");
        g->AddComponent<sb::Canvas>()->referenceResolution = {1920, 1080};
        return g;
    }
    sb::InputSystem& input() { return *engine->FindModule<sb::InputSystem>(); }
    void PressKey(sb::KeyCode key) {
        input().QueueKey(key, true);
        Frames(1);
        input().QueueKey(key, false);
        Frames(1);
    }

    std::vector<std::unique_ptr<sb::AudioClip>> clips;  // outlive the engine's sources
    std::unique_ptr<sb::Engine> engine;
};

}  // namespace sbtest
