// The frame profile: every stage in the table, stage times that add up within the frame, a slow
// component type at the top of the types, time kept with the right type when the live list is
// compacted, nothing recorded while off, the 99th percentile and the last second read right, and
// `--profile` printing the table of a car driving round the test-drive scene.
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "EngineFixture.h"
#include "platform/Profiler.h"
#include "support/GameRun.h"

using namespace sb;

namespace {

// Takes a couple of milliseconds every Update: far more than anything else in the fixture.
class SlowUpdate : public Component {
public:
    void Update() override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

class Quick : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

// Frame callbacks of their own: inherited from a base between them and Component, or out of reach.
class UpdatingBase : public Component {
public:
    void Update() override {}
};
class InheritsUpdate : public UpdatingBase {};
class PrivateFixedUpdate : public Component {
public:
    void LateUpdate() override {}

private:
    void FixedUpdate() override {}
};
class NoCallbacks : public Component {};

const Profiler::Line& LineNamed(const std::vector<Profiler::Line>& lines, const std::string& name) {
    for (const auto& l : lines)
        if (l.name == name) return l;
    static const Profiler::Line kMissing{"(missing)"};
    ADD_FAILURE() << "no line \"" << name << "\"";
    return kMissing;
}

class ProfilerTest : public sbtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallPlatformModules(*engine, {.headless = true});
        Registry::Get().Component<SlowUpdate>("SlowUpdate");
        Registry::Get().Component<Quick>("Quick");
    }
};

TEST_F(ProfilerTest, TheTableHasEveryStageAndTheyAddUpWithinTheFrame) {
    GameObject::Create("Quick")->AddComponent<Quick>();
    GameObject::Create("Slow")->AddComponent<SlowUpdate>();
    Frames(2);  // past the Starts
    engine->SetProfiling(true);
    Frames(20);  // one fixed step each

    const Profiler& p = *engine->profiler();
    EXPECT_EQ(p.frameCount(), 20);
    const std::vector<Profiler::Line> stages = p.StageLines();
    ASSERT_EQ(stages.size(), static_cast<size_t>(kProfileStageCount));
    const std::string table = p.FormatTable();
    for (int i = 0; i < kProfileStageCount; ++i) {
        const auto stage = static_cast<ProfileStage>(i);
        EXPECT_EQ(stages[static_cast<size_t>(i)].name, Profiler::StageName(stage));
        EXPECT_NE(table.find(Profiler::StageName(stage)), std::string::npos) << Profiler::StageName(stage);
    }
    EXPECT_NE(table.find("frame profile: 20 frames"), std::string::npos) << table;

    // Each line's children fit in it: the top-level stages in the frame, physics in the fixed steps.
    // Times are sums of clock differences, so a little rounding is allowed.
    const double frame = stages[0].meanMs;
    EXPECT_GT(frame, 0);
    for (int parent = 0; parent < kProfileStageCount; ++parent) {
        double children = 0;
        for (int i = 1; i < kProfileStageCount; ++i)
            if (static_cast<int>(Profiler::Parent(static_cast<ProfileStage>(i))) == parent) children += stages[static_cast<size_t>(i)].meanMs;
        EXPECT_LE(children, stages[static_cast<size_t>(parent)].meanMs * 1.001 + 1e-4) << "within " << stages[static_cast<size_t>(parent)].name;
    }
    for (const auto& l : stages) EXPECT_LE(l.p99Ms, l.maxMs + 1e-9) << l.name;

    // The sleeping type is the slowest type, inside the components' Update, the biggest stage.
    const std::vector<Profiler::Line> types = p.TypeLines();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0].name, "SlowUpdate") << table;
    EXPECT_DOUBLE_EQ(types[0].callsPerFrame, 1.0) << "its Update, the one callback it has of its own";
    const double update = LineNamed(stages, "Update (components)").meanMs;
    EXPECT_LE(types[0].meanMs, update + LineNamed(stages, "FixedUpdate (components)").meanMs + LineNamed(stages, "LateUpdate (components)").meanMs);
    for (const auto& l : stages) {
        if (l.depth != 1 || l.name == "Update (components)") continue;
        EXPECT_LT(l.meanMs, update) << l.name;
    }
    EXPECT_NE(table.find("SlowUpdate"), std::string::npos);
}

TEST_F(ProfilerTest, TimeStaysWithItsTypeWhenTheLiveListIsCompacted) {
    // Quick ones first, so switching them off moves the slow one down the list.
    std::vector<Quick*> quick;
    for (int i = 0; i < 5; ++i) quick.push_back(GameObject::Create("Quick")->AddComponent<Quick>());
    GameObject::Create("Slow")->AddComponent<SlowUpdate>();
    Frames(1);
    engine->SetProfiling(true);
    Frames(3);
    for (Quick* q : quick) q->SetEnabled(false);
    GameObject::Create("Later")->AddComponent<Quick>();  // takes a place at the end of the list
    Frames(20);

    const std::vector<Profiler::Line> types = engine->profiler()->TypeLines();
    EXPECT_EQ(types[0].name, "SlowUpdate");
    const Profiler::Line& q = LineNamed(types, "Quick");
    EXPECT_LT(q.maxMs, 1.0) << "no frame of the slow one's sleep was booked to Quick";
}

TEST_F(ProfilerTest, NothingIsRecordedWhileOff) {
    auto* quick = GameObject::Create("Quick")->AddComponent<Quick>();
    GameObject::Create("Slow")->AddComponent<SlowUpdate>();
    Frames(3);
    EXPECT_EQ(engine->profiler(), nullptr) << "no profile unless asked for";
    engine->SetProfiling(true);
    Frames(4);
    engine->SetProfiling(false);
    const double before = engine->profiler()->StageLines()[0].meanMs * 4;
    Frames(5);
    EXPECT_EQ(quick->updates, 12) << "frames run as usual";
    EXPECT_FALSE(engine->isProfiling());
    EXPECT_EQ(engine->profiler()->frameCount(), 4);
    EXPECT_DOUBLE_EQ(engine->profiler()->StageLines()[0].meanMs * 4, before);
    engine->SetProfiling(true);
    Frames(2);
    EXPECT_EQ(engine->profiler()->frameCount(), 6) << "on again, the profile grows";
}

TEST(FrameCallbacks, ATypeHasThoseItOrABaseOverrides) {
    Registry::Get().Component<NoCallbacks>("NoCallbacks");
    Registry::Get().Component<InheritsUpdate>("InheritsUpdate");
    Registry::Get().Component<PrivateFixedUpdate>("PrivateFixedUpdate");
    struct Case {
        const char* type;
        bool fixedUpdate, update, lateUpdate;
    };
    const Case cases[] = {
        {"NoCallbacks", false, false, false},
        {"InheritsUpdate", false, true, false},
        // One it cannot see is taken to be its own, so it is timed rather than missed.
        {"PrivateFixedUpdate", true, false, true},
    };
    for (const Case& c : cases) {
        const TypeInfo* info = Registry::Get().Find(std::string_view(c.type));
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_EQ(info->hasFixedUpdate, c.fixedUpdate) << c.type;
        EXPECT_EQ(info->hasUpdate, c.update) << c.type;
        EXPECT_EQ(info->hasLateUpdate, c.lateUpdate) << c.type;
    }
}

// Frames of known times fed straight in: the 99th percentile is the time 99% of frames stay within.
TEST(ProfilerPercentile, IsTheTimeNinetyNinePercentOfFramesStayWithin) {
    struct Case {
        const char* name;
        int frames, slowFrames;
        double expectedP99Ms;
    };
    const Case cases[] = {
        {"one slow frame in 100 is the 1% left out", 100, 1, 1.0},
        {"two in 100 are not", 100, 2, 10.0},
        {"one in 99 is not either", 99, 1, 10.0},
        {"no slow frame", 50, 0, 1.0},
    };
    for (const Case& c : cases) {
        Profiler p;
        p.SetActive(true);
        for (int i = 0; i < c.frames; ++i) {
            p.BeginFrame();
            p.Add(ProfileStage::Navigation, i < c.slowFrames ? 10'000'000 : 1'000'000);
            p.EndFrame();
        }
        const std::vector<Profiler::Line> lines = p.StageLines();
        const Profiler::Line& line = lines[static_cast<size_t>(ProfileStage::Navigation)];
        EXPECT_NEAR(line.p99Ms, c.expectedP99Ms, c.expectedP99Ms * 0.03) << c.name;
        EXPECT_NEAR(line.maxMs, c.slowFrames ? 10.0 : 1.0, 1e-9) << c.name;
        EXPECT_NEAR(line.meanMs, (c.slowFrames * 10.0 + (c.frames - c.slowFrames)) / c.frames, 1e-9) << c.name;
    }
}

TEST(ProfilerRecent, ForgetsFramesOlderThanAboutASecond) {
    Profiler p;
    p.SetActive(true);
    auto frame = [&](int64_t ns) {
        p.BeginFrame();
        p.Add(ProfileStage::Tweens, ns);
        p.EndFrame();
    };
    for (int i = 0; i < 10; ++i) frame(4'000'000);
    // Six quarter seconds later, with a frame in each, the early frames have left the window.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(260));
        frame(1'000'000);
    }
    const std::vector<Profiler::Line> lines = p.StageLines();
    const Profiler::Line& line = lines[static_cast<size_t>(ProfileStage::Tweens)];
    EXPECT_NEAR(line.recentMs, 1.0, 1e-9);
    EXPECT_NEAR(line.meanMs, 46.0 / 16.0, 1e-9) << "the whole run keeps them";
    EXPECT_GT(p.recentFrameRate(), 0);
    EXPECT_LT(p.recentFrameRate(), 10) << "a frame every quarter second";
}

// The table's stage lines by name: mean, p99 and max in milliseconds.
std::map<std::string, std::vector<double>> StageRows(const std::string& table) {
    std::map<std::string, std::vector<double>> rows;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line) && line.rfind("components by type", 0) != 0) {
        std::vector<double> numbers;
        std::istringstream words(line);
        std::string word, name;
        while (words >> word) {
            try {
                size_t used = 0;
                double v = std::stod(word, &used);
                if (used == word.size()) {
                    numbers.push_back(v);
                    continue;
                }
            } catch (...) {
            }
            name += (name.empty() ? "" : " ") + word;
        }
        if (numbers.size() == 3) rows[name] = numbers;
    }
    return rows;
}

TEST(ProfileCommandLine, PrintsTheTableAtExitAndKeepsStandardOutputForTheInspectJson) {
    const std::string args = "--headless --assets " + std::string(SB_TEST_FIXTURES) + " --scene TestDrive --frames 90 --profile ";
    int status = -1;
    const std::string table = sbtest::RunStreetbound(args, status);
    ASSERT_EQ(status, 0) << table;
    EXPECT_NE(table.find("frame profile: 90 frames"), std::string::npos) << table;
    const auto rows = StageRows(table);
    for (int i = 0; i < kProfileStageCount; ++i)
        EXPECT_TRUE(rows.count(Profiler::StageName(static_cast<ProfileStage>(i)))) << Profiler::StageName(static_cast<ProfileStage>(i)) << "\n" << table;
    // The traffic car drives round its loop: its steps are a part of the physics world's.
    ASSERT_TRUE(rows.count("vehicles") && rows.count("physics") && rows.count("frame"));
    EXPECT_GT(rows.at("vehicles")[2], 0) << "its longest frame, which the table's three decimals show\n" << table;
    EXPECT_LE(rows.at("vehicles")[0], rows.at("physics")[0]) << table;
    EXPECT_LE(rows.at("physics")[0], rows.at("fixed steps")[0]) << table;
    EXPECT_LE(rows.at("fixed steps")[0], rows.at("frame")[0]) << table;
    EXPECT_NE(table.find("AICarController"), std::string::npos) << "its type is among the components";

    const std::string inspected = sbtest::RunStreetbound(args + "--inspect ChaseCamera.Camera.fieldOfView", status);
    ASSERT_EQ(status, 0) << inspected;
    EXPECT_EQ(inspected.find("frame profile"), std::string::npos) << "the table goes to standard error";
    EXPECT_TRUE(nlohmann::json::accept(inspected)) << inspected;
}

}  // namespace
