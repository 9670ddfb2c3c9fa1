// A scripted run of the game scene with the held items, as a player would try them: every item by the
// number keys, the wheel and the HUD's item button, then the rifle fired, aimed and reloaded; the
// dance bomb thrown up the street, the bat swung and the slap; read back from the script's own
// inspections.
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Registry.h"
#include "platform/Scenario.h"
#include "support/Opening.h"

using namespace sb;
using Json = nlohmann::json;

namespace {

// The opening and the script both tick at a sixtieth of a second, so a frame number turns into
// time by dividing by 60: 30 frames are half a second, 120 are 2 s. Changing this shifts every
// timing in the scripts below.
constexpr float kDt = 1.0f / 60.0f;
// A path through the scene's object tree. The tests append a slash and a name for a child, or a
// dot, component and field for a value. The same string asks for a value and later looks it up, so
// the two must match to the letter.
const std::string kManager = "CameraRig/Headbob/Main Camera/ItemRig/ItemManager";
const std::string kRifle = kManager + "/Rifle";

// Runs the scene with the script, which starts once the opening has handed the player control, and
// gives each of the script's frames' inspected values by field.
std::map<int, Json> RunGameScene(const Json& script, int frames) {
    RegisterAllTypes();
    // Declared ahead of the engine so that it is destroyed after it, even on the early return: the
    // script's installer is given this stream by reference.
    std::ostringstream trace;
    auto engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
    InstallPlatformModules(*engine, {.headless = true});
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // A load issue is reported and the run goes on.
    EXPECT_TRUE(engine->LoadSceneNow("GameScene").empty());
    // The opening's length in frames, subtracted from the trace's frame numbers below so that the
    // map's keys match the script's. If the opening took 600 frames, a trace line of frame 652
    // lands under 52.
    const int opening = sbtest::PlayOpening(*engine, kDt);
    std::string error;
    ScenarioPlayer* scenario = sbtest::InstallScenarioFromNow(*engine, script, "items script", trace, error);
    EXPECT_TRUE(scenario) << error;
    if (!scenario) return {};
    for (int i = 0; i < frames; ++i) engine->Tick(kDt);
    // The player is asked for its errors while the engine is still alive. Finishing the script and
    // destroying the engine then come before the trace is read, since the text is copied once and
    // later writes would be lost.
    EXPECT_EQ(scenario->errorCount(), 0);
    scenario->Finish();
    engine.reset();
    std::map<int, Json> byFrame;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        Json j = Json::parse(line);
        // One entry is kept per frame: a second inspection at the same frame would replace the
        // first, so a script should list all the fields it wants from a frame in a single Inspect.
        if (j.contains("inspect")) byFrame[j["frame"].get<int>() - opening] = j["inspect"];
        // The defaults let lines without an event or level pass. Each error logged in the trace
        // fails the test, but without stopping it, so all of them are reported.
        if (j.value("event", "") == "log" && j.value("level", "") == "error") ADD_FAILURE() << line;
    }
    return byFrame;
}

struct Script {
    Json events = Json::array();
    // Takes its own copy of the entry to stamp the frame on it. Entries stay in the order of the
    // calls, not of their frames: the first test adds frame 372 after the inspection of frame 400.
    void At(int frame, Json entry) {
        entry["frame"] = frame;
        events.push_back(std::move(entry));
    }
    void Key(int frame, const char* key) {
        At(frame, {{"keyDown", key}});
        At(frame + 1, {{"keyUp", key}});
    }
    // The button goes up the given number of frames after it went down, so a press at 420 held for
    // 29 is released at 449. The default of one frame is a plain click.
    void Mouse(int frame, int button, int held = 1) {
        At(frame, {{"mouseDown", button}});
        At(frame + held, {{"mouseUp", button}});
    }
    void Inspect(int frame, std::initializer_list<std::string> fields) { At(frame, {{"inspect", fields}}); }
};

TEST(GameSceneItems, EveryItemBySwitchingAndTheRifleFiredAimedAndReloaded) {
    const std::string index = kManager + ".ItemManager._currentItemIndex";
    Script s;
    // A switch takes 0.4 s (24 frames); each step is read 30 frames after its input.
    struct Step {
        int frame;
        Json input;    // one entry, or a key name
        int expected;  // the held index afterwards
    };
    // The inputs are 40 frames apart, so each reading comes 10 frames before the next input. The
    // number keys don't follow the indices: Alpha2 gives 2 but Alpha3 gives 4, and the bat at 3 is
    // reached here only by the wheel.
    const Step steps[] = {
        {10, "Alpha3", 4}, {50, "Alpha4", 5}, {90, "Alpha5", 6}, {130, "Alpha2", 2}, {170, "Alpha1", 0},
        {210, {{"scroll", -1}}, 2},  // towards the player: the next item, past the phone
        {250, {{"scroll", -1}}, 3},  // the bat
        {290, {{"scroll", -1}}, 4},
        {330, {{"scroll", 1}}, 3},   // away: back one
        {370, {{"press", "HUD/ItemButton"}}, 4},
    };
    for (const Step& st : steps) {
        if (st.input.is_string()) s.Key(st.frame, st.input.get<std::string>().c_str());
        else s.At(st.frame, st.input);
        s.Inspect(st.frame + 30, {index, kRifle + ".activeSelf", kManager + "/BareHands.activeSelf", kManager + "/Phone.activeSelf"});
    }
    s.At(372, {{"release", "HUD/ItemButton"}});
    s.Key(410, "LeftShift");  // a key hands the controls back from the phone's to the desktop's
    // The locked cursor sits at the middle of the screen, where the finger's press left it elsewhere.
    s.At(412, {{"mousePosition", {640, 360}}});
    // At 0.1 s between shots, 29 frames (0.48 s) fit shots at about 0, 0.1, 0.2, 0.3 and 0.4 s:
    // five, with one either way allowed below. The last step left the rifle in hand.
    s.Mouse(420, 0, 29);      // half a second of fire
    s.Inspect(452, {kRifle + ".WeaponStats.ammunitionCount", "HUD/ItemHUD/WeaponInfo/Clip.Text.text"});
    // Aiming is a toggle: the button is up again at 461 and the sights are still expected up at
    // 480.
    s.Mouse(460, 1);  // aim
    s.Inspect(480, {kRifle + ".FirstPersonAim.isAiming", "HUD/Crosshair.activeSelf", "CameraRig/Headbob/Main Camera.Camera.fieldOfView"});
    s.Key(490, "T");  // reload, which lowers the sights
    s.Inspect(495, {kRifle + ".Gun.reload", kRifle + ".FirstPersonAim.isAiming"});
    // 150 frames (2.5 s) after the key, which leaves half a second beyond the 2 s reload.
    s.Inspect(640, {kRifle + ".Gun.reload", kRifle + ".WeaponStats.ammunitionCount", kRifle + ".WeaponStats.ammoSlot",
                    "HUD/ItemHUD/WeaponInfo/Clip.Text.text", "HUD/ItemHUD/WeaponInfo/Carried.Text.text"});
    s.Mouse(650, 1);
    s.Mouse(680, 1);  // aim and lower again
    s.Inspect(710, {kRifle + ".FirstPersonAim.isAiming", "HUD/Crosshair.activeSelf"});

    // The run has to go past the last inspected frame, here 710, or that frame would have no entry
    // to read.
    auto at = RunGameScene({{"events", s.events}}, 720);

    for (const Step& st : steps) {
        // A const Json can't add a missing key, so every field read through it has to be among
        // those inspected at that frame.
        const Json& v = at[st.frame + 30];
        EXPECT_EQ(v[index], st.expected) << "after the input of frame " << st.frame << ": " << st.input;
        EXPECT_EQ(v[kRifle + ".activeSelf"], st.expected == 4);
        EXPECT_EQ(v[kManager + "/BareHands.activeSelf"], st.expected == 0);
        EXPECT_EQ(v[kManager + "/Phone.activeSelf"], false) << "the phone is never stepped to";
    }
    const int fired = 30 - at[452][kRifle + ".WeaponStats.ammunitionCount"].get<int>();
    EXPECT_GE(fired, 4) << "0.1 s between shots";
    EXPECT_LE(fired, 6);
    EXPECT_EQ(at[452]["HUD/ItemHUD/WeaponInfo/Clip.Text.text"], std::to_string(30 - fired));

    EXPECT_EQ(at[480][kRifle + ".FirstPersonAim.isAiming"], true);
    EXPECT_EQ(at[480]["HUD/Crosshair.activeSelf"], false);
    EXPECT_LT(at[480]["CameraRig/Headbob/Main Camera.Camera.fieldOfView"].get<float>(), 50.0f) << "narrowing from 65";

    EXPECT_EQ(at[495][kRifle + ".Gun.reload"], true);
    EXPECT_EQ(at[495][kRifle + ".FirstPersonAim.isAiming"], false);
    EXPECT_EQ(at[640][kRifle + ".Gun.reload"], false) << "a 2 s reload";
    EXPECT_EQ(at[640][kRifle + ".WeaponStats.ammunitionCount"], 30);
    // The rounds left in the magazine are not credited: after five shots 25 remain, yet the
    // reserve still pays 30 and goes from 5000 to 4970.
    EXPECT_EQ(at[640][kRifle + ".WeaponStats.ammoSlot"]["amount"], 5000 - 30) << "a whole magazine from the reserve";
    EXPECT_EQ(at[640]["HUD/ItemHUD/WeaponInfo/Clip.Text.text"], "30");
    EXPECT_EQ(at[640]["HUD/ItemHUD/WeaponInfo/Carried.Text.text"], "4970");

    EXPECT_EQ(at[710][kRifle + ".FirstPersonAim.isAiming"], false);
    EXPECT_EQ(at[710]["HUD/Crosshair.activeSelf"], true);
}

TEST(GameSceneItems, ThePhonesButtonsSwitchFireAimAndReload) {
    Script s;
    // Each press steps one item on, passing the phone at 1: from 0 to 2, 3 and then 4.
    for (int frame : {10, 50, 90}) {  // bare hands, then the dance bomb, the bat and the rifle
        s.At(frame, {{"press", "HUD/ItemButton"}});
        s.At(frame + 2, {{"release", "HUD/ItemButton"}});
    }
    s.Inspect(125, {kManager + ".ItemManager._currentItemIndex"});
    // Held for 30 frames, half a second, so four to six of the 30 rounds go and 24 to 26 are left.
    s.At(130, {{"press", "HUD/FireButton"}});
    s.At(160, {{"release", "HUD/FireButton"}});
    s.Inspect(165, {kRifle + ".WeaponStats.ammunitionCount"});
    // The aim button toggles as the mouse does: it is let go at 172 and the aim is read at 195.
    s.At(170, {{"press", "HUD/AimButton"}});
    s.At(172, {{"release", "HUD/AimButton"}});
    s.Inspect(195, {kRifle + ".FirstPersonAim.isAiming"});
    s.At(200, {{"press", "HUD/ReloadButton"}});
    s.At(202, {{"release", "HUD/ReloadButton"}});
    s.Inspect(205, {kRifle + ".Gun.reload", kRifle + ".FirstPersonAim.isAiming"});
    // 140 frames (2.3 s) after the press, past the end of the 2 s reload.
    s.Inspect(340, {kRifle + ".WeaponStats.ammunitionCount"});

    auto at = RunGameScene({{"events", s.events}}, 345);

    EXPECT_EQ(at[125][kManager + ".ItemManager._currentItemIndex"], 4);
    const int left = at[165][kRifle + ".WeaponStats.ammunitionCount"].get<int>();
    EXPECT_GE(left, 24) << "half a second on the fire button";
    EXPECT_LE(left, 26);
    EXPECT_EQ(at[195][kRifle + ".FirstPersonAim.isAiming"], true);
    EXPECT_EQ(at[205][kRifle + ".Gun.reload"], true);
    EXPECT_EQ(at[205][kRifle + ".FirstPersonAim.isAiming"], false);
    EXPECT_EQ(at[340][kRifle + ".WeaponStats.ammunitionCount"], 30);
}

TEST(GameSceneItems, ABombThrownUpTheStreetBurstsThenTheBatAndTheFistsStrike) {
    const std::string hand = kManager + "/DanceBomb";
    // The thrown bomb is a new object at the root of the scene, so it is looked up by its clone's
    // name and not under the item manager.
    const std::string bomb = "DanceBombThrown(Clone)";
    Script s;
    s.Key(10, "Alpha2");
    s.Mouse(40, 0, 2);  // the throw lets go 0.36 s later
    s.Inspect(40, {"Player.position"});
    // Release comes about 22 frames after the click, near frame 62, so at 70 the bomb has been
    // flying for only some 8 frames.
    s.Inspect(70, {hand + ".DanceBomb.ammoCount", bomb + ".ExplodeBomb.explode", bomb + ".position"});
    s.Inspect(170, {bomb + ".ExplodeBomb.explode", bomb + ".position", bomb + "/Burst.activeSelf"});
    s.Inspect(240, {bomb + "/DanceZone.SphereCollider.radius"});
    s.At(260, {{"scroll", -1}});  // the bat
    s.Mouse(300, 0, 2);
    // Five frames into the swing. The second reading, 40 frames after the click, is past the 30
    // frames that a 0.5 s swing lasts.
    s.Inspect(305, {kManager + ".ItemManager._currentItemIndex", kManager + "/BaseballBat.Melee.fireMelee"});
    s.Inspect(340, {kManager + "/BaseballBat.Melee.fireMelee"});
    s.Key(350, "Alpha1");
    s.Mouse(390, 0, 2);
    s.Inspect(395, {kManager + ".ItemManager._currentItemIndex", kManager + "/BareHands.Melee.fireMelee"});
    s.Inspect(430, {kManager + "/BareHands.Melee.fireMelee", "CameraRig/Headbob/Main Camera/ItemRig.FirstPersonItemHeadbob.playMovementAnimations"});

    auto at = RunGameScene({{"events", s.events}}, 435);

    EXPECT_EQ(at[70][hand + ".DanceBomb.ammoCount"], 2);
    EXPECT_EQ(at[70][bomb + ".ExplodeBomb.explode"], false) << "in the air";
    EXPECT_EQ(at[170][bomb + ".ExplodeBomb.explode"], true) << "burst on the street";
    EXPECT_EQ(at[170][bomb + "/Burst.activeSelf"], true);
    const Json& from = at[40]["Player.position"];
    // Measured over x and z only, from where the player stood at the click, so the height of the
    // throw doesn't count. The height, y, is checked by itself below.
    const float away = std::hypot(at[170][bomb + ".position"][0].get<float>() - from[0].get<float>(),
                                  at[170][bomb + ".position"][2].get<float>() - from[2].get<float>());
    EXPECT_GT(away, 8) << "a throw of some 10 m";
    EXPECT_LT(away, 14);
    EXPECT_LT(at[170][bomb + ".position"][1].get<float>(), 0.3f) << "on the ground";
    EXPECT_GT(at[240][bomb + "/DanceZone.SphereCollider.radius"].get<float>(), 2) << "the floor growing";

    EXPECT_EQ(at[305][kManager + ".ItemManager._currentItemIndex"], 3);
    EXPECT_EQ(at[305][kManager + "/BaseballBat.Melee.fireMelee"], true);
    EXPECT_EQ(at[340][kManager + "/BaseballBat.Melee.fireMelee"], false) << "a 0.5 s swing";
    EXPECT_EQ(at[395][kManager + ".ItemManager._currentItemIndex"], 0);
    EXPECT_EQ(at[395][kManager + "/BareHands.Melee.fireMelee"], true);
    EXPECT_EQ(at[430][kManager + "/BareHands.Melee.fireMelee"], false);
    EXPECT_EQ(at[430]["CameraRig/Headbob/Main Camera/ItemRig.FirstPersonItemHeadbob.playMovementAnimations"], false);
}

}  // namespace
