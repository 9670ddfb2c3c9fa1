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

// The leg of a ragdoll: a pelvis at `local` under `parent` (the scene root if null), a thigh hanging
// from it by a cone-twist joint and a shin from the thigh by a knee hinge (-90 to 0 degrees), each a
// 0.5 m capsule on a simulated body of 3 kg.
struct Leg {
    sb::Rigidbody *pelvis = nullptr, *thigh = nullptr, *shin = nullptr;
};
inline Leg JointedLeg(sb::Transform* parent, sb::Vector3 local,
                      sb::CollisionDetectionMode detection = sb::CollisionDetectionMode::Discrete) {
    auto bone = [detection](const char* name, sb::Transform* under, sb::Vector3 at) {
        sb::GameObject* g = sb::GameObject::Create(name, under);
        g->transform().SetLocalPosition(at);
        auto* c = g->AddComponent<sb::CapsuleCollider>();
        c->radius = 0.12f;
        c->height = 0.5f;
        c->center = {0, -0.25f, 0};
        auto* rb = g->AddComponent<sb::Rigidbody>();
        rb->mass = 3;
        rb->collisionDetectionMode = detection;
        return rb;
    };
    Leg leg;
    leg.pelvis = bone("Pelvis", parent, local);
    leg.thigh = bone("Thigh", &leg.pelvis->transform(), {0, -0.5f, 0});
    leg.shin = bone("Shin", &leg.thigh->transform(), {0, -0.5f, 0});
    auto* hip = leg.thigh->gameObject()->AddComponent<sb::CharacterJoint>();
    hip->connectedBody = leg.pelvis;
    hip->axis = {0, 1, 0};
    hip->swingAxis = {1, 0, 0};
    auto* knee = leg.shin->gameObject()->AddComponent<sb::HingeJoint>();
    knee->connectedBody = leg.thigh;
    knee->useLimits = true;
    knee->minLimit = -90;
    knee->maxLimit = 0;
    return leg;
}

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
