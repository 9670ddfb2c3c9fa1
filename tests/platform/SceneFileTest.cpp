// Scene files, templates and their copies, load errors, and whole headless runs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "EngineFixture.h"
#include "demo/Spinner.h"
#include "demo/Wanderer.h"
#include "platform/UI.h"
#include "support/GameRun.h"

using namespace sb;
using sbtest::RunStreetbound;
namespace fs = std::filesystem;

namespace {

// An assets folder of its own for each test that writes files.
struct TempAssets {
    fs::path dir;
    // Starts with the fixtures' project settings and the Pair template; a test adds the scenes or
    // assets it is about.
    TempAssets() {
        // The process id separates test processes, and the counter separates folders within one
        // process, where a loop makes a new one for each row.
        dir = fs::temp_directory_path() / ("sb-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        fs::copy_file(fs::path(SB_TEST_FIXTURES) / "project.json", dir / "project.json");
        fs::copy_file(fs::path(SB_TEST_FIXTURES) / "templates/Pair.json", dir / "templates/Pair.json");
    }
    ~TempAssets() { fs::remove_all(dir); }
    // Replaces a file that is already there, as the project settings test relies on. It creates no
    // folders, so the path must lie in the root, scenes or templates. The stream closes at the end
    // of the statement, so the text can be read straight away.
    void Write(const std::string& rel, const std::string& text) const { std::ofstream(dir / rel) << text; }
    static inline int counter = 0;
};

}  // namespace

class SceneFiles : public sbtest::EngineTest {};

TEST_F(SceneFiles, ATemplateInstanceKeepsItsInnerReferencesAndTakesOverrides) {
    // The returned list holds the problems found, so empty means the scene loaded.
    ASSERT_TRUE(engine->LoadSceneNow("Good").empty());
    GameObject* pair = GameObject::Find("PairA");
    GameObject* moon = GameObject::Find("PairA/Moon");
    // The lines below follow both pointers, so the test has to end here if either is missing.
    ASSERT_TRUE(pair && moon);
    auto* outer = pair->GetComponent<Spinner>();
    auto* inner = moon->GetComponent<Spinner>();
    // The two objects refer to each other, so one of the references points at an object that comes
    // later, whichever is built first.
    EXPECT_EQ(outer->follower.Get(), moon);
    EXPECT_EQ(inner->follower.Get(), pair);
    EXPECT_EQ(outer->degreesPerSecond, (Vector3{0, 45, 0})) << "the scene's value overrides the template's";
    EXPECT_EQ(pair->transform().position(), (Vector3{5, 0, 0}));
    GameObject* sun = GameObject::FindWithTag("Star");
    ASSERT_TRUE(sun);
    EXPECT_EQ(sun->layer, 8);
}

TEST_F(SceneFiles, CopiesRemapReferencesInsideAndKeepThoseOutside) {
    std::vector<LoadIssue> issues;
    GameObject* tpl = engine->assets().LoadTemplate("templates/Pair.json", issues);
    ASSERT_TRUE(tpl) << (issues.empty() ? "" : issues[0].ToString());
    GameObject* outside = GameObject::Create("Outside");
    // Points Moon's reference out of the tree, while the root's still points at Moon. One template
    // then covers both cases: the first must change in a copy, the second must not.
    tpl->transform().Find("Moon")->gameObject()->GetComponent<Spinner>()->follower = outside;

    // Two copies are made so that a reference to the other copy's Moon, or to the template's,
    // would be noticed.
    GameObject* a = Instantiate(*tpl);
    GameObject* b = Instantiate(*tpl, Vector3{3, 0, 0}, Quaternion::identity());
    for (GameObject* copy : {a, b}) {
        GameObject* moon = copy->transform().Find("Moon")->gameObject();
        EXPECT_EQ(copy->GetComponent<Spinner>()->follower.Get(), moon);
        EXPECT_EQ(moon->GetComponent<Spinner>()->follower.Get(), outside) << "a reference out of the tree is kept";
        EXPECT_FALSE(copy->isTemplate());
        EXPECT_TRUE(copy->activeInHierarchy());
    }
    EXPECT_NE(a->transform().Find("Moon"), b->transform().Find("Moon"));
    EXPECT_EQ(b->transform().position(), (Vector3{3, 0, 0}));
    Frames(1);
    // A Spinner adds to turns as frames pass, so after one frame a value above 0 shows that its
    // callbacks ran.
    EXPECT_GT(a->GetComponent<Spinner>()->turns, 0) << "copies get frame callbacks; the template does not";
    EXPECT_EQ(tpl->GetComponent<Spinner>()->turns, 0);
}

TEST_F(SceneFiles, ProblemsNameTheFileTheObjectAndTheField) {
    struct Row {
        const char* what;
        const char* sceneText;
        const char* object;    // expected object path in the first problem
        const char* field;     // expected field
        const char* message;   // a part of the message
    };
    // The large numbers are chosen for what a careless cast would make of them. 4294967297 is 2^32
    // + 1 and would become 1 in 32 bits; 4294967304 is 2^32 + 8 and would become layer 8;
    // 18446744073709551615 is 2^64 - 1 and would become -1, the mask for everything. 1e39 fits a
    // double but not a float, whose limit is about 3.4e38.
    const Row rows[] = {
        {"malformed JSON", R"({"kind": "scene", "objects": [ )", "", "", "malformed JSON"},
        {"not a scene", R"({"kind": "template", "root": {}})", "", "kind", "scene"},
        {"unknown component", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Nope"}]}]})", "A", "components", "unknown component type \"Nope\""},
        {"field of the wrong type", R"({"kind":"scene","objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Spinner","degreesPerSecond":"fast"}]}]}]})", "A/B", "Spinner.degreesPerSecond", "Vector3"},
        {"unknown field", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Spinner","speed":3}]}]})", "A", "Spinner.speed", "no field \"speed\""},
        {"missing reference", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Spinner","follower":"B/C"}]}]})", "A", "Spinner.follower", "no object at path \"B/C\""},
        {"unknown layer", R"({"kind":"scene","objects":[{"name":"A","layer":"Lava"}]})", "A", "layer", "unknown layer \"Lava\""},
        {"missing template", R"({"kind":"scene","objects":[{"name":"A","template":"templates/None.json"}]})", "A", "template", "could not be loaded"},
        {"an integer field given a fraction", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Wanderer","legs":1.5}]}]})", "A", "Wanderer.legs", "integer"},
        {"unknown object key", R"({"kind":"scene","objects":[{"name":"A","colour":"red"}]})", "A", "colour", "unknown key"},
        // Numbers beyond what they are read into: refused with their place, never thrown or wrapped.
        {"a number beyond a double", "{\"kind\":\"scene\",\"objects\":[\n{\"name\":\"A\",\"big\":1e999}]}", "", "",
         "at line 2, column 19: the number 1e999 is too large"},
        {"an integer beyond its field", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Wanderer","legs":4294967297}]}]})", "A",
         "Wanderer.legs", "out of range -2147483648..2147483647"},
        {"a whole number beyond 2^63", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Wanderer","legs":1e300}]}]})", "A",
         "Wanderer.legs", "out of range"},
        {"a number beyond a float", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Spinner","turns":1e39}]}]})", "A",
         "Spinner.turns", "too large"},
        {"a vector element beyond a float", R"({"kind":"scene","objects":[{"name":"A","position":[0,-1e39,0]}]})", "A", "position", "too large"},
        {"a layer number that wraps to a good one", R"({"kind":"scene","objects":[{"name":"A","layer":4294967304}]})", "A", "layer",
         "not a layer number 0..31"},
        {"a layer mask that wraps to everything", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Camera","cullingMask":18446744073709551615}]}]})",
         "A", "Camera.cullingMask", "must be -1 or in 0..4294967295"},
        {"an operation's argument beyond its type", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Button","onClick":[
            {"object":"A","component":"ParticleSystem","operation":"Emit","arg":4294967297}]}]}]})", "A", "Button.onClick", "out of range"},
        {"an argument for an operation that takes none", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Button","onClick":[
            {"object":"A","component":"Spinner","operation":"Reverse","arg":1}]}]}]})", "A", "Button.onClick", "takes no argument"},
        // Enums: a name or the value of one, nothing else (the value -1 would index before the names).
        {"an enum value below its names", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Image","fillMethod":-1}]}]})", "A",
         "Image.fillMethod", "the value -1 is not one of this enum's (expected one of None, Horizontal, Vertical, Radial360"},
        {"an enum value just past its names", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Image","fillMethod":4}]}]})", "A",
         "Image.fillMethod", "the value 4 is not one of"},
        {"an enum name in the wrong case", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Image","fillMethod":"radial360"}]}]})",
         "A", "Image.fillMethod", "unknown value \"radial360\""},
    };
    for (const Row& r : rows) {
        // Drops the current engine before the row makes its own on another assets folder, so that
        // two never exist together.
        TearDown();
        TempAssets assets;
        assets.Write("scenes/Before.json", R"({"kind":"scene","objects":[{"name":"Keep"}]})");
        assets.Write("scenes/Bad.json", r.sceneText);
        // The scene texts name components by type, so the types have to be registered before a
        // file is read.
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{assets.dir.string(), 1});
        // Gives the engine a current scene with one known object, which the failed load has to
        // leave alone.
        ASSERT_TRUE(engine->LoadSceneNow("Before").empty());
        auto issues = engine->LoadSceneNow("Bad");
        ASSERT_FALSE(issues.empty()) << r.what;
        // Only the first problem is compared, so a row still passes if its file leads to further
        // ones.
        const LoadIssue& i = issues.front();
        EXPECT_EQ(i.file, "scenes/Bad.json") << r.what;
        EXPECT_EQ(i.object, r.object) << r.what;
        EXPECT_EQ(i.field, r.field) << r.what;
        EXPECT_NE(i.message.find(r.message), std::string::npos) << r.what << ": " << i.ToString();
        EXPECT_TRUE(GameObject::Find("Keep")) << r.what << ": a failed load leaves the current scene";
        // The one object is Keep. Anything built from the bad file before the problem was found
        // would raise the number.
        EXPECT_EQ(engine->objects().size(), 1u) << r.what << ": nothing of the bad file runs";
        // Has to happen inside the loop: the row's folder is deleted when assets goes out of
        // scope, and the engine should be gone before that.
        engine.reset();
    }
    // Sets the fixture up again, so that gtest's own TearDown at the end has a SetUp to match.
    SetUp();
}

// The other half of each pair above: the last value in range still loads as written.
TEST_F(SceneFiles, ValuesAtTheEdgesOfTheirRangesLoad) {
    TempAssets assets;
    // 2147483647 is the largest 32-bit int, 3e38 lies just under a float's limit of about 3.4e38,
    // 31 is the last layer, and 3 is the value of Radial360, the last of the enum's names.
    assets.Write("scenes/Edges.json", R"({"kind":"scene","objects":[{"name":"A","layer":31,"position":[0,-3e38,0],"components":[
        {"type":"Wanderer","legs":2147483647},
        {"type":"Spinner","turns":3e38},
        {"type":"Image","fillMethod":3},
        {"type":"ParticleSystem"},
        {"type":"Button","onClick":[{"object":"A","component":"ParticleSystem","operation":"Emit","arg":2147483647}]}]}]})");
    engine.reset();  // one engine at a time
    engine = std::make_unique<Engine>(EngineSettings{assets.dir.string(), 1});
    auto issues = engine->LoadSceneNow("Edges");
    // The message reads issues[0] only when the assertion fails, and then the list has at least
    // one entry.
    ASSERT_TRUE(issues.empty()) << issues[0].ToString();
    GameObject* a = GameObject::Find("A");
    EXPECT_EQ(a->layer, 31);
    EXPECT_EQ(a->transform().position().y, -3e38f);
    EXPECT_EQ(a->GetComponent<Wanderer>()->legs, 2147483647);
    EXPECT_EQ(a->GetComponent<Spinner>()->turns, 3e38f);
    EXPECT_EQ(a->GetComponent<Image>()->fillMethod, Image::FillMethod::Radial360);
    // Checks more than the number: at throws if the button has no call, and get throws if the
    // argument was stored as another type than int.
    EXPECT_EQ(std::get<int>(a->GetComponent<Button>()->onClick.calls.at(0).arg), 2147483647);
}

namespace {
// An asset whose own check throws, as a bug in one might: the load must report it, not end the game.
class ThrowingAsset : public DataAsset {
public:
    // The text of the exception is what the test expects to find again in the reported issue.
    void OnAfterLoad(LoadContext&) override { throw std::runtime_error("the check fell over"); }
};
}  // namespace

TEST_F(SceneFiles, DataAssetsAndProjectSettingsReportBadValuesByFileAndField) {
    // Registered before a database reads a file of this type; otherwise the row would fail for an
    // unknown type and not for the throwing check.
    Registry::Get().Asset<ThrowingAsset>("ThrowingAsset");
    struct Row {
        const char* what;
        const char* text;
        const char* field;
        const char* message;
    };
    const Row rows[] = {
        {"an enum below its names", R"({"kind":"asset","type":"AnimatorController","parameters":[{"name":"Hit","type":-1}]})",
         "parameters[0].type", "the value -1 is not one of"},
        {"an enum past its names", R"({"kind":"asset","type":"AnimatorController","parameters":[{"name":"Hit","type":4}]})",
         "parameters[0].type", "the value 4 is not one of"},
        {"an enum value far beyond an int", R"({"kind":"asset","type":"AnimatorController","parameters":[{"name":"Hit","type":4294967296}]})",
         "parameters[0].type", "not one of"},
        {"a number beyond a double", R"({"kind":"asset","type":"AnimatorController","parameters":[{"name":"Hit","defaultFloat":-1e999}]})", "",
         "the number -1e999 is too large"},
        {"an asset whose check throws", R"({"kind":"asset","type":"ThrowingAsset"})", "", "cannot be loaded: the check fell over"},
    };
    for (const Row& r : rows) {
        TempAssets assets;
        assets.Write("Bad.json", r.text);
        // Uses a database directly, since loading an asset and reporting its problems needs no
        // scene and no new engine.
        AssetDatabase db(assets.dir.string());
        // The second attempt uses the same database. A failed load must not be remembered as a
        // success, nor turn into a null result without an explanation.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<LoadIssue> issues;
            EXPECT_EQ(db.LoadData("Bad.json", issues), nullptr) << r.what << ", attempt " << attempt;
            ASSERT_FALSE(issues.empty()) << r.what;
            EXPECT_EQ(issues[0].file, "Bad.json") << r.what;
            EXPECT_EQ(issues[0].field, r.field) << r.what;
            EXPECT_NE(issues[0].message.find(r.message), std::string::npos) << r.what << ": " << issues[0].ToString();
        }
        // The check of the whole folder has to find the same bad file, even after the two failed
        // loads.
        EXPECT_FALSE(db.CheckAll().empty()) << r.what;
    }

    TempAssets assets;
    // "8x" begins with a valid layer number but is not one as a whole. The entry for 9 is good, so
    // exactly one issue is expected.
    assets.Write("project.json", R"({"kind":"project","layers":{"8x":"Ground","9":"Water"},"startScene":"Good"})");
    AssetDatabase db(assets.dir.string());
    std::vector<LoadIssue> issues;
    db.LoadProjectSettings(issues);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].ToString(), "project.json: field \"layers.8x\": expected a layer number 0..31 and a name");
    assets.Write("project.json", R"({"kind":"project","startScene":1e400})");
    // A new database reads the rewritten file, so nothing kept from the first one can answer for
    // it. The list is cleared as well, to count only the new issue.
    AssetDatabase db2(assets.dir.string());
    issues.clear();
    db2.LoadProjectSettings(issues);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_NE(issues[0].ToString().find("project.json: at line 1, column 32: the number 1e400 is too large"), std::string::npos)
        << issues[0].ToString();
}

TEST_F(SceneFiles, AssetPathsStayInsideTheAssetsFolder) {
    EXPECT_EQ(engine->assets().Resolve("../secret.json"), "");
    EXPECT_EQ(engine->assets().Resolve("/etc/passwd"), "");
    // Starts inside the folder but steps up twice after going down once, so it ends one level
    // above. Looking only at the beginning of the path would let it through.
    EXPECT_EQ(engine->assets().Resolve("scenes/../../x.json"), "");
    EXPECT_NE(engine->assets().Resolve("scenes/Good.json"), "");
    // A scene name is held to the same limit, but the refusal arrives as a load issue and not as
    // an empty path.
    EXPECT_FALSE(engine->LoadSceneNow("../scenes/Good").empty());
}

TEST(AssetCheck, TheCommandLineReportsProblemsAndFails) {
    TempAssets assets;
    assets.Write("scenes/Bad.json", R"({"kind":"scene","objects":[{"name":"A","components":[{"type":"Nope"}]}]})");
    int status = 0;
    RunStreetbound("--check-assets --assets " + assets.dir.string(), status);
    EXPECT_NE(status, 0);
    // The project's own assets must pass, so this test also fails when one of them is broken, not
    // only when the checker is.
    RunStreetbound("--check-assets --assets " + std::string(SB_SOURCE_DIR) + "/assets", status);
    EXPECT_EQ(status, 0);
}

// Runs the program as separate processes, so equal results cannot come from state shared between
// the runs.
TEST(HeadlessRun, TheSameSceneAndSeedGiveTheSameResult) {
    const std::string args = "--headless --assets " + std::string(SB_SOURCE_DIR) +
                             "/assets --scene Tiny --frames 300 --dt 0.0166667 --inspect Walker.position "
                             "--inspect Walker.Wanderer.legs --inspect Turntable.Spinner.turns";
    int s1 = -1, s2 = -1, s3 = -1;
    std::string first = RunStreetbound(args + " --seed 5", s1);
    std::string second = RunStreetbound(args + " --seed 5", s2);
    std::string other = RunStreetbound(args + " --seed 6", s3);
    EXPECT_EQ(s1, 0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other) << "the walker's path comes from the seed";
    // The output is one JSON object whose keys are the inspected paths just as they were given.
    auto j = nlohmann::json::parse(first);
    // 300 frames of 0.0166667 s are about 5 s; at 90 degrees a second that is 450 degrees, or 1.25
    // turns. The tolerance allows for rounding that adds up over the frames.
    EXPECT_NEAR(j["Turntable.Spinner.turns"].get<double>(), 300 * 0.0166667 * 90 / 360, 1e-3);
    EXPECT_GT(j["Walker.Wanderer.legs"].get<int>(), 0);
}

TEST(HeadlessRun, BadOptionsAndInspectionsFailClearly) {
    int status = 0;
    RunStreetbound("--headless", status);
    EXPECT_NE(status, 0) << "--headless needs --frames";
    RunStreetbound("--frames -3", status);
    EXPECT_NE(status, 0);
    RunStreetbound("--headless --frames 1 --screenshot never.png", status);
    // Expects this exact status, so a failure for some other reason does not pass for the refusal
    // of the option.
    EXPECT_EQ(status, 64) << "a headless run draws nothing, so it cannot save a picture";
    // The path is relative, so the file would appear in the folder the tests are run from.
    EXPECT_FALSE(fs::exists("never.png"));
    std::string out = RunStreetbound("--headless --frames 1 --assets " + std::string(SB_SOURCE_DIR) +
                                         "/assets --scene Tiny --inspect Nobody.position",
                                     status);
    EXPECT_NE(status, 0);
    // The options are complete here, so what has to fail is the loading of a scene that does not
    // exist.
    RunStreetbound("--headless --frames 1 --assets " + std::string(SB_SOURCE_DIR) + "/assets --scene Missing", status);
    EXPECT_NE(status, 0);
}

namespace {
// Looks for an object by tag in its creation callback.
class TagFinder : public Component {
public:
    std::string tagToFind;
    bool found = false;
    // Looks once, at creation, and keeps the answer, so an object that turns up later cannot
    // change it.
    void Awake() override { found = GameObject::FindWithTag(tagToFind) != nullptr; }
};
}  // namespace

TEST(SceneLoad, EveryObjectExistsBeforeTheFirstCreationCallback) {
    // Registering tagToFind as a field is what lets the scene text below set it.
    Registry::Get().Component<TagFinder>("TagFinder").Field("tagToFind", &TagFinder::tagToFind).Field("found", &TagFinder::found);
    TempAssets assets;
    // The searching object comes first in the file and its target last. If each object's callback
    // ran as soon as that object was built, the search would find nothing.
    assets.Write("scenes/Order.json", R"({"kind":"scene","objects":[
        {"name":"Early","components":[{"type":"TagFinder","tagToFind":"Hub"}]},
        {"name":"Late","tag":"Hub"}]})");
    RegisterPlatformTypes();
    Engine engine({assets.dir.string(), 1});
    ASSERT_TRUE(engine.LoadSceneNow("Order").empty());
    EXPECT_TRUE(GameObject::Find("Early")->GetComponent<TagFinder>()->found) << "a later root is already there";
}

TEST_F(SceneFiles, ASceneLoadWaitsForTheEndOfTheFrameAndKeepsPersistentObjects) {
    ASSERT_TRUE(engine->LoadSceneNow("Good").empty());
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject::Create("KeeperChild", &keeper->transform());
    // Called on the root only; the child is expected to survive along with it.
    DontDestroyOnLoad(keeper);
    // A Ref tests false once its object is destroyed, which a plain pointer could not show.
    Ref<GameObject> sun = GameObject::Find("Sun");
    std::vector<std::string> seen;
    struct Loader : Component {
        std::vector<std::string>* seen = nullptr;
        // Asks for the load and looks for Sun straight after, in the same call. An immediate load
        // would already have replaced the object.
        void Update() override {
            SceneManager::LoadScene("Good");
            seen->push_back(GameObject::Find("Sun") ? "old scene still here" : "gone");
        }
    };
    // Set before the first frame, because Update uses the pointer without checking it.
    keeper->AddComponent<Loader>()->seen = &seen;
    Frames(1);
    ASSERT_EQ(seen, std::vector<std::string>{"old scene still here"});
    // Both scenes have a Sun, so a search by name cannot tell them apart. The Ref taken earlier
    // shows that the old one is gone, and the search that a new one exists.
    EXPECT_FALSE(sun) << "the old scene's objects were destroyed";
    EXPECT_TRUE(GameObject::Find("Sun")) << "the new scene's copy is there";
    EXPECT_TRUE(GameObject::Find("Keeper/KeeperChild")) << "a persistent object and its children survive";
    // The Loader survives the load, so it would ask for the scene again in each further frame and
    // write to a list that ends with this test.
    keeper->GetComponent<Loader>()->SetEnabled(false);
}
