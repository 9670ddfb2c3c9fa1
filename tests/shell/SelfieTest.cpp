// The selfie camera: the view turned to face the player and back, the picture saved under the data
// folder (or refused without a window), and the game scene's selfie, stunt jump and radio as a player
// tries them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "platform/Scenario.h"
#include "platform/ScreenCapture.h"
#include "platform/Time.h"
#include "player/CameraLook.h"
#include "player/PlayerController.h"
#include "shell/NotificationManager.h"
#include "shell/RadioManager.h"
#include "shell/SelfieCam.h"
#include "shell/TimeManager.h"
#include "shell/WarningPanel.h"
#include "support/Opening.h"
#include "tests/shell/ShellFixture.h"

using namespace sb;
using namespace sbtest;
namespace fs = std::filesystem;

namespace {

// The HUD's side of selfie mode, until the HUD exists.
class FakeHud : public Component, public IPlayerHud {
public:
    // Filled by the fixture only after this component has been added; the getters look them up at
    // each call, so they hand out the buttons assigned later.
    Ref<Button> in, out;
    int selfieOn = 0, selfieOff = 0;
    Button* GetCarButton() override { return in.Get(); }
    Button* GetCarOutButton() override { return out.Get(); }
    void SelfieModeOn() override { ++selfieOn; }
    void SelfieModeOff() override { ++selfieOff; }
    // Registers itself in the shared hook, the way by which code that knows only IPlayerHud
    // reaches this object and its counters.
    void Awake() override { PlayerHooks::hud.Set(this); }
};

// A player with its view and body, the camera rig with its look, the HUD's hook and notices, and the
// selfie camera, built as the game scene builds them.
class SelfieTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        // Tests within one process share the name, so the folder is emptied before each use.
        data = fs::temp_directory_path() / ("sb-selfie-" + std::to_string(::getpid()));
        fs::remove_all(data);
        // The store is opened in the scratch folder before the selfie camera exists; the tests
        // then expect the pictures in a selfies folder beneath it.
        Prefs::Open(data.string());

        player = GameObject::Create("Player");
        player->tag = "Player";
        player->transform().SetPosition({2, 0.95f, 3});
        fpsChar = GameObject::Create("Arms", &player->transform());
        mainChar = GameObject::Create("Body", &player->transform());
        view = GameObject::Create("SelfieView", &player->transform());
        // With the player's centre at (2, 0.95, 3) this puts the viewpoint at (2, 1.85, 4.1), in
        // front of the face. The half turn makes it look back, and the 12 degrees tilt it down.
        view->transform().SetLocalPosition({0, 0.9f, 1.1f});
        view->transform().SetLocalRotation(Quaternion::Euler(12, 180, 0));
        // Made inactive, so that the fields are filled before the component wakes; SetActive(true)
        // comes after the last assignment. The notice, the banner and the selfie camera are built
        // in the same order for the same reason.
        GameObject* pcObject = Inactive("PlayerController", player);
        controller = pcObject->AddComponent<PlayerController>();
        controller->fpsChar = fpsChar;
        controller->mainChar = mainChar;
        pcObject->SetActive(true);

        GameObject* rig = GameObject::Create("CameraRig");
        // Eye height: 0.8 above the player's centre at 0.95. The camera hangs below the rig and
        // the headbob with no offset of its own, so a local position of zero means that it is back
        // in its normal place.
        rig->transform().SetPosition({2, 1.75f, 3});
        GameObject* headbob = GameObject::Create("Headbob", &rig->transform());
        GameObject* camObject = GameObject::Create("Main Camera", &headbob->transform());
        camObject->tag = "MainCamera";
        camera = camObject->AddComponent<Camera>();
        look = camObject->AddComponent<CameraLook>();

        GameObject* hudObject = Canvas();
        GameObject* notice = Inactive("Notification", hudObject);
        GameObject* label = GameObject::Create("Label", &notice->transform());
        label->AddComponent<RectTransform>();
        noticeText = label->AddComponent<Text>();
        notice->AddComponent<NotificationManager>()->textDisplay = noticeText;
        notice->SetActive(true);
        GameObject* banner = Inactive("WarningBanner", hudObject);
        bannerText = GameObject::Create("Label", &banner->transform())->AddComponent<Text>();
        banner->AddComponent<WarningPanel>()->warningText = bannerText;
        banner->SetActive(true);
        hud = hudObject->AddComponent<FakeHud>();
        // The loop runs over the addresses of the two references, so that the assignment reaches
        // the HUD's own members and not copies.
        for (auto* button : {&hud->in, &hud->out}) *button = GameObject::Create("CarButton", &hudObject->transform())->AddComponent<Button>();
        panel = GameObject::Create("SelfiePanel", &hudObject->transform());
        panel->SetActive(false);

        // Comes last, because it points at the camera, the viewpoint and the panel, and the HUD
        // hook and player controller it works with should be there when it wakes.
        GameObject* selfieObject = Inactive("SelfieCam");
        selfie = selfieObject->AddComponent<SelfieCam>();
        selfie->mainCam = camera;
        selfie->targetTransform = view;
        selfie->selfiePanel = panel;
        selfieObject->SetActive(true);
        Frames(2);
    }
    void TearDown() override {
        // Availability is shared by the whole process. Left on, it would make a later test that
        // expects a run without a window find one.
        ScreenCapture::SetAvailable(false);
        ShellTest::TearDown();
        Prefs::Close();
        // Removed only after the objects are gone and the store is closed, since the store lives
        // in this folder.
        fs::remove_all(data);
    }
    Transform& cam() const { return camera->transform(); }

    fs::path data;
    GameObject *player = nullptr, *fpsChar = nullptr, *mainChar = nullptr, *view = nullptr, *panel = nullptr;
    PlayerController* controller = nullptr;
    Camera* camera = nullptr;
    CameraLook* look = nullptr;
    FakeHud* hud = nullptr;
    Text *noticeText = nullptr, *bannerText = nullptr;
    SelfieCam* selfie = nullptr;
};

}  // namespace

TEST_F(SelfieTest, SelfieModeFacesThePlayerFromTheViewpointAndLeavingItPutsTheViewBack) {
    // Kept in local terms, like the check after leaving: what has to be restored is the camera's
    // turn relative to its rig.
    const Quaternion before = cam().localRotation();
    // The same button both enters and leaves selfie mode; the second call further down is the way
    // back.
    selfie->OnClickSelfieButton();
    Frames(10);  // the look does not turn the camera back to the front meanwhile
    EXPECT_TRUE(selfie->isSelfieMode);
    EXPECT_LT((cam().position() - view->transform().position()).Magnitude(), 1e-4f);
    EXPECT_LT(Quaternion::Angle(cam().rotation(), view->transform().rotation()), 0.1f);
    // The head is taken as 0.75 above the centre, at (2, 1.7, 3). From the viewpoint it lies 0.15
    // lower and 1.1 away, about 8 degrees down; the view looks 12 degrees down, so some 4 degrees
    // remain, well within the 15 allowed.
    const Vector3 toHead = player->transform().position() + Vector3{0, 0.75f, 0} - cam().position();
    EXPECT_LT(Vector3::Angle(cam().forward(), toHead), 15) << "looking back at the head";
    EXPECT_TRUE(controller->selfieMode);
    // First person shows the arms and hides the body, and selfie mode the other way round, since
    // the camera now looks at the player from outside.
    EXPECT_FALSE(fpsChar->activeSelf());
    EXPECT_TRUE(mainChar->activeSelf());
    EXPECT_EQ(hud->selfieOn, 1);
    EXPECT_FALSE(hud->in->gameObject()->activeSelf());
    EXPECT_FALSE(hud->out->gameObject()->activeSelf());
    EXPECT_TRUE(panel->activeSelf());

    selfie->OnClickSelfieButton();
    EXPECT_FALSE(selfie->isSelfieMode);
    EXPECT_EQ(cam().localPosition(), Vector3::zero());
    EXPECT_LT(Quaternion::Angle(cam().localRotation(), before), 0.01f);
    EXPECT_TRUE(look->canRotateCamera);
    EXPECT_FALSE(controller->selfieMode);
    EXPECT_TRUE(fpsChar->activeSelf());
    EXPECT_FALSE(mainChar->activeSelf());
    EXPECT_EQ(hud->selfieOff, 1);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(SelfieTest, TheShutterSavesUnderSelfiesInTheDataFolderAndSaysWhere) {
    ScreenCapture::SetAvailable(true);  // as a window does
    // The first shutter press comes before selfie mode is on, with capture already available, so
    // the mode alone is what keeps a request from being made.
    selfie->TakeSelfie();
    EXPECT_FALSE(ScreenCapture::HasPending()) << "only in selfie mode";

    selfie->SelfieModeOn();
    selfie->TakeSelfie();
    ASSERT_TRUE(ScreenCapture::HasPending());
    std::string written;
    // The request only waits until someone takes it. The test does so in place of a window: the
    // lambda notes the chosen path, writes a few bytes there and reports success.
    ScreenCapture::TakePending([&](const std::string& path, std::string&) {
        written = path;
        std::ofstream(path) << "png";
        return true;
    });
    // The outcome goes back to the requester separately from the writing, so the notice is read
    // only after this call.
    ScreenCapture::DeliverResults();
    const fs::path file(written);
    EXPECT_EQ(file.parent_path(), data / "selfies");
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // name begins with the prefix; a prefix found further along would not count.
    EXPECT_EQ(file.filename().string().rfind("selfie-", 0), 0u);
    EXPECT_EQ(file.extension(), ".png");
    EXPECT_EQ(noticeText->text, "Selfie saved to " + written);
    EXPECT_EQ(bannerText->text, "");
}

TEST_F(SelfieTest, WithoutAWindowTheShutterSaysSoAndWritesNothing) {
    // Capture is not switched on in this test; it relies on the state that TearDown leaves behind.
    selfie->SelfieModeOn();
    selfie->TakeSelfie();
    EXPECT_EQ(bannerText->text, "No selfie saved: this run has no window to take a picture of");
    EXPECT_EQ(bannerText->color, (Color{1, 0, 0, 1}));
    // A refusal goes to the red banner alone. The notice stays empty, so the player is not told of
    // a saved file as well.
    EXPECT_EQ(noticeText->text, "");
    // The refusal comes before any folder is made, so even an empty selfies folder would be a
    // failure.
    EXPECT_FALSE(fs::exists(data / "selfies"));
}

TEST_F(SelfieTest, ASecondSelfieInTheSameSecondGetsANameOfItsOwn) {
    // Needed first because an ofstream creates a file but not the folder it belongs in.
    fs::create_directories(data / "selfies");
    const std::string first = SelfieCam::NewSelfiePath((data / "selfies").string());
    // NewSelfiePath only proposes a path. The file has to exist before the second call, or the
    // first name would still count as free and could be given out again.
    std::ofstream(first) << "png";
    const std::string second = SelfieCam::NewSelfiePath((data / "selfies").string());
    EXPECT_NE(second, first);
    // The second name must be free as well as different, so that saving there overwrites no
    // earlier picture. Should the clock move on to the next second between the calls, both checks
    // still hold.
    EXPECT_FALSE(fs::exists(second));
}

namespace {

// The game scene, headless, with a script playing from the moment the opening hands the player
// control (the player can do nothing before).
class GameSceneRun {
public:
    // The order matters: types and modules have to be in place before the scene loads, and the
    // script goes in only after the opening has been played, so that its frame numbers count from
    // the moment of control. Failures are reported with EXPECT because gtest's ASSERT macros
    // cannot be used in a constructor; a test may therefore go on with a null scenario.
    explicit GameSceneRun(const nlohmann::json& script) {
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
        sbtest::PlayOpening(*engine, kDt);
        std::string error;
        scenario = sbtest::InstallScenarioFromNow(*engine, script, "test script", trace, error);
        EXPECT_TRUE(scenario) << error;
    }
    ~GameSceneRun() {
        // The player is finished while the engine that holds it still exists; the pointer is not
        // an owner and dangles after the reset.
        if (scenario) scenario->Finish();
        engine.reset();
    }
    // Before the script's first frame: the player standing at `feet`, facing north, its camera rig
    // with it.
    void StartAt(Vector3 feet) {
        // The player's position is its centre, 0.95 above the feet. Feet at 3.8 give a centre of
        // 4.75, and the eye and rig 0.8 higher, at 5.55.
        Vector3 centre = feet + Vector3{0, 0.95f, 0};
        GameObject::Find("Player")->transform().SetPositionAndRotation(centre, Quaternion::identity());
        for (const char* name : {"Eye", "CameraRig"})
            GameObject::Find(name)->transform().SetPositionAndRotation(centre + Vector3{0, 0.8f, 0}, Quaternion::identity());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }

    // Declared before the engine and so destroyed after it: the scenario keeps writing to this
    // stream until it is finished.
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
};

// Each pair becomes a press and a release `held` frames later: {5, "P"} gives down at 5 and up at
// 6, and W at 10 held for 150 goes up at 160. The events stay in frame order only while `held` is
// no longer than the gap between presses.
nlohmann::json Keys(std::vector<std::pair<int, const char*>> downs, int held = 1) {
    nlohmann::json events = nlohmann::json::array();
    for (auto [frame, key] : downs) {
        events.push_back({{"frame", frame}, {"keyDown", key}});
        events.push_back({{"frame", frame + held}, {"keyUp", key}});
    }
    return {{"events", events}};
}

}  // namespace

TEST(GameSceneFeedback, PTurnsTheViewRoundEnterMeetsNoWindowAndPAgainTurnsItBack) {
    GameSceneRun run(Keys({{5, "P"}, {20, "Return"}, {40, "P"}}));
    Transform& cam = GameObject::Find("CameraRig/Headbob/Main Camera")->transform();
    // The checks come just after the presses: 6 frames have run for the P at 5, then 21 for the
    // Return at 20, and 41 for the P at 40. Moving a press means changing these counts too.
    run.Frames(6);
    EXPECT_LT((cam.position() - GameObject::Find("Player/SelfieView")->transform().position()).Magnitude(), 1e-3f);
    GameObject* viewfinder = GameObject::Find("HUD/SelfiePanel");  // found while shown
    ASSERT_NE(viewfinder, nullptr);
    run.Frames(15);
    EXPECT_EQ(WarningPanel::I->warningText->text, "No selfie saved: this run has no window to take a picture of");
    run.Frames(20);
    EXPECT_EQ(cam.localPosition(), Vector3::zero());
    EXPECT_FALSE(viewfinder->activeSelf());
}

TEST(GameSceneFeedback, LeavingTheRampTopFliesThroughTheStuntJumpInSlowMotion) {
    nlohmann::json script = Keys({{10, "W"}}, 150);
    GameSceneRun run(script);
    run.StartAt({-12, 3.8f, -6.5f});  // on the 30-degree ramp's top, 2 m from its north edge
    bool slowed = false;
    // Steps one frame at a time to stop on the frame where slow motion begins. The limit of 200
    // lets a jump that misses the trigger end in a failure instead of an endless loop.
    for (int i = 0; i < 200 && !slowed; ++i) {
        run.Frames(1);
        slowed = TimeManager::I->isSlowMo;
    }
    ASSERT_TRUE(slowed);
    EXPECT_FLOAT_EQ(Time::TimeScale(), TimeManager::I->slowdownFactor);
    // 92 frames are a little over 1.5 s of unslowed time, by which the effect must have ended by
    // itself and put the time scale back to 1.
    run.Frames(92);
    EXPECT_FALSE(TimeManager::I->isSlowMo);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
}

TEST(GameSceneFeedback, ATapOnTheBoomboxPlaysTheRadioAndTheHudSwitchStopsIt) {
    // The script is empty because the touch point is known only once the scene is loaded and the
    // camera can project the boombox; the input is queued by hand below.
    GameSceneRun run(nlohmann::json{{"events", nlohmann::json::array()}});
    run.Frames(2);
    Camera* cam = Camera::main();
    Vector3 p = cam->WorldToScreenPoint(GameObject::Find("Boombox")->transform().position());
    // A point behind the camera also gets screen coordinates, but with a negative depth, and a tap
    // there would not be on the boombox.
    ASSERT_GT(p.z, 0);
    GameObject* over = UISystem::Find()->FindTopmost({p.x, p.y});
    // A widget on top would take the tap instead. The path in the message is worked out only when
    // the check fails, so the null pointer of the good case is not followed.
    ASSERT_EQ(over, nullptr) << "no HUD widget over the boombox: " << ObjectPath(*over);
    InputSystem& input = *run.engine->FindModule<InputSystem>();
    input.QueueTouch(TouchPhase::Began, 1, {p.x, p.y});
    run.Frames(1);
    // The same finger id ends the touch at the same point one frame later, which makes it a tap
    // and not a drag.
    input.QueueTouch(TouchPhase::Ended, 1, {p.x, p.y});
    run.Frames(2);
    RadioManager* radio = RadioManager::I;
    EXPECT_TRUE(radio->radioIsOn);
    EXPECT_TRUE(radio->audioSource->isPlaying());
    EXPECT_TRUE(GameObject::Find("HUD/Radio/OnFace")->activeSelf());
    // M is the key of the HUD's radio switch. With the radio playing the on face is showing, so
    // this press goes to that face and switches the radio off.
    input.QueueKey(KeyCode::M, true);
    run.Frames(1);
    input.QueueKey(KeyCode::M, false);
    run.Frames(1);
    EXPECT_FALSE(radio->radioIsOn);
    EXPECT_TRUE(radio->radioIsOff) << "switched off by the player";
    EXPECT_TRUE(GameObject::Find("HUD/Radio/OffFace")->activeSelf());
}
