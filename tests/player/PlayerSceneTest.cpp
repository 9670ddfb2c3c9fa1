// The player as a scene file authors it: every component and field by name, and the fall event's
// authored calls, which take the fall height unless they carry a fixed argument.
#include <vector>

#include "PlayerFixture.h"
#include "platform/Time.h"

using namespace sb;
using namespace sbtest;

namespace {

class FallRecorder : public Component {
public:
    std::vector<float> heights;
    void Record(float h) { heights.push_back(h); }
};

using PlayerSceneTest = PlayerWorld;

TEST_F(PlayerSceneTest, AnAuthoredPlayerLoadsFallsAndReportsTheHeightToItsBindings) {
    Registry::Get().Component<FallRecorder>("FallRecorder").Operation("Record", &FallRecorder::Record);
    ASSERT_TRUE(engine->LoadSceneNow("PlayerOnFoot").empty());
    Frames(1);
    EXPECT_EQ(Time::TargetFrameRate(), 30);

    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetComponent<Crouching>()->crouchMode, CrouchMode::Hold);
    EXPECT_EQ(PlayerController::I, player->GetComponent<PlayerController>());
    EXPECT_EQ(PlayerController::I->velocityVectorsCount, 6);
    EXPECT_EQ(PlayerController::I->CCInitialHeight, 2);

    auto* recorder = GameObject::Find("Recorder")->GetComponent<FallRecorder>();
    Frames(100);
    ASSERT_EQ(recorder->heights.size(), 2u);
    EXPECT_NEAR(recorder->heights[0], 4 - 1.08f, 0.1f) << "a call without an argument gets the height";
    EXPECT_EQ(recorder->heights[1], 42) << "a fixed argument stays fixed";
}

}  // namespace
