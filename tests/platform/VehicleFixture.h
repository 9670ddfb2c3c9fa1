// A flat test ground and the test car (tests/fixtures/templates/TestCar.json: a 1200 kg hatchback,
// rear-wheel drive) on a headless engine at the fixed step of 0.02 s, with helpers that drive it.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/Vehicle.h"

namespace sbtest {

class DriveTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        sb::RegisterPlatformTypes();
        sb::VehicleSettings::isSlowMo = false;
        sb::VehicleSettings::Instance().behaviourIndex = 0;
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_TEST_FIXTURES, 7});
        world = engine->AddModule(std::make_unique<sb::PhysicsWorld>(&engine->assets()));
        // 200 m wide and 6 km long, its top at y = 0: room for a top-speed run along +z.
        Box("Ground", {0, -0.5f, 2900}, {200, 1, 6000});
    }
    void TearDown() override {
        sb::VehicleSettings::isSlowMo = false;
        sb::VehicleSettings::Instance().behaviourIndex = 0;
        engine.reset();
    }

    sb::BoxCollider* Box(const char* name, sb::Vector3 position, sb::Vector3 size, sb::Quaternion rotation = {}) {
        sb::GameObject* g = sb::GameObject::Create(name);
        g->transform().SetPositionAndRotation(position, rotation);
        auto* box = g->AddComponent<sb::BoxCollider>();
        box->size = size;
        return box;
    }

    // The test car at `position` heading `yaw` degrees from +z, settled on its wheels, its inputs
    // fed by the test.
    sb::VehicleController* Car(sb::Vector3 position = {}, float yaw = 0) {
        std::vector<sb::LoadIssue> issues;
        sb::GameObject* source = engine->assets().LoadTemplate("templates/TestCar.json", issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].ToString());
        if (!source) return nullptr;
        sb::GameObject* car = sb::Instantiate(*source, position, sb::Quaternion::Euler(0, yaw, 0));
        auto* vehicle = car->GetComponent<sb::VehicleController>();
        vehicle->isExternallyDriven = true;
        Steps(50);
        return vehicle;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kStep);
    }
    // Steps until `done` holds or `seconds` pass; returns the seconds it took (or `seconds`).
    float StepUntil(float seconds, const std::function<bool()>& done) {
        const int most = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < most; ++i) {
            engine->Tick(kStep);
            if (done()) return static_cast<float>(i + 1) * kStep;
        }
        return seconds;
    }

    static void Inputs(sb::VehicleController& v, float throttle, float brake = 0, float steer = 0, float handbrake = 0,
                       float boost = 0) {
        v.throttleInput = throttle;
        v.brakeInput = brake;
        v.steerInput = steer;
        v.handbrakeInput = handbrake;
        v.boostInput = boost;
    }
    // Degrees between the car's up and the world's.
    static float Tilt(const sb::VehicleController& v) { return sb::Vector3::Angle(v.transform().up(), sb::Vector3::up()); }
    static float ForwardKmh(const sb::VehicleController& v) {
        return sb::Vector3::Dot(v.GetComponent<sb::Rigidbody>()->velocity(), v.transform().forward()) * 3.6f;
    }

    std::unique_ptr<sb::Engine> engine;
    sb::PhysicsWorld* world = nullptr;
};

}  // namespace sbtest
