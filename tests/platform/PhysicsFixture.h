// A fresh engine with a physics world, helpers that build small fixture worlds, and a component
// that records the physics callbacks its object gets.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"

namespace sbtest {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterPlatformTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_TEST_FIXTURES, 7});
        world = engine->AddModule(std::make_unique<sb::PhysicsWorld>(&engine->assets()));
    }
    void TearDown() override { engine.reset(); }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(0.02f);
    }

    sb::BoxCollider* Box(sb::Vector3 position, sb::Vector3 size, sb::Quaternion rotation = {}, int layer = 0,
                         bool trigger = false, const char* name = "Box") {
        sb::GameObject* g = sb::GameObject::Create(name);
        g->layer = layer;
        g->transform().SetPositionAndRotation(position, rotation);
        auto* b = g->AddComponent<sb::BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    // A 40 x 40 m floor whose top is at y = 0.
    sb::BoxCollider* Ground() { return Box({0, -0.5f, 0}, {40, 1, 40}, {}, 0, false, "Ground"); }

    sb::Rigidbody* Ball(sb::Vector3 position, float radius = 0.5f, float mass = 1) {
        sb::GameObject* g = sb::GameObject::Create("Ball");
        g->transform().SetPosition(position);
        g->AddComponent<sb::SphereCollider>()->radius = radius;
        auto* rb = g->AddComponent<sb::Rigidbody>();
        rb->mass = mass;
        return rb;
    }

    std::unique_ptr<sb::Engine> engine;
    sb::PhysicsWorld* world = nullptr;
};

// Counts and logs what its object hears from physics.
class Listener : public sb::Component {
public:
    int enters = 0, stays = 0, exits = 0, collisionEnters = 0, collisionExits = 0, clicks = 0;
    std::vector<std::string> log;  // "enter:Name", "exit:Name", ...
    sb::Collision lastCollision;

    void OnTriggerEnter(sb::Collider& other) override { ++enters; log.push_back("enter:" + other.gameObject()->name); }
    void OnTriggerStay(sb::Collider&) override { ++stays; }
    void OnTriggerExit(sb::Collider& other) override { ++exits; log.push_back("exit:" + other.gameObject()->name); }
    void OnCollisionEnter(const sb::Collision& c) override {
        ++collisionEnters;
        lastCollision = c;
        log.push_back("collide:" + c.collider->gameObject()->name);
    }
    void OnCollisionExit(const sb::Collision& c) override {
        ++collisionExits;
        log.push_back("part:" + c.collider->gameObject()->name);
    }
    void OnMouseDown() override { ++clicks; }
};

}  // namespace sbtest
