// The shipped weapons against their held models: a weapon whose "Fire" clip works a mechanism (the
// shotgun's pump, the sniper rifle's bolt) or swings (the bat, the slap) does not fire again before
// the clip has played out. The rifle is left out: an automatic's kick may start over at each shot.
#include <gtest/gtest.h>

#include "items/ItemObject.h"
#include "app/Run.h"
#include "platform/Animation.h"
#include "platform/Assets.h"
#include "platform/Engine.h"

using namespace sb;

TEST(WeaponAssets, EachWeaponWaitsOutItsModelsFireClipBetweenShots) {
    RegisterAllTypes();  // the slap's clip names the slap
    Engine engine({SB_SOURCE_DIR "/assets", 1});
    struct Row {
        const char* weapon;
        const char* controller;
    };
    const Row rows[] = {
        {"items/Shotgun.json", "animation/fps/Shotgun.json"},
        {"items/Sniper.json", "animation/fps/SniperRifle.json"},
        {"items/BaseballBat.json", "animation/fps/BaseballBat.json"},
        {"items/BareHands.json", "animation/fps/Arms.json"},
    };
    for (const Row& r : rows) {
        std::vector<LoadIssue> issues;
        const auto* weapon = engine.assets().Load<WeaponObject>(r.weapon, issues);
        const auto* controller = engine.assets().Load<AnimatorController>(r.controller, issues);
        ASSERT_TRUE(weapon && controller && issues.empty()) << r.weapon;
        const int fire = controller->FindState("Fire");
        ASSERT_GE(fire, 0) << r.controller;
        const AnimationClip* clip = controller->states[static_cast<size_t>(fire)].clip.Get();
        ASSERT_TRUE(clip) << r.controller;
        EXPECT_GE(weapon->timeBetweenShots, clip->length) << r.weapon;
    }
}
