// A small world with real physics for the player's tests: boxes for ground, ramps, walls, ledges and
// ceilings, the input hub, and a player built the way a scene builds it.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "player/Climbing.h"
#include "player/Collisions.h"
#include "player/Crouching.h"
#include "player/DefaultMovement.h"
#include "player/Gravity.h"
#include "player/InputManager.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"
#include "player/PlayerTypes.h"
#include "player/SlopeSliding.h"
#include "player/Sliding.h"

namespace sbtest {

inline constexpr int kGroundLayer = 8;
inline constexpr int kClimbableLayer = 9;
inline constexpr int kPlayerLayer = 10;

// Every component of the player, as built by PlayerWorld::MakePlayer.
struct Player {
    sb::GameObject* object = nullptr;
    sb::PlayerController* controller = nullptr;
    sb::PlayerState* state = nullptr;
    sb::CharacterController* capsule = nullptr;
    sb::Collisions* collisions = nullptr;
    sb::DefaultMovement* walk = nullptr;
    sb::Gravity* gravity = nullptr;
    sb::Jumping* jumping = nullptr;
    sb::Crouching* crouching = nullptr;
    sb::Sliding* sliding = nullptr;
    sb::SlopeSliding* slopeSliding = nullptr;
    sb::Climbing* climbing = nullptr;

    sb::Vector3 position() const { return object->transform().position(); }
    // What a mechanic wrote into its slot.
    template <class M>
    sb::Vector3 Slot(const M* m) const {
        return m->slot() < 0 ? sb::Vector3{} : controller->velocities[static_cast<size_t>(m->slot())];
    }
    // Switches every mechanic off; they then write zero (a jump stays until the next landing).
    void DisableMechanics() {
        walk->mechanicEnabled = gravity->mechanicEnabled = jumping->mechanicEnabled = false;
        crouching->mechanicEnabled = sliding->mechanicEnabled = slopeSliding->mechanicEnabled = false;
        climbing->mechanicEnabled = false;
    }
};

class PlayerWorld : public ::testing::Test {
protected:
    void SetUp() override {
        sb::RegisterPlayerTypes();
        engine = std::make_unique<sb::Engine>(sb::EngineSettings{SB_TEST_FIXTURES, 7});
        sb::InstallPlatformModules(*engine, {});
        if (!engine->FindModule<sb::PhysicsWorld>())
            engine->AddModule(std::make_unique<sb::PhysicsWorld>(&engine->assets()));
        sb::GameObject* hubObject = sb::GameObject::Create("InputManager");
        hubObject->tag = "InputManager";
        hub = hubObject->AddComponent<sb::InputManager>();
    }
    void TearDown() override { engine.reset(); }

public:
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine->Tick(dt);
    }
    // Runs frames until `done` holds (checked after each), at most `limit`; returns the frames run.
    template <class F>
    int FramesUntil(F&& done, int limit, float dt = 0.02f) {
        for (int i = 1; i <= limit; ++i) {
            engine->Tick(dt);
            if (done()) return i;
        }
        return -1;
    }

    // A static box; `up` is the direction its top face looks (a ramp when tilted).
    sb::GameObject* Box(sb::Vector3 center, sb::Vector3 size, sb::Vector3 up = sb::Vector3::up(), int layer = kGroundLayer) {
        sb::GameObject* g = sb::GameObject::Create("Box");
        g->layer = layer;
        g->transform().SetPosition(center);
        g->transform().SetRotation(sb::Quaternion::FromToRotation(sb::Vector3::up(), up.Normalized()));
        g->AddComponent<sb::BoxCollider>()->size = size;
        return g;
    }
    sb::GameObject* Ground() { return Box({0, -0.5f, 0}, {200, 1, 200}); }
    // A slope of `degrees` rising towards +z, its surface through the origin, 140 m along its fall line.
    sb::GameObject* Slope(float degrees) {
        const float a = degrees * sb::kDeg2Rad;
        const sb::Vector3 normal{0, std::cos(a), -std::sin(a)};
        return Box(normal * -0.5f, {20, 1, 140}, normal);
    }
    // The point `height` above the slope surface at distance `along` up its fall line from the origin.
    static sb::Vector3 OnSlope(float degrees, float along, float height) {
        const float a = degrees * sb::kDeg2Rad;
        return {0, along * std::sin(a) + height, along * std::cos(a)};
    }

    // The player standing at `position` (capsule centre), facing +z. `configure` sets authored values
    // before the object wakes.
    template <class F>
    Player MakePlayer(sb::Vector3 position, F&& configure) {
        Player p;
        p.object = sb::GameObject::Create("Player");
        p.object->SetActive(false);
        p.object->tag = "Player";
        p.object->layer = kPlayerLayer;
        p.object->transform().SetPosition(position);
        // The order a scene lists them in: the controller first, so it moves before the mechanics
        // write (one frame of lag, which the design allows).
        p.controller = p.object->AddComponent<sb::PlayerController>();
        p.state = p.object->AddComponent<sb::PlayerState>();
        p.capsule = p.object->AddComponent<sb::CharacterController>();
        p.collisions = p.object->AddComponent<sb::Collisions>();
        p.walk = p.object->AddComponent<sb::DefaultMovement>();
        p.gravity = p.object->AddComponent<sb::Gravity>();
        p.jumping = p.object->AddComponent<sb::Jumping>();
        p.crouching = p.object->AddComponent<sb::Crouching>();
        p.sliding = p.object->AddComponent<sb::Sliding>();
        p.slopeSliding = p.object->AddComponent<sb::SlopeSliding>();
        p.climbing = p.object->AddComponent<sb::Climbing>();

        p.capsule->height = 2;
        p.capsule->radius = 0.5f;
        p.capsule->skinWidth = 0.08f;
        p.capsule->slopeLimit = 45;
        p.capsule->stepOffset = 0.3f;
        p.collisions->groundLayer = sb::LayerMask(1u | 1u << kGroundLayer | 1u << kClimbableLayer);
        p.collisions->ignoredLayers = sb::LayerMask(1u << kPlayerLayer);
        p.walk->runSpeed = 6;
        p.walk->walkSpeed = 3;
        p.walk->strafeSpeed = 3;
        p.walk->crouchSpeed = 1.5f;
        p.walk->crouchStrafeSpeed = 1.5f;
        p.walk->strafeControl = 0.5f;
        p.gravity->gravityForce = -20;
        p.jumping->jumpVelocity = 10;
        p.jumping->airJumps = 0;
        p.crouching->crouchMode = sb::CrouchMode::Toggle;
        p.crouching->crouchHeight = 1;
        p.crouching->crouchingSpeed = 10;
        p.sliding->slidingVelocity = 10;
        p.sliding->slideDuration = 1;
        p.sliding->slidingSpeedThreshold = 4;
        p.sliding->timeBetweenSlides = 0.5f;
        p.climbing->climbingSpeed = 3;
        p.climbing->climbingLayerMask = sb::LayerMask(1u << kClimbableLayer);
        configure(p);
        p.object->SetActive(true);
        return p;
    }
    Player MakePlayer(sb::Vector3 position) {
        return MakePlayer(position, [](Player&) {});
    }
    // A player on flat ground, settled (the first frames claim slots and find the ground).
    template <class F>
    Player StandingPlayer(F&& configure) {
        Ground();
        Player p = MakePlayer({0, 1.1f, 0}, configure);
        Frames(5);
        return p;
    }
    Player StandingPlayer() {
        return StandingPlayer([](Player&) {});
    }

protected:
    std::unique_ptr<sb::Engine> engine;
    sb::InputManager* hub = nullptr;
};

// Vectors equal within `tol` per component.
inline ::testing::AssertionResult Near(sb::Vector3 a, sb::Vector3 b, float tol) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ") within " << tol;
}

}  // namespace sbtest
