// The saved settings survive the game being killed at any moment of play. The game scene runs with a
// script walking the player round in a circle; in a child process made for each trial, the game earns
// money as a pickup pays it (MoneyManager::AddMoney, which saves) and changes the options as the
// options screen's controls do, saving them as the screen does when it closes. The child says what it
// is about to save and, once Save() has returned, that it is saved. It is killed with SIGKILL at a
// random moment; the store must then open clean (SQLite's integrity check passes, nothing is moved
// aside, no warning) and hold the last saved state or, when the kill came during a save, the state
// being saved: never a mix of two, never an older one.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Run.h"
#include "economy/MoneyManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PlatformTypes.h"
#include "platform/Prefs.h"
#include "platform/Scenario.h"
#include "shell/GameOptions.h"
#include "support/GameRun.h"

using namespace sb;

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kTrials = 30;

// What the child reports, one record per write (far below PIPE_BUF, so each write is whole).
struct Report {
    int32_t isSaved = 0;  // 0: about to save this state; 1: saved, Save() has returned
    int32_t money = 0;
    float lookSensitivity = 0, volume = 0;
    int32_t invertLook = 0, quality = 0;
};

// The stored state as the game reads it; the defaults stand for "never saved".
Report Stored() {
    Report r;
    r.money = Prefs::GetInt(MoneyManager::kTotalMoneyKey, -1);
    r.lookSensitivity = Prefs::GetFloat(GameOptions::kLookSensitivityKey, -1);
    r.volume = Prefs::GetFloat(GameOptions::kVolumeKey, -1);
    r.invertLook = Prefs::GetInt(GameOptions::kInvertLookKey, -1);
    r.quality = Prefs::GetInt(GameOptions::kQualityKey, -1);
    return r;
}

Report NothingSaved() { return {0, -1, -1, -1, -1, -1}; }

bool SameState(const Report& a, const Report& b) {
    return a.money == b.money && a.lookSensitivity == b.lookSensitivity && a.volume == b.volume && a.invertLook == b.invertLook &&
           a.quality == b.quality;
}

std::string Describe(const Report& r) {
    char text[160];
    std::snprintf(text, sizeof text, "money %d, sensitivity %g, volume %g, invert %d, quality %d", r.money, r.lookSensitivity, r.volume,
                  r.invertLook, r.quality);
    return text;
}

// The child's play: a frame, then one change and its save, again and again until it is killed.
[[noreturn]] void PlayAndSave(Engine& engine, const fs::path& store, int writeFd, uint32_t seed) {
    if (!Prefs::Open(store.string())) _exit(2);
    GameOptions* options = GameObject::Find("HUD/Options")->GetComponent<GameOptions>();
    MoneyManager* money = MoneyManager::I;
    std::mt19937 rng(seed);
    auto report = [&](int32_t isSaved, std::optional<int32_t> balance = std::nullopt) {
        Report r = Stored();
        r.isSaved = isSaved;
        if (balance) r.money = *balance;
        if (write(writeFd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(4);
    };
    // Bounded, so a child the test lost stops by itself.
    for (int frame = 0; frame < 100000; ++frame) {
        engine.Tick(kDt);
        switch (rng() % 4) {
            case 0:
                // The new balance is set and saved inside, from the stored one.
                report(0, MoneyManager::ClampedSum(Prefs::GetInt(MoneyManager::kTotalMoneyKey, 0), 25));
                money->AddMoney(25);
                break;
            case 1:
                options->SetLookSensitivity(0.2f + static_cast<float>(rng() % 280) / 100.0f);
                report(0);
                options->Save();
                break;
            case 2:
                options->SetVolume(static_cast<float>(rng() % 101) / 100.0f);
                options->SetLookInverted(rng() % 2 == 1);
                report(0);
                options->Save();
                break;
            default:
                options->SetQuality(static_cast<GraphicsQuality>(rng() % 3));
                report(0);
                options->Save();
                break;
        }
        report(1);
    }
    _exit(0);
}

bool IntegrityCheckPasses(const fs::path& file, std::string& result) {
    sqlite3* db = nullptr;
    bool isOk = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            isOk = result == "ok";
        }
        sqlite3_finalize(check);
    } else {
        result = sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return isOk;
}

class SavedDataKillTest : public sbtest::ScratchFolderTest {
protected:
    void SetUp() override {
        RegisterAllTypes();
        Prefs::Close();
        _sink = Log::AddSink([this](LogLevel level, std::string_view line) {
            if (level != LogLevel::Info) warnings.emplace_back(line);
        });
    }
    void TearDown() override {
        if (scenario) scenario->Finish();
        engine.reset();
        Prefs::Close();
        Log::RemoveSink(_sink);
    }

    std::vector<std::string> warnings;
    std::unique_ptr<Engine> engine;
    ScenarioPlayer* scenario = nullptr;
    std::ostringstream trace;

private:
    int _sink = 0;
};

TEST_F(SavedDataKillTest, EveryKillDuringPlayLeavesTheLastSavedStateOrTheOneBeingSaved) {
    // The player walks and turns from frame 280, after the opening (on or off) has handed over control.
    const nlohmann::json script = {{"events",
                                    {{{"frame", 280}, {"keyDown", "W"}}, {{"frame", 280}, {"axis", "Mouse X"}, {"value", 0.4}}}}};
    engine = std::make_unique<Engine>(EngineSettings{SB_SOURCE_DIR "/assets", 1});
    InstallPlatformModules(*engine, {.headless = true});
    std::string error;
    scenario = InstallScenario(*engine, script, "walk script", trace, error);
    ASSERT_TRUE(scenario) << error;
    ASSERT_TRUE(engine->LoadSceneNow("GameScene").empty());
    // Loaded and played once; each trial's child goes on from here with a copy of it.
    for (int i = 0; i < 290; ++i) engine->Tick(kDt);
    ASSERT_TRUE(MoneyManager::I);
    ASSERT_TRUE(GameObject::Find("HUD/Options"));

    const uint32_t seed = 20261224;
    std::mt19937 rng(seed);
    int saves = 0, killsDuringASave = 0, keptBeingSaved = 0, losses = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " of seed " + std::to_string(seed));
        const fs::path store = dir / ("trial" + std::to_string(trial));
        const uint32_t childSeed = static_cast<uint32_t>(rng());
        // The kill comes after this many reports, then a wait of up to about one save.
        const int reportsBeforeKill = 2 + static_cast<int>(rng() % 40);
        const auto extraWait = std::chrono::microseconds(rng() % 4000);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            PlayAndSave(*engine, store, fds[1], childSeed);
        }
        close(fds[1]);
        std::vector<Report> reports;
        Report r;
        while (static_cast<int>(reports.size()) < reportsBeforeKill && read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r))
            reports.push_back(r);
        std::this_thread::sleep_for(extraWait);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        // What it wrote before it died is still in the pipe.
        while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) reports.push_back(r);
        close(fds[0]);

        std::optional<Report> lastSaved, beingSaved;
        for (const Report& each : reports) {
            if (each.isSaved) {
                lastSaved = each;
                beingSaved.reset();
                ++saves;
            } else {
                beingSaved = each;
            }
        }
        std::string integrity;
        EXPECT_TRUE(IntegrityCheckPasses(store / "settings.db", integrity)) << integrity;
        warnings.clear();
        ASSERT_TRUE(Prefs::Open(store.string()));
        Report found = Stored();
        Prefs::Close();
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        for (const auto& e : fs::directory_iterator(store))
            EXPECT_FALSE(e.path().filename().string().starts_with("settings.db.corrupt-")) << e.path();

        if (beingSaved) ++killsDuringASave;
        if (beingSaved && SameState(found, *beingSaved)) {
            ++keptBeingSaved;
        } else if (!SameState(found, lastSaved ? *lastSaved : NothingSaved())) {
            ++losses;
            ADD_FAILURE() << "read back " << Describe(found) << "; last saved " << (lastSaved ? Describe(*lastSaved) : "nothing")
                          << (beingSaved ? "; being saved " + Describe(*beingSaved) : std::string());
        }
    }
    std::printf("kill -9 of the game during play: %d trials, %d saves confirmed before the kills, %d kills during a save "
                "(%d of those kept the state being saved), %d losses\n",
                kTrials, saves, killsDuringASave, keptBeingSaved, losses);
    EXPECT_EQ(losses, 0);
}

}  // namespace
