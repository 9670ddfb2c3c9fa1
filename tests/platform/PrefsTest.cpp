#include "platform/Prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AllocationCount.h"
#include "platform/BlockPool.h"
#include "platform/Log.h"
#include "platform/SqliteMemory.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs fixed SQL on a file with SQLite directly, to build stores the game itself would never write.
void Exec(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test gets an empty folder, a closed Prefs and the warnings it logs.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::Close();
        char pattern[] = "/tmp/prefs-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        Log::SetQuiet(true);
        _sink = Log::AddSink([this](LogLevel level, std::string_view message) {
            if (level == LogLevel::Warning) warnings.emplace_back(message);
        });
    }
    void TearDown() override {
        Prefs::Close();
        Log::RemoveSink(_sink);
        Log::SetQuiet(false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path Store() const { return dir / "settings.db"; }

    std::vector<fs::path> CorruptFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("settings.db.corrupt-")) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    void Reopen() {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir.string()));
    }

    fs::path dir;
    std::vector<std::string> warnings;

private:
    int _sink = 0;
};

TEST_F(PrefsTest, InMemoryValuesDefaultsAndTypeMismatch) {
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 0);
    EXPECT_EQ(Prefs::GetInt("TotalMoney", 7), 7);
    EXPECT_EQ(Prefs::GetFloat("RecordDriftScore", 1.5f), 1.5f);
    EXPECT_FALSE(Prefs::HasKey("TotalMoney"));

    Prefs::SetInt("TotalMoney", 250);
    Prefs::SetFloat("RecordDriftScore", 0.25f);
    EXPECT_EQ(Prefs::GetInt("TotalMoney", 7), 250);
    EXPECT_EQ(Prefs::GetFloat("RecordDriftScore"), 0.25f);
    // The other type reads as absent, but the key is there.
    EXPECT_EQ(Prefs::GetFloat("TotalMoney", 2.0f), 2.0f);
    EXPECT_EQ(Prefs::GetInt("RecordDriftScore", -3), -3);
    EXPECT_TRUE(Prefs::HasKey("RecordDriftScore"));

    // Setting the other type replaces the value and its type.
    Prefs::SetFloat("TotalMoney", 1.0f);
    EXPECT_EQ(Prefs::GetInt("TotalMoney", 9), 9);
    EXPECT_EQ(Prefs::GetFloat("TotalMoney"), 1.0f);

    Prefs::DeleteKey("TotalMoney");
    Prefs::DeleteKey("never set");
    EXPECT_FALSE(Prefs::HasKey("TotalMoney"));
    EXPECT_TRUE(Prefs::HasKey("RecordDriftScore"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("RecordDriftScore"));

    EXPECT_TRUE(Prefs::Save());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PrefsTest, ValuesRoundTripThroughCloseAndReopen) {
    const std::vector<std::pair<std::string, int32_t>> ints = {
        {"TotalMoney", 1500}, {"zero", 0}, {"minusOne", -1},
        {"min", std::numeric_limits<int32_t>::min()}, {"max", std::numeric_limits<int32_t>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"RecordDriftScore", 1234.5f},
        {"tenth", 0.1f},                     // not exact in binary: must come back bit for bit
        {"whole", 3.0f},                     // must stay a float, not become an integer
        {"negativeZero", -0.0f},
        {"smallest", std::numeric_limits<float>::denorm_min()},
        {"largest", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minusInfinity", -std::numeric_limits<float>::infinity()}};

    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_EQ(Prefs::StorePath(), Store().string());
    for (const auto& [key, value] : ints) Prefs::SetInt(key, value);
    for (const auto& [key, value] : floats) Prefs::SetFloat(key, value);
    Prefs::SetFloat("notANumber", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetInt("deletedLater", 5);
    Prefs::SetInt("deletedBeforeSave", 6);
    Prefs::SetFloat("typeChanged", 2.5f);
    ASSERT_TRUE(Prefs::Save());
    Prefs::DeleteKey("deletedLater");
    Prefs::DeleteKey("deletedBeforeSave");
    Prefs::SetInt("typeChanged", 8);
    Prefs::SetInt("savedByClose", 11);  // no Save(): Close() flushes

    Reopen();
    for (const auto& [key, value] : ints) EXPECT_EQ(Prefs::GetInt(key, 42), value) << key;
    for (const auto& [key, value] : floats) EXPECT_TRUE(SameBits(Prefs::GetFloat(key, 42.0f), value)) << key;
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("notANumber")));
    EXPECT_FALSE(Prefs::HasKey("deletedLater"));
    EXPECT_FALSE(Prefs::HasKey("deletedBeforeSave"));
    EXPECT_EQ(Prefs::GetInt("typeChanged"), 8);
    EXPECT_EQ(Prefs::GetFloat("typeChanged", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetInt("savedByClose"), 11);

    // DeleteAll reaches the file too, and keys set after it survive.
    Prefs::DeleteAll();
    Prefs::SetInt("afterDeleteAll", 1);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("afterDeleteAll"), 1);
    EXPECT_FALSE(Prefs::HasKey("TotalMoney"));
    EXPECT_FALSE(Prefs::HasKey("RecordDriftScore"));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Settings are set and saved all through play (the money at every pick-up): the values and SQLite's
// memory come from block pools, so once a save has run, the next ones allocate nothing but those
// pools' refills, even for keys never set before.
TEST_F(PrefsTest, SqliteMemoryIsAPoolsSoWarmSavesAllocateNothing) {
    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_GT(SqliteBlocks().stats().blocksInUse, 0) << "the open store's memory is the pool's";
    auto save = [](int round) {
        Prefs::SetInt("TotalMoney", round);
        Prefs::SetFloat("volume", 0.5f * static_cast<float>(round));
        // A key never set before, with a name too long for a string's own storage.
        char name[32];
        std::snprintf(name, sizeof name, "RecordDriftScore%02d", round);
        Prefs::SetInt(name, round);
        ASSERT_TRUE(Prefs::Save());
    };
    for (int round = 0; round < 3; ++round) save(round);
    const int64_t allocations = AllocationCount(), refills = BlockPool::Refills();
    for (int round = 3; round < 60; ++round) save(round);
    EXPECT_EQ(AllocationCount() - allocations, BlockPool::Refills() - refills) << AllocationCountScope();
    Reopen();
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 59);
    EXPECT_EQ(Prefs::GetFloat("volume"), 29.5f);
    EXPECT_EQ(Prefs::GetInt("RecordDriftScore03"), 3);
    EXPECT_EQ(Prefs::GetInt("RecordDriftScore59"), 59);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(PrefsTest, OpenReplacesValuesSetInMemoryBeforeIt) {
    Prefs::SetInt("fromATool", 3);
    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_FALSE(Prefs::HasKey("fromATool"));
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("fromATool"));
}

TEST_F(PrefsTest, KeysWithQuotesAndSqlAreStoredAsPlainKeys) {
    using namespace std::string_literals;
    const std::vector<std::string> keys = {
        "'", "\"", ";", "--", "%", "_", "*", "\\", "",
        "'); DROP TABLE prefs; --",
        "x' OR '1'='1",
        "\" OR 1=1; DELETE FROM prefs WHERE \"\"=\"",
        "HatAccessoryIndex3",
        "a\0b"s,         // an embedded NUL must not cut the key to "a"
        "a",
        "\xff\xfe",      // not UTF-8: still just bytes
        "ключ 鍵"};
    ASSERT_TRUE(Prefs::Open(dir.string()));
    for (size_t i = 0; i < keys.size(); ++i) Prefs::SetInt(keys[i], static_cast<int32_t>(i) + 100);
    ASSERT_TRUE(Prefs::Save());
    // Deleting a key that looks like a pattern or a condition deletes that key alone.
    Prefs::DeleteKey("%");
    Prefs::DeleteKey("x' OR '1'='1");
    ASSERT_TRUE(Prefs::Save());

    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) {
        bool deleted = keys[i] == "%" || keys[i] == "x' OR '1'='1";
        EXPECT_EQ(Prefs::HasKey(keys[i]), !deleted) << "key #" << i;
        EXPECT_EQ(Prefs::GetInt(keys[i], -1), deleted ? -1 : static_cast<int32_t>(i) + 100) << "key #" << i;
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PrefsTest, ValuesSetAfterTheLastSaveAreLostWhenTheProcessDies) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs::Open(dir.string());
        Prefs::SetInt("TotalMoney", 100);
        Prefs::Save();
        Prefs::SetInt("TotalMoney", 900);
        Prefs::SetInt("currentQuestIndex", 4);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 100);
    EXPECT_FALSE(Prefs::HasKey("currentQuestIndex"));
    EXPECT_TRUE(warnings.empty());
}

// A child saves in a loop and reports each value once Save() has returned. It is killed at a different
// point of a Save() in each round (a fraction of the measured time between reports after a report), so
// some kills land inside a transaction. The store must reopen intact with at least the last reported
// value, and the keys of one Save() must come back together.
TEST_F(PrefsTest, SigkillDuringSavesKeepsEveryFlushedValue) {
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path roundDir = dir / ("round" + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            if (!Prefs::Open(roundDir.string())) _exit(2);
            // Bounded, so an orphaned child still stops by itself.
            for (int32_t i = 1; i <= 1000000; ++i) {
                Prefs::SetInt("counter", i);
                Prefs::SetFloat("half", static_cast<float>(i) * 0.5f);
                Prefs::SetInt("slot" + std::to_string(i % 40), i);
                if (!Prefs::Save()) _exit(3);
                if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
            }
            _exit(0);
        }
        close(fds[1]);
        using Clock = std::chrono::steady_clock;
        int32_t lastFlushed = 0;
        Clock::time_point start{};
        constexpr int kReads = 30;
        for (int n = 0; n < kReads; ++n) {
            int32_t value = 0;
            ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
            lastFlushed = value;
            if (n == 9) start = Clock::now();  // the first saves include opening: not timed
        }
        const auto perSave = (Clock::now() - start) / (kReads - 10);
        std::this_thread::sleep_for(perSave * (round * 2 + 1) / (kRounds * 2));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);

        ASSERT_TRUE(Prefs::Open(roundDir.string()));
        int32_t counter = Prefs::GetInt("counter");
        EXPECT_GE(counter, lastFlushed);
        EXPECT_EQ(Prefs::GetFloat("half"), static_cast<float>(counter) * 0.5f);
        EXPECT_EQ(Prefs::GetInt("slot" + std::to_string(counter % 40)), counter);
        Prefs::Close();
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_TRUE(CorruptFiles().empty());
    }
}

// A real store with enough rows to span many pages, as bytes.
std::string RealStoreBytes(const fs::path& scratch) {
    Prefs::Open(scratch.string());
    for (int i = 0; i < 400; ++i) Prefs::SetInt("HatAccessoryIndex" + std::string(100, 'x') + std::to_string(i), i);
    Prefs::Close();
    return ReadFile(scratch / "settings.db");
}

TEST_F(PrefsTest, CorruptStoreIsMovedAsideAndAFreshOneStarted) {
    const std::string real = RealStoreBytes(dir / "scratch");
    ASSERT_GT(real.size(), 8u * 4096u);
    std::string garbage(5000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);

    struct Case {
        const char* name;
        std::string bytes;         // written as settings.db; empty to build it with SQL instead
        const char* sql = nullptr;
        std::string wal;           // a -wal beside it, which must move along with it
    };
    const std::vector<Case> cases = {
        {"garbage bytes", garbage, nullptr, std::string(3000, 'w')},
        {"real store cut in half", real.substr(0, real.size() / 2)},
        {"real store cut to its first page", real.substr(0, 4096)},
        {"real store cut inside its header", real.substr(0, 60)},
        {"a table of another shape", "", "CREATE TABLE prefs (k TEXT, v INTEGER)"},
        {"another table beside ours", "",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value ANY) STRICT, WITHOUT ROWID;"
         "CREATE TABLE notes (n)"},
        // Keys out of order and a type gone null, which SQLite's quick check passes.
        {"rows out of key order", ReadFile(SB_TEST_FIXTURES "/fuzz/store/rows-out-of-key-order")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Store());
        for (const fs::path& old : CorruptFiles()) fs::remove(old);
        fs::remove(dir / "settings.db-wal");
        fs::remove(dir / "settings.db-shm");
        warnings.clear();
        if (c.sql) {
            Exec(Store(), c.sql);
        } else {
            WriteFile(Store(), c.bytes);
        }
        if (!c.wal.empty()) WriteFile(dir / "settings.db-wal", c.wal);
        const std::string original = ReadFile(Store());

        ASSERT_TRUE(Prefs::Open(dir.string()));
        std::vector<fs::path> moved = CorruptFiles();
        ASSERT_FALSE(moved.empty());
        const fs::path& aside = moved.front();
        EXPECT_TRUE(ReadFile(aside) == original) << "the moved file differs from the original";
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
        if (!c.wal.empty()) {
            EXPECT_TRUE(ReadFile(aside.string() + "-wal") == c.wal) << "the moved -wal differs";
        }

        EXPECT_FALSE(Prefs::HasKey("HatAccessoryIndex" + std::string(100, 'x') + "0"));
        Prefs::SetInt("TotalMoney", 70);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("TotalMoney"), 70);
        EXPECT_EQ(warnings.size(), 1u);
        Prefs::Close();
    }
}

// A hand-made table of our columns without our checks can hold rows the game never writes; those are
// skipped, and the good rows beside them still load. A row without a type once crashed the load.
TEST_F(PrefsTest, HandMadeRowsWithoutATypeOrOfAnotherRangeAreSkipped) {
    Exec(Store(),
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT, value ANY) STRICT, WITHOUT ROWID;"
         "INSERT INTO prefs VALUES ('TotalMoney', 'int', 250), ('OptionsVolume', 'float', 0.5),"
         " ('untyped', NULL, 3), ('wide', 'int', 2147483648), ('worded', 'int', 'five')");
    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_TRUE(CorruptFiles().empty());
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 250);
    EXPECT_EQ(Prefs::GetFloat("OptionsVolume"), 0.5f);
    for (const char* key : {"untyped", "wide", "worded"}) EXPECT_FALSE(Prefs::HasKey(key)) << key;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("skipped 3 unreadable values"), std::string::npos) << warnings[0];
}

// A store SQLite can only read (here one of a write format newer than it knows) once opened as if
// good and then failed every save; it is left as it is, and the settings are kept in memory.
TEST_F(PrefsTest, StoreThatCanOnlyBeReadIsLeftInPlaceAndRunsInMemory) {
    std::string bytes = RealStoreBytes(dir / "scratch");
    bytes[18] = 4;  // the header's write format
    WriteFile(Store(), bytes);
    EXPECT_FALSE(Prefs::Open(dir.string()));
    EXPECT_FALSE(Prefs::IsOpen());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("can only be read"), std::string::npos) << warnings[0];
    EXPECT_TRUE(CorruptFiles().empty());
    Prefs::SetInt("TotalMoney", 5);
    EXPECT_TRUE(Prefs::Save());
    Prefs::Close();
    EXPECT_TRUE(ReadFile(Store()) == bytes) << "the file was changed";
}

TEST_F(PrefsTest, StoreLockedByAnotherProcessIsLeftInPlace) {
    ASSERT_TRUE(Prefs::Open(dir.string()));
    Prefs::SetInt("TotalMoney", 40);
    Prefs::Close();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Store().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(Prefs::Open(dir.string()));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(CorruptFiles().empty());
    Prefs::SetInt("TotalMoney", 1);  // in memory only: must not reach the file
    EXPECT_TRUE(Prefs::Save());
    sqlite3_close(other);

    ASSERT_TRUE(Prefs::Open(dir.string()));
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 40);
}

TEST_F(PrefsTest, FolderThatCannotBeMadeRunsInMemory) {
    WriteFile(dir / "plainFile", "x");
    EXPECT_FALSE(Prefs::Open((dir / "plainFile" / "streetbound").string()));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(Prefs::IsOpen());
    Prefs::SetInt("TotalMoney", 5);
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 5);
    EXPECT_TRUE(Prefs::Save());
}

// A full disk is stood in for by a file-size limit just above the write-ahead log's current size.
TEST_F(PrefsTest, FailedSaveKeepsChangesForTheNextSave) {
    ASSERT_TRUE(Prefs::Open(dir.string()));
    Prefs::SetInt("TotalMoney", 10);
    ASSERT_TRUE(Prefs::Save());
    const auto walSize = fs::file_size(dir / "settings.db-wal");

    auto key = [](int i) { return "GlassesAccessoryIndex" + std::string(200, 'g') + std::to_string(i); };
    for (int i = 0; i < 300; ++i) Prefs::SetInt(key(i), i);
    Prefs::SetInt("TotalMoney", 20);
    Prefs::DeleteKey("nothing");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = walSize + 1024;
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    bool saveResult = Prefs::Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(saveResult);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("kept"), std::string::npos) << warnings[0];
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 20);

    EXPECT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("TotalMoney"), 20);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(Prefs::GetInt(key(i), -1), i) << i;
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(CorruptFiles().empty());
}

TEST(PrefsDefaultDataDir, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/streetbound"},
        {nullptr, "/home/p", "/home/p/.local/share/streetbound"},
        {"", "/home/p", "/home/p/.local/share/streetbound"},
        {"relative/dir", "/home/p", "/home/p/.local/share/streetbound"},  // invalid for XDG: ignored
    };
    auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    const auto xdg = keep("XDG_DATA_HOME");
    const auto home = keep("HOME");
    for (const Case& c : cases) {
        put("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        put("HOME", std::string(c.home));
        EXPECT_EQ(Prefs::DefaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    put("XDG_DATA_HOME", xdg);
    put("HOME", home);
}

}  // namespace
}  // namespace sb
