// Animation controllers: parameters and triggers, transitions, states by name, rebinding, clip events,
// poses relative to the rest pose, load-time checks, and the names the game's controllers promise.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Animation.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"

using namespace sb;
namespace fs = std::filesystem;

namespace {

// Records the clip events it receives with the animator's normalised time at the call.
class AnimationProbe : public Component {
public:
    // Both callbacks read the play head through this pointer, so it must be set before a clip
    // event can fire.
    Animator* animator = nullptr;
    std::vector<std::pair<std::string, float>> calls;
    void Footstep() { calls.push_back({"Footstep", animator->GetCurrentNormalizedTime()}); }
    // The argument becomes part of the recorded name, so Note called with 7 is stored as "Note7"
    // and one comparison checks both the operation and its parameter.
    void Note(int value) { calls.push_back({"Note" + std::to_string(value), animator->GetCurrentNormalizedTime()}); }
};

bool Near(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-4f; }
bool Near(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b) < 0.05f; }

// A small body (Root > Hips > Spine > Head, Hips > LeftUpperLeg) animated by the probe controller.
class AnimatorTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.125f;  // exact in binary, so clip times land on event times

    // The probe's operations are registered before the controller is loaded, because loading
    // checks that the operations named by clip events exist. The log sink also goes in first, so
    // warnings given during the load are kept too.
    void SetUp() override {
        RegisterPlatformTypes();
        Registry::Get()
            .Component<AnimationProbe>("AnimationProbe")
            .Operation("Footstep", &AnimationProbe::Footstep)
            .Operation("Note", &AnimationProbe::Note);
        engine = std::make_unique<Engine>(EngineSettings{SB_TEST_FIXTURES, 3});
        InstallPlatformModules(*engine, {});
        // Only warnings are collected; other levels are dropped, so Warned cannot match an
        // ordinary message.
        sink = Log::AddSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Warning) warnings.emplace_back(m);
        });
        Log::SetQuiet(true);

        root = GameObject::Create("Body");
        hips = GameObject::Create("Hips", &root->transform());
        hips->transform().SetLocalPosition({0, 1, 0});
        GameObject* spine = GameObject::Create("Spine", &hips->transform());
        head = GameObject::Create("Head", &spine->transform());
        head->transform().SetLocalPosition({0, 0.6f, 0});
        // The head rests at a tilt so that a pose applied on top of the rest rotation can be told
        // from one that replaces it.
        head->transform().SetLocalRotation(Quaternion::Euler(0, 0, 10));
        leg = GameObject::Create("LeftUpperLeg", &hips->transform());

        probe = root->AddComponent<AnimationProbe>();
        animator = root->AddComponent<Animator>();
        probe->animator = animator;
        std::vector<LoadIssue> issues;
        animator->runtimeAnimatorController = engine->assets().Load<AnimatorController>("animation/controllers/Probe.json", issues);
        ASSERT_TRUE(issues.empty()) << issues.front().ToString();
        ASSERT_TRUE(animator->runtimeAnimatorController);
    }
    // The engine goes first, while the sink can still receive what it logs on the way down. The
    // sink captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override {
        engine.reset();
        Log::RemoveSink(sink);
        Log::SetQuiet(false);
    }
    // Each frame is 0.125 s, so 4 frames cover the half-second hit clip and 8 make one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kStep);
    }
    // A warning matches if it contains the text anywhere, so tests need only name the offending
    // state or parameter. Warnings add up over a test and are not cleared between steps.
    bool Warned(std::string_view part) const {
        for (auto& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<Engine> engine;
    GameObject *root = nullptr, *hips = nullptr, *head = nullptr, *leg = nullptr;
    AnimationProbe* probe = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> warnings;
    int sink = 0;
};

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionThatTestsIt) {
    EXPECT_TRUE(animator->IsInState("Idle"));
    animator->SetTrigger("Hit");
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Hit"));
    EXPECT_FALSE(animator->GetBool("Hit")) << "taking the transition consumes the trigger";
    Frames(4);  // the 0.5 s hit clip ends and its exit time leads back
    EXPECT_TRUE(animator->IsInState("Idle"));
    // Twice the length of the hit clip passes here, enough for a trigger that had not been
    // consumed to show itself.
    Frames(8);
    EXPECT_TRUE(animator->IsInState("Idle")) << "a consumed trigger does not fire again";

    // Set while no transition tests it (Hit does not go to itself), it waits and fires exactly once.
    animator->SetTrigger("Hit");
    Frames(1);
    animator->SetTrigger("Hit");
    Frames(1);
    EXPECT_TRUE(animator->GetBool("Hit"));
    // Counting from the first trigger, frame 1 enters Hit, frame 5 ends the clip and returns to
    // Idle, and frame 6 takes the waiting trigger. Stopping one frame earlier would find Idle.
    Frames(4);
    EXPECT_TRUE(animator->IsInState("Hit")) << "back in Idle for a moment, then the waiting trigger fired";
    EXPECT_FALSE(animator->GetBool("Hit"));
    Frames(8);
    EXPECT_TRUE(animator->IsInState("Idle"));

    animator->SetTrigger("Hit");
    // Both calls come before any frame, so no transition has had a chance to test the trigger
    // while it was set.
    animator->ResetTrigger("Hit");
    Frames(2);
    EXPECT_TRUE(animator->IsInState("Idle")) << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, TransitionsFollowIntegerBoolAndExitTimeConditions) {
    animator->SetInteger("State", 1);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Walk"));
    animator->SetInteger("State", 0);
    Frames(1);
    // The frame that meets the condition starts the fade but does not finish it, as 0.125 s is
    // less than 0.2 s. The two frames that follow bring it to its end.
    EXPECT_TRUE(animator->IsInTransition()) << "Walk to Idle cross-fades for 0.2 s";
    EXPECT_TRUE(animator->IsInState("Walk")) << "the source stays current while fading";
    Frames(2);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_TRUE(animator->IsInState("Idle"));
    // This shows that the fade leaves nothing of the walking pose on a bone that the new state
    // does not move.
    EXPECT_TRUE(Near(leg->transform().localRotation(), Quaternion::identity())) << "Idle leaves the leg at rest";

    // Run plays at double speed; it may leave when Run is false, and only as its play head passes
    // half of the clip, once per loop.
    animator->SetBool("Run", true);
    Frames(1);
    ASSERT_TRUE(animator->IsInState("Run"));
    Frames(3);
    // The frame that entered Run left the play head at 0. Three more at double speed add 3 * 0.125
    // * 2 = 0.75, so each frame moves it by a quarter of the clip.
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0.75f);
    // The condition becomes true only after the play head has passed 0.5, so this loop's exit
    // point is already missed and the next one is at 1.5.
    animator->SetBool("Run", false);
    Frames(2);
    EXPECT_TRUE(animator->IsInState("Run")) << "0.75 to 1.25 passes no exit point";
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Idle")) << "left at 1.5";
}

TEST_F(AnimatorTest, PlayJumpsToAStateByNameAtANormalisedTime) {
    animator->SetInteger("State", 1);  // so that Walk stays
    animator->Play("Walk", -1, 0.5f);
    // Play takes effect at once: the state and its time can be read back without running a frame.
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0.5f);
    Frames(1);
    animator->Play("Walk");
    // The time was 0.5 and one frame of 0.125 s was added to it. Leaving out the time argument is
    // thus not the same as passing 0, which the next call shows.
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0.625f) << "the default keeps the time of the current state";
    animator->Play("Walk", 0, 0);
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0.0f) << "an explicit time restarts it";
    animator->Play("Nope", -1, 0);
    // An unknown state name leaves the current state playing and is reported only as a warning.
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_TRUE(Warned("Nope"));
    animator->SetBool("NoSuchParameter", true);
    EXPECT_TRUE(Warned("NoSuchParameter"));
    // State is an Int parameter, so a Float setter must not convert the value and store it. The 1
    // set at the start of the test has to survive.
    animator->SetFloat("State", 2);
    EXPECT_EQ(animator->GetInteger("State"), 1) << "a type mismatch changes nothing";
}

TEST_F(AnimatorTest, ClipsPoseBonesRelativeToTheirRestPose) {
    Quaternion headRest = head->transform().localRotation();
    animator->Play("Hit", -1, 0);
    // One step of 0.25 s puts the play head halfway through the 0.5 s hit clip, and the expected
    // poses below are those of that moment.
    engine->Tick(0.25f);
    // The clip's turn is multiplied on the right of the rest rotation, so it acts in the head's
    // own tilted axes. Swapping the factors would give a different pose.
    EXPECT_TRUE(Near(head->transform().localRotation(), headRest * Quaternion::Euler(0, 45, 0)));
    // The hips end 0.25 below the height of 1 at which SetUp placed them.
    EXPECT_TRUE(Near(hips->transform().localPosition(), Vector3{0, 0.75f, 0}));
    EXPECT_TRUE(Near(head->transform().localPosition(), Vector3{0, 0.6f, 0})) << "a bone no track touches keeps its pose";
}

TEST_F(AnimatorTest, RebindRestoresDefaultsRestPoseAndTheDefaultState) {
    animator->SetBool("Run", true);
    animator->SetFloat("Speed", 3);
    animator->SetInteger("State", 5);
    Frames(4);
    ASSERT_TRUE(animator->IsInState("Run"));
    // The leg must really have been moved by Run. Otherwise the check after Rebind that it is back
    // at rest would pass without proving anything.
    ASSERT_FALSE(Near(leg->transform().localRotation(), Quaternion::identity()));

    animator->Rebind();
    EXPECT_FALSE(animator->GetBool("Run"));
    // The value returned to is the controller's default for the parameter, which need not be zero.
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(animator->GetInteger("State"), 0);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), 0);
    // No frame has run since Rebind, so the call itself puts the bones back instead of leaving it
    // to the next update.
    EXPECT_TRUE(Near(leg->transform().localRotation(), Quaternion::identity()));
    EXPECT_TRUE(Near(hips->transform().localPosition(), Vector3{0, 1, 0}));

    // A body thrown about by something else (a ragdoll) is posed from its rest pose again.
    leg->transform().SetLocalRotation(Quaternion::Euler(80, 0, 0));
    hips->transform().SetLocalPosition({3, 0, 3});
    // The second Rebind must use the rest pose remembered from before. Taking the bones as they
    // stand would make the thrown pose the new rest pose and keep the hips at x = 3.
    animator->Rebind();
    Frames(1);
    EXPECT_TRUE(Near(leg->transform().localRotation(), Quaternion::identity()));
    EXPECT_NEAR(hips->transform().localPosition().x, 0, 1e-5f);
}

TEST_F(AnimatorTest, ClipEventsCallOperationsWhenThePlayHeadPassesThem) {
    animator->SetInteger("State", 1);
    // The explicit 0 fixes the start of the play head, so the frame counts below map directly to
    // clip times. With State at 1, Walk is not left in the meantime.
    animator->Play("Walk", -1, 0);
    Frames(1);
    EXPECT_TRUE(probe->calls.empty());
    Frames(1);  // 0.25
    ASSERT_EQ(probe->calls.size(), 1u);
    EXPECT_EQ(probe->calls[0], (std::pair<std::string, float>{"Note7", 0.25f})) << "the int parameter is passed";
    Frames(2);  // 0.5
    ASSERT_EQ(probe->calls.size(), 2u);
    EXPECT_EQ(probe->calls[1], (std::pair<std::string, float>{"Footstep", 0.5f}));
    // The play head goes from 0.5 to 1.5. The event at 0.5 is not called again, because a step
    // includes the time it ends on but not the time it starts from.
    Frames(8);  // to 1.25 and 1.5: the loop fires them again
    ASSERT_EQ(probe->calls.size(), 4u);
    EXPECT_EQ(probe->calls[2].first, "Note7");
    EXPECT_EQ(probe->calls[3].first, "Footstep");

    // A step longer than a loop still calls each passed event once per loop passed.
    probe->calls.clear();
    // The passed events are Note at 2.25, Footstep at 2.5 and Note at 3.25. The Footstep at 1.5
    // belongs to the frame before, and the one at 3.5 is not reached.
    animator->speed = 14;  // 1.75 s of clip in one frame: 1.5 .. 3.25
    Frames(1);
    ASSERT_EQ(probe->calls.size(), 3u);
    EXPECT_EQ(probe->calls[0].first, "Note7");
    EXPECT_EQ(probe->calls[1].first, "Footstep");
    EXPECT_EQ(probe->calls[2].first, "Note7");
}

TEST_F(AnimatorTest, ADisabledAnimatorDoesNothing) {
    animator->SetInteger("State", 1);
    animator->Play("Walk", -1, 0);
    Frames(1);
    Quaternion legBefore = leg->transform().localRotation();
    float timeBefore = animator->GetCurrentNormalizedTime();
    animator->SetEnabled(false);
    animator->SetTrigger("Hit");
    // Eight running frames would have moved the play head from 0.125 to 1.125, past both of Walk's
    // events, so an empty call list shows that the animator really stood still.
    Frames(8);
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), timeBefore);
    EXPECT_TRUE(probe->calls.empty()) << "no events while disabled";
    EXPECT_TRUE(Near(leg->transform().localRotation(), legBefore)) << "the pose is left alone";

    animator->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Hit")) << "parameters set while disabled count once it runs again";

    // An inactive object's animator does not run either.
    root->SetActive(false);
    // The time is read after the object is switched off, so the comparison covers only the frames
    // in which it is inactive.
    float t = animator->GetCurrentNormalizedTime();
    Frames(2);
    EXPECT_FLOAT_EQ(animator->GetCurrentNormalizedTime(), t);
}

TEST_F(AnimatorTest, TheControllerListsItsClipsWithLengths) {
    ASSERT_EQ(animator->clips().size(), 3u) << "Walk is shared by two states and listed once";
    const AnimationClip* hit = animator->FindClip("Hit");
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit->length, 0.5f);
    // Looking for a clip the controller does not have gives null, so callers have to check the
    // result before they read a length.
    EXPECT_EQ(animator->FindClip("Jump"), nullptr);
    ASSERT_EQ(animator->parameterCount(), 4);
    // Parameters can also be reached by index, and State is the last of the four that the probe
    // controller declares.
    EXPECT_EQ(animator->GetParameter(3).name, "State");
    EXPECT_EQ(animator->GetParameter(3).type, AnimatorControllerParameterType::Int);
}

// ---- Load-time checks ----

struct BadAsset {
    const char* what;
    // A null here means that the test builds a controller from the entry at the same position in
    // its transitions list. Otherwise this is the whole file.
    const char* json;
    const char* message;  // part of the expected problem
};

TEST(AnimationAssets, ProblemsFailTheLoadAndSayWhere) {
    // Footstep is the only operation this test registers for the probe, and the case of the
    // missing operation relies on "Jump" not being there.
    Registry::Get().Component<AnimationProbe>("AnimationProbe").Operation("Footstep", &AnimationProbe::Footstep);
    RegisterPlatformTypes();
    // The process id in the name keeps test processes running at the same time from writing into
    // each other's files.
    fs::path dir = fs::temp_directory_path() / ("sb-anim-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // This clip is valid and state A refers to it, so that a controller case fails for its own
    // fault and not for a missing clip.
    std::ofstream(dir / "Clip.json") << R"({"kind": "asset", "type": "AnimationClip", "name": "C", "length": 1})";
    const char* kState = R"("states": [{"name": "A", "clip": "Clip.json"}, {"name": "B"}])";
    // Everything up to the given text is a sound controller with one Float parameter and the
    // states A and B. The text added at the end is therefore the only source of the expected
    // problem.
    auto controller = [&](std::string rest) {
        return std::string(R"({"kind": "asset", "type": "AnimatorController", "parameters": [{"name": "F", "type": "Float"}], )") +
               kState + ", " + rest + "}";
    };
    // The first five cases have no JSON of their own and must stay first, in the same order as the
    // five entries of transitions, because the loop pairs them by position.
    const BadAsset cases[] = {
        {"transition to a missing state", nullptr, "no state \"Jump\""},
        {"a bool test on a float", nullptr, "does not apply to the Float"},
        {"a transition that can never fire", nullptr, "never fires"},
        {"a condition on a missing parameter", nullptr, "no parameter \"G\""},
        {"a missing default state", nullptr, "no state \"Z\""},
        {"an event on an operation the component lacks",
         R"({"kind": "asset", "type": "AnimationClip", "name": "E", "length": 1,
             "events": [{"time": 0.5, "functionName": "Jump", "component": "AnimationProbe"}]})",
         "has no operation \"Jump\""},
        {"an event past the end", R"({"kind": "asset", "type": "AnimationClip", "name": "E", "length": 1,
             "events": [{"time": 1.5, "functionName": "Footstep"}]})",
         "time outside the clip"},
        {"keys out of order", R"({"kind": "asset", "type": "AnimationClip", "name": "E", "length": 1,
             "tracks": [{"bone": "Head", "keys": [{"time": 0.5, "value": [0,0,0]}, {"time": 0.2, "value": [0,0,0]}]}]})",
         "time order"},
        {"a zero length", R"({"kind": "asset", "type": "AnimationClip", "name": "E", "length": 0})", "positive"},
    };
    // Each entry has one fault only. The first has an exit time, for instance, so that it is
    // reported for its missing state and not as a transition that never fires.
    const std::string transitions[] = {
        R"("transitions": [{"from": "A", "to": "Jump", "hasExitTime": true}])",
        R"("transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "F", "mode": "If"}]}])",
        R"("transitions": [{"from": "Any", "to": "B"}])",
        R"("transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "G", "mode": "If"}]}])",
        R"("defaultState": "Z")",
    };
    int i = 0;
    for (const BadAsset& c : cases) {
        std::string file = "Bad" + std::to_string(i) + ".json";
        // The counter also runs over the cases with their own JSON, beyond the end of transitions.
        // That does no harm, because the conditional operator evaluates the list access only when
        // the JSON is null.
        std::ofstream(dir / file) << (c.json ? std::string(c.json) : controller(transitions[i]));
        ++i;
        // A new database for each case keeps assets and problems from an earlier case out of this
        // one.
        AssetDatabase db(dir.string());
        std::vector<LoadIssue> issues;
        EXPECT_EQ(db.LoadData(file, issues), nullptr) << c.what;
        bool found = false;
        // The file and the text have to match in the same issue. A right message against the wrong
        // file does not count, while additional issues are accepted.
        for (auto& issue : issues) found |= issue.file == file && issue.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << (issues.empty() ? "no problem reported" : issues.front().ToString());
    }
    fs::remove_all(dir);
}

// ---- The game's controllers: the names other parts rely on ----

struct ControllerContract {
    const char* file;
    std::vector<std::pair<const char*, AnimatorControllerParameterType>> parameters;
    std::vector<const char*> clips;
};

TEST(GameControllers, OfferTheParametersAndClipsTheGameUses) {
    RegisterPlatformTypes();
    using T = AnimatorControllerParameterType;
    const ControllerContract contracts[] = {
        {"animation/CameraHeadbob.json", {{"State", T::Int}}, {"HeadbobStill", "HeadbobWalk", "HeadbobRun", "JumpHeadbob", "LandHeadbob"}},
        {"animation/ItemHeadbob.json", {{"State", T::Int}}, {"ItemRest", "Jump", "Land"}},
        {"animation/PlayerBody.json",
         {{"StandUp", T::Bool}, {"SelfieMode", T::Bool}, {"Dance", T::Bool}, {"Walk", T::Bool}},
         {"StandUp", "Idle", "Walk", "Dance", "Selfie"}},
        {"animation/Pedestrian.json",
         {{"Hit", T::Trigger}, {"FakeHit", T::Trigger}, {"FakeHitRun", T::Bool}, {"DanceTrigger", T::Trigger}, {"OnFrontCharacter", T::Bool}},
         {"Idle", "Hit", "FakeHit", "RunAway", "Dance"}},
        {"animation/PedestrianWalking.json", {{"Hit", T::Trigger}, {"FakeHitRun", T::Bool}}, {"Walk", "Hit", "RunAway", "Dance"}},
        {"animation/Police.json", {{"GetHit", T::Trigger}, {"Hit", T::Trigger}, {"DanceTrigger", T::Trigger}}, {"Run", "Hit", "Punch", "Dance"}},
        {"animation/Fighter.json", {{"Idle", T::Trigger}, {"Attack", T::Trigger}, {"Hit", T::Trigger}, {"Die", T::Trigger}},
         {"FightIdle", "Punch", "Hit", "Die"}},
        {"animation/BigDean.json", {{"Talking", T::Trigger}, {"Idle", T::Trigger}}, {"Idle", "Talking"}},
    };
    AssetDatabase db(std::string(SB_SOURCE_DIR) + "/assets");
    for (const auto& c : contracts) {
        std::vector<LoadIssue> issues;
        auto* controller = db.Load<AnimatorController>(c.file, issues);
        // A controller that does not load ends the test here, so the contracts after it are not
        // checked in that run.
        ASSERT_TRUE(controller) << c.file << ": " << (issues.empty() ? "not a controller" : issues.front().ToString());
        for (auto& [name, type] : c.parameters) {
            int p = controller->FindParameter(name);
            // The index is used in the next line, so a missing parameter has to stop the test; a
            // negative value cast to size_t would read far outside the list.
            ASSERT_GE(p, 0) << c.file << " lacks " << name;
            EXPECT_EQ(controller->parameters[static_cast<size_t>(p)].type, type) << c.file << " " << name;
        }
        for (const char* clip : c.clips) {
            auto& all = controller->animationClips();
            // The search goes by the clip's own name, which may differ from the name of the state
            // that plays it.
            auto it = std::find_if(all.begin(), all.end(), [&](const AnimationClip* a) { return a->name == clip; });
            EXPECT_TRUE(it != all.end()) << c.file << " lacks the clip " << clip;
        }
    }
}

// The head-bob's "State" picks its state: 0 still, 1 walking, 2 running, 3 jump bob, 4 landing bob.
TEST(GameControllers, TheHeadbobStateParameterSelectsItsClip) {
    RegisterPlatformTypes();
    Engine engine({std::string(SB_SOURCE_DIR) + "/assets", 1});
    InstallPlatformModules(engine, {});
    GameObject* rig = GameObject::Create("Headbob");
    auto* a = rig->AddComponent<Animator>();
    std::vector<LoadIssue> issues;
    a->runtimeAnimatorController = engine.assets().Load<AnimatorController>("animation/CameraHeadbob.json", issues);
    ASSERT_TRUE(a->runtimeAnimatorController);
    const char* expected[] = {"HeadbobStill", "HeadbobWalk", "HeadbobRun", "JumpHeadbob", "LandHeadbob", "HeadbobStill"};
    // The list ends on 0 again to show that the landing bob can be left for the still state, not
    // only entered.
    const int order[] = {0, 1, 2, 3, 4, 0};
    for (size_t i = 0; i < std::size(order); ++i) {
        a->SetInteger("State", order[i]);
        // Twenty ticks are 0.4 s. The source state stays current during a cross-fade, so reading
        // the state too early could still give the previous one.
        for (int f = 0; f < 20; ++f) engine.Tick(0.02f);
        const AnimatorController& c = *a->runtimeAnimatorController;
        // The animator reports the state's name, so the state is looked up in the controller to
        // reach its clip, whose name is what the test compares.
        const AnimationClip* clip = c.states[static_cast<size_t>(c.FindState(a->GetCurrentStateName()))].clip.Get();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, expected[i]) << "State " << order[i];
    }
    EXPECT_GT(a->FindClip("JumpHeadbob")->length, 0);
    EXPECT_GT(a->FindClip("LandHeadbob")->length, 0);
}

}  // namespace
