// A fresh engine per test, on the test fixtures' assets, and a component that records its callbacks.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/DemoTypes.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"

namespace sbtest {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterPlatformTypes();
        sb::RegisterDemoTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_TEST_FIXTURES, 7});
    }
    void TearDown() override { engine.reset(); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine->Tick(dt);
    }

    std::vector<std::string> log;  // for Recorders; outlives the engine, whose teardown still records
    std::unique_ptr<sb::Engine> engine;
};

// Appends "name:Callback" to a shared log for each callback it gets.
class Recorder : public sb::Component {
public:
    Recorder(std::vector<std::string>* l, std::string name) : log(l), label(std::move(name)) {}
    std::vector<std::string>* log = nullptr;
    std::string label;
    std::function<void(Recorder&)> onUpdate;

    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override {
        Add("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

private:
    void Add(const char* what) {
        if (log) log->push_back(label + ":" + what);
    }
};

}  // namespace sbtest
