// The options screen in the game scene, driven as a player would (keys, mouse, presses on its
// widgets), with the saved settings in a folder of the test's: it pauses and gives everything back,
// its options take effect at once and after a restart, and a bad saved value falls back with a warning.
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Presentation.h"
#include "platform/Scenario.h"
#include "platform/Time.h"
#include "player/CameraLook.h"
#include "player/InputManager.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "shell/GameOptions.h"
#include "shell/OptionsScreen.h"
#include "support/Opening.h"

namespace fs = std::filesystem;
using namespace sb;
using Json = nlohmann::json;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kAuthoredSensitivity = 35;  // the game scene's CameraLook
constexpr float kAuthoredFarClip = 400;     // its main camera
constexpr float kAuthoredFogEnd = 260;      // its fog

Json Script(Json events) { return {{"events", std::move(events)}}; }
Json At(int frame, const char* action, Json value) { return {{"frame", frame}, {action, std::move(value)}}; }

class OptionsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        dataDir = fs::temp_directory_path() / ("sb-options-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
    }
    void TearDown() override {
        Stop();
        fs::remove_all(dataDir);
    }

    // The game scene with the test's saved settings, `script` playing from the moment the opening
    // hands the player control (the player can do nothing before), after the script's first frame.
    void Start(const Json& script = Script(Json::array())) {
        ASSERT_TRUE(Prefs::Open(dataDir.string()));
        engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
        opening = sbtest::PlayOpening(*engine, kDt);
        std::string error;
        scenario = sbtest::InstallScenarioFromNow(*engine, script, "test script", trace, error);
        ASSERT_TRUE(scenario) << error;
        GameObject* holder = GameObject::Find("HUD/Options");
        ASSERT_TRUE(holder);
        options = holder->GetComponent<GameOptions>();
        screen = holder->GetComponent<OptionsScreen>();
        look = Camera::main()->GetComponent<CameraLook>();
        hub = InputManager::Find();
        Frames(1);
    }
    // Quits the game: the engine goes, then the saved settings are closed as the executable does.
    void Stop() {
        if (scenario) scenario->Finish();
        scenario = nullptr;
        engine.reset();
        Prefs::Close();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // Runs up to the end of frame `frame` of the script.
    void RunTo(int frame) { Frames(opening + frame - static_cast<int>(Time::FrameCount())); }
    float Volume() const { return engine->FindModule<AudioSystem>()->masterVolume; }
    Text* Label(const char* path) const { return GameObject::Find(std::string("HUD/Options/Panel/Window/") + path)->GetComponent<Text>(); }
    bool SourcesOn() const {
        GameObject* g = hub->gameObject();
        return g->GetComponent<KeyboardInput>()->enabled() && g->GetComponentInChildren<MouseCameraInput>(true)->enabled();
    }

    fs::path dataDir;
    int opening = 0;  // its frames
    std::ostringstream trace;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    GameOptions* options = nullptr;
    OptionsScreen* screen = nullptr;
    CameraLook* look = nullptr;
    InputManager* hub = nullptr;
};

}  // namespace

TEST_F(OptionsScreenTest, EscapePausesFreesTheCursorAndLetsGoOfHeldButtonsAndEscapeResumes) {
    Start(Script({
        At(2, "mouseDown", 0),  // firing
        At(4, "keyDown", "Escape"), At(5, "keyUp", "Escape"),
        // Working the screen: none of this may reach the game.
        At(6, "keyDown", "W"), At(6, "mouseMove", Json::array({40, 25})), At(7, "keyDown", "Space"),
        At(8, "keyUp", "Space"), At(9, "mouseUp", 0), At(9, "mouseDown", 0), At(10, "keyDown", "Tab"),
        At(11, "keyUp", "Tab"), At(12, "mouseUp", 0), At(13, "keyUp", "W"),
        At(20, "keyDown", "Escape"), At(21, "keyUp", "Escape"),
    }));
    int fireUps = 0, jumps = 0, inventoryToggles = 0;
    hub->onFireInputUp.AddListener([&] { ++fireUps; });
    hub->onJumpInputDown.AddListener([&] { ++jumps; });
    hub->toggleInventoryUI.AddListener([&] { ++inventoryToggles; });
    RunTo(3);
    ASSERT_TRUE(hub->fire);
    ASSERT_EQ(Cursor::lockState, CursorLockMode::Locked);

    RunTo(4);
    EXPECT_TRUE(screen->isOpen);
    EXPECT_TRUE(GameObject::Find("HUD/Options/Panel")) << "shown";
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::None);
    EXPECT_TRUE(Cursor::visible);
    EXPECT_FALSE(look->canRotateCamera);
    EXPECT_FALSE(hub->fire) << "the held trigger is let go";
    EXPECT_EQ(fireUps, 1);
    EXPECT_FALSE(SourcesOn());

    GameObject* player = GameObject::FindWithTag("Player");
    Vector3 where = player->transform().position();
    Quaternion facing = player->transform().rotation();
    RunTo(19);
    EXPECT_TRUE(screen->isOpen);
    EXPECT_EQ(jumps, 0);
    EXPECT_EQ(inventoryToggles, 0);
    EXPECT_EQ(fireUps, 1) << "the clicks on the screen do not fire";
    EXPECT_EQ(player->transform().position(), where);
    EXPECT_EQ(player->transform().rotation(), facing) << "the mouse does not turn the player";

    RunTo(20);
    EXPECT_FALSE(screen->isOpen);
    EXPECT_FALSE(GameObject::Find("HUD/Options/Panel"));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_EQ(Cursor::lockState, CursorLockMode::Locked) << "back as it was";
    EXPECT_FALSE(Cursor::visible);
    EXPECT_TRUE(look->canRotateCamera);
    EXPECT_TRUE(SourcesOn());
}

TEST_F(OptionsScreenTest, ThePauseButtonOpensResumeClosesWithTheTimeScaleSetMeanwhile) {
    Start(Script({
        At(2, "press", "HUD/Options/PauseButton"), At(3, "release", "HUD/Options/PauseButton"),
        At(8, "press", "HUD/Options/Panel/Window/ResumeButton"), At(9, "release", "HUD/Options/Panel/Window/ResumeButton"),
    }));
    RunTo(3);
    ASSERT_TRUE(screen->isOpen);
    // A rewarded video ending behind the screen sets the scale back to 1: the game stays paused and
    // resumes at that scale, here a slow motion's.
    Time::SetTimeScale(0.5f);
    RunTo(4);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "still paused";
    RunTo(9);
    EXPECT_FALSE(screen->isOpen);
    EXPECT_EQ(Time::TimeScale(), 0.5f);
}

TEST_F(OptionsScreenTest, OptionsTakeEffectAtOnceAndAgainAfterARestart) {
    const char* window = "HUD/Options/Panel/Window/";
    auto press = [&](int frame, const std::string& what) {
        return Json::array({At(frame, "press", window + what), At(frame + 1, "release", window + what)});
    };
    Json events = Json::array({At(2, "keyDown", "Escape"), At(3, "keyUp", "Escape")});
    // A press lands in the middle of a slider: half way along its range.
    for (const Json& e : press(4, "LookSensitivitySlider")) events.push_back(e);
    for (const Json& e : press(6, "VolumeSlider")) events.push_back(e);
    for (const Json& e : press(8, "InvertLookButton")) events.push_back(e);
    for (const Json& e : press(10, "QualityButton")) events.push_back(e);  // from high round to low
    events.push_back(At(14, "keyDown", "Escape"));
    events.push_back(At(15, "keyUp", "Escape"));
    Start(Script(events));
    RunTo(13);
    EXPECT_FLOAT_EQ(options->lookSensitivity, 1.6f);
    EXPECT_FLOAT_EQ(look->sensitivity, kAuthoredSensitivity * 1.6f);
    EXPECT_EQ(Label("LookSensitivityValue")->text, "1.6\xC3\x97");
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    EXPECT_EQ(Label("VolumeValue")->text, "50%");
    EXPECT_TRUE(look->isLookInverted);
    EXPECT_EQ(Label("InvertLookButton/Value")->text, "On");
    EXPECT_EQ(options->quality, GraphicsQuality::Low);
    EXPECT_EQ(Label("QualityButton/Value")->text, "Low");
    EXPECT_FLOAT_EQ(Camera::main()->farClipPlane, kAuthoredFarClip * 0.5f);
    EXPECT_FLOAT_EQ(RenderSettings::Active().fogEndDistance, kAuthoredFogEnd * 0.5f);
    RunTo(15);
    ASSERT_FALSE(screen->isOpen);

    Stop();
    Start();
    EXPECT_FLOAT_EQ(Prefs::GetFloat(GameOptions::kVolumeKey, -1), 0.5f) << "under its own key";
    EXPECT_FLOAT_EQ(look->sensitivity, kAuthoredSensitivity * 1.6f) << "applied at the start";
    EXPECT_TRUE(look->isLookInverted);
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    EXPECT_FLOAT_EQ(Camera::main()->farClipPlane, kAuthoredFarClip * 0.5f);
    EXPECT_FLOAT_EQ(RenderSettings::Active().fogEndDistance, kAuthoredFogEnd * 0.5f);
    screen->Open();
    EXPECT_EQ(Label("VolumeValue")->text, "50%") << "the screen shows the saved values";
    EXPECT_EQ(Label("QualityButton/Value")->text, "Low");
}

TEST_F(OptionsScreenTest, GoingToTheBackgroundMakesTheOptionsDurable) {
    Start();
    options->SetVolume(0.25f);
    engine->SetApplicationPaused(true);
    // What is on disk now is what a phone that kills the paused game keeps.
    fs::path copy = dataDir / "copy";
    fs::create_directories(copy);
    for (const char* file : {"settings.db", "settings.db-wal"})
        if (fs::exists(dataDir / file)) fs::copy_file(dataDir / file, copy / file);
    Stop();
    ASSERT_TRUE(Prefs::Open(copy.string()));
    EXPECT_FLOAT_EQ(Prefs::GetFloat(GameOptions::kVolumeKey, -1), 0.25f);
}

TEST_F(OptionsScreenTest, AMalformedSavedOptionFallsBackToItsDefaultWithAWarning) {
    struct Row {
        const char* key;
        void (*store)(const char* key);
        const char* saysWhat;  // in the warning, beside the key
    };
    const Row rows[] = {
        {GameOptions::kLookSensitivityKey, [](const char* k) { Prefs::SetInt(k, 3); }, "the whole number 3"},
        {GameOptions::kVolumeKey, [](const char* k) { Prefs::SetFloat(k, 7.5f); }, "7.5"},
        {GameOptions::kInvertLookKey, [](const char* k) { Prefs::SetInt(k, 2); }, "the whole number 2"},
        {GameOptions::kQualityKey, [](const char* k) { Prefs::SetInt(k, -1); }, "the whole number -1"},
    };
    ASSERT_TRUE(Prefs::Open(dataDir.string()));
    for (const Row& r : rows) r.store(r.key);
    Prefs::Close();
    std::vector<std::string> warnings;
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    Start();
    Log::RemoveSink(sink);
    for (const Row& r : rows) {
        bool named = false;
        for (const std::string& w : warnings) named = named || (w.find(r.key) != std::string::npos && w.find(r.saysWhat) != std::string::npos);
        EXPECT_TRUE(named) << "a warning names " << r.key << " and " << r.saysWhat;
    }
    EXPECT_FLOAT_EQ(look->sensitivity, kAuthoredSensitivity);
    EXPECT_FLOAT_EQ(Volume(), 1.0f);
    EXPECT_FALSE(look->isLookInverted);
    EXPECT_EQ(options->quality, GraphicsQuality::High);
    EXPECT_FLOAT_EQ(Camera::main()->farClipPlane, kAuthoredFarClip);
}

TEST_F(OptionsScreenTest, InvertedLookTiltsTheViewTheOtherWay) {
    // The mouse goes up for five frames, and after a rest (inverted) for five more. The camera may read
    // the hub before the mouse writes it in a frame, so each burst is read out before the next.
    Json events = Json::array();
    for (int f : {2, 3, 4, 5, 6, 10, 11, 12, 13, 14}) events.push_back(At(f, "mouseMove", Json::array({0, 20})));
    Start(Script(events));
    RunTo(8);
    EXPECT_LT(look->rot.x, -1) << "negative pitch looks up";
    options->SetLookInverted(true);
    RunTo(16);
    EXPECT_NEAR(look->rot.x, 0, 1e-3) << "the same motion tilts it back down";
}
