#include "platform/Prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <memory_resource>
#include <unordered_set>
#include <vector>

#include "platform/BlockPool.h"
#include "platform/Log.h"
#include "platform/SqliteMemory.h"

// The file holds one table, one row per key:
//
//   CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value ANY) STRICT, WITHOUT ROWID
//
// type is 'int' (value an INTEGER in the 32-bit range) or 'float' (value a REAL; NULL stands for NaN,
// which SQLite cannot store as a REAL). The whole table is read into memory at Open(); reads never touch
// the file, and Save() writes only the keys changed since the last Save().
//
// Durability: WAL journal with synchronous=FULL, so a commit is on disk when COMMIT returns, and a crash
// part-way through a Save() leaves the previous commit intact (the torn WAL tail is ignored on recovery).

namespace sb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "settings.db";
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value ANY,"
    " CHECK ((type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    "     OR (type = 'float' AND typeof(value) IN ('real', 'null')))"
    ") STRICT, WITHOUT ROWID";

struct Value {
    bool isFloat = false;
    int32_t i = 0;
    float f = 0.0f;
};

// Lets lookups take a string_view without building a string (Get is called every frame).
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Settings change all through play (the money, at every pick-up, and its save): the values' and the
// changed keys' nodes and strings come from a pool that keeps what a save or a delete frees, so that
// setting a key, even one never set before, allocates nothing but the pool's refills.
using ValueMap = std::pmr::unordered_map<std::pmr::string, Value, KeyHash, std::equal_to<>>;
using KeySet = std::pmr::unordered_set<std::pmr::string, KeyHash, std::equal_to<>>;

std::pmr::memory_resource* SettingsMemory() {
    // Never destroyed, like the values that hold it; a chunk of each size the values' nodes and
    // buckets come in, from the start.
    static constexpr BlockPool::Blocks kStart[] = {{48, 1}, {64, 1}, {112, 1}};
    static BlockPool* pool = new BlockPool(kStart);
    static BlockPoolResource* resource = new BlockPoolResource(*pool);
    return resource;
}

std::string Describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    const char* detail = db ? sqlite3_errmsg(db) : nullptr;
    if (detail && text != detail) text += std::string(": ") + detail;
    return text;
}

// Codes that say nothing about the file's contents: a lock held by another process, no memory, no
// permission. Moving such a file aside would take a good store away from the player (or from the other
// running copy of the game), so these leave it where it is and run in memory.
bool LeavesFileAlone(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN: return true;
        default: return false;
    }
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Failure while opening: the SQLite code (0 when the file opened but its contents are wrong) and why.
struct OpenError {
    int code = 0;
    std::string reason;
};

// An open connection to settings.db with the statements Save() needs, prepared once.
class Store {
public:
    explicit Store(std::string path) : _path(std::move(path)) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        // Statements first: a connection with live statements does not close.
        for (Statement* s : {&_begin, &_commit, &_rollback, &_upsert, &_remove, &_clear}) {
            sqlite3_finalize(s->stmt);
            s->stmt = nullptr;
        }
        sqlite3_close(_db);
    }

    const std::string& Path() const { return _path; }

    // Opens the file, checks it and reads every row into `out`.
    std::optional<OpenError> Open(ValueMap& out) {
        // Normally done while the program starts; here too, so that no build leaves it out.
        InstallSqliteMemory();
        int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(rc);
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, kBusyTimeoutMs);
        // The file is outside input: no schema-level code may run, and no writes to its internals.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

        // Until the file has passed its checks, closing must not checkpoint a -wal into it (or delete
        // the -wal): a corrupt store is kept exactly as it was found.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        // Read-only checks first, so a file of another shape is not switched to WAL before it is kept.
        // The full check: the quick one misses rows out of key order, which make lookups by key miss.
        std::vector<std::string> rows;
        if (auto e = Query("PRAGMA integrity_check", rows)) return e;
        if (rows.size() != 1 || rows[0] != "ok")
            return OpenError{0, "integrity check failed: " + (rows.empty() ? std::string("no result") : rows[0])};
        // SQLite opens a file it may not write (write-protected, or of a newer write format) for
        // reading alone; every Save() would then fail. Such a file is left as it is, like a locked one.
        if (sqlite3_db_readonly(_db, "main") == 1) return OpenError{SQLITE_READONLY, "the file can only be read"};
        bool isEmpty = false;
        if (auto e = CheckShape(isEmpty)) return e;

        if (auto e = Query("PRAGMA journal_mode=WAL", rows)) return e;
        if (rows.empty() || rows[0] != "wal")
            Log::Warning("settings store " + _path + " could not use a write-ahead log (journal mode " +
                         (rows.empty() ? std::string("unknown") : rows[0]) + ")");
        if (auto e = Query("PRAGMA synchronous=FULL", rows)) return e;
        if (isEmpty) {
            rc = sqlite3_exec(_db, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Fail(rc);
        }
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

        if (auto e = Prepare("BEGIN IMMEDIATE", _begin)) return e;
        if (auto e = Prepare("COMMIT", _commit)) return e;
        if (auto e = Prepare("ROLLBACK", _rollback)) return e;
        if (auto e = Prepare("INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                             "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                             _upsert))
            return e;
        if (auto e = Prepare("DELETE FROM prefs WHERE key = ?1", _remove)) return e;
        if (auto e = Prepare("DELETE FROM prefs", _clear)) return e;
        return Load(out);
    }

    // Writes the changed keys (and a pending delete-all) in one transaction. Returns the error, if any;
    // the transaction is then rolled back and the file holds what it held before.
    std::optional<std::string> Write(const ValueMap& values, const KeySet& dirty, bool isClearPending) {
        int rc = Run(_begin.stmt);
        if (rc == SQLITE_DONE && isClearPending) rc = Run(_clear.stmt);
        for (auto it = dirty.begin(); rc == SQLITE_DONE && it != dirty.end(); ++it) {
            const std::pmr::string& key = *it;
            auto found = values.find(key);
            if (found == values.end()) {
                sqlite3_bind_text64(_remove.stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
                rc = Run(_remove.stmt);
                continue;
            }
            const Value& v = found->second;
            sqlite3_bind_text64(_upsert.stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_text(_upsert.stmt, 2, v.isFloat ? "float" : "int", -1, SQLITE_STATIC);
            if (!v.isFloat)
                sqlite3_bind_int(_upsert.stmt, 3, v.i);
            else if (std::isnan(v.f))
                sqlite3_bind_null(_upsert.stmt, 3);
            else
                sqlite3_bind_double(_upsert.stmt, 3, v.f);
            rc = Run(_upsert.stmt);
        }
        if (rc == SQLITE_DONE) rc = Run(_commit.stmt);
        if (rc == SQLITE_DONE) return std::nullopt;
        std::string error = Describe(_db, rc);
        if (!sqlite3_get_autocommit(_db)) Run(_rollback.stmt);
        return error;
    }

private:
    OpenError Fail(int rc) const { return OpenError{rc, Describe(_db, rc)}; }

    // Steps a statement to the end and resets it; SQLITE_DONE on success.
    static int Run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    std::optional<OpenError> Prepare(const char* sql, Statement& out) {
        int rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out.stmt, nullptr);
        if (rc != SQLITE_OK) return Fail(rc);
        return std::nullopt;
    }

    // Runs a fixed statement and collects the first column of each row as text.
    std::optional<OpenError> Query(const char* sql, std::vector<std::string>& rows) {
        rows.clear();
        Statement s;
        if (auto e = Prepare(sql, s)) return e;
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s.stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        if (rc != SQLITE_DONE) return Fail(rc);
        return std::nullopt;
    }

    // An empty file is fine (it gets the table); anything else must be exactly that table.
    std::optional<OpenError> CheckShape(bool& isEmpty) {
        Statement objects;
        if (auto e = Prepare("SELECT type || ' ' || name FROM sqlite_schema", objects)) return e;
        std::vector<std::string> found;
        int rc;
        while ((rc = sqlite3_step(objects.stmt)) == SQLITE_ROW)
            found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(objects.stmt, 0)));
        if (rc != SQLITE_DONE) return Fail(rc);
        isEmpty = found.empty();
        if (isEmpty) return std::nullopt;
        if (found.size() != 1 || found[0] != "table prefs")
            return OpenError{0, "unexpected contents (" + found[0] + (found.size() > 1 ? ", ..." : "") + ")"};

        Statement columns;
        if (auto e = Prepare("SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", columns)) return e;
        std::string shape;
        while ((rc = sqlite3_step(columns.stmt)) == SQLITE_ROW) {
            shape += reinterpret_cast<const char*>(sqlite3_column_text(columns.stmt, 0));
            shape += ' ';
            shape += reinterpret_cast<const char*>(sqlite3_column_text(columns.stmt, 1));
            if (sqlite3_column_int(columns.stmt, 2) != 0) shape += " pk";
            shape += ';';
        }
        if (rc != SQLITE_DONE) return Fail(rc);
        if (shape != "key TEXT pk;type TEXT;value ANY;") return OpenError{0, "wrong table shape (" + shape + ")"};
        return std::nullopt;
    }

    std::optional<OpenError> Load(ValueMap& out) {
        Statement rows;
        if (auto e = Prepare("SELECT key, type, value FROM prefs", rows)) return e;
        int rc;
        int skipped = 0;
        while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
            const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(rows.stmt, 0));
            std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(rows.stmt, 0)));
            // A hand-made table may lack our NOT NULL: a row without a type is unreadable, not a crash.
            const char* typeText = reinterpret_cast<const char*>(sqlite3_column_text(rows.stmt, 1));
            std::string_view type = typeText ? typeText : "";
            int storage = sqlite3_column_type(rows.stmt, 2);
            Value v;
            if (type == "int" && storage == SQLITE_INTEGER) {
                sqlite3_int64 i = sqlite3_column_int64(rows.stmt, 2);
                if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
                    ++skipped;
                    continue;
                }
                v.i = static_cast<int32_t>(i);
            } else if (type == "float" && storage == SQLITE_NULL) {
                v.isFloat = true;
                v.f = std::numeric_limits<float>::quiet_NaN();
            } else if (type == "float" && storage == SQLITE_FLOAT) {
                v.isFloat = true;
                v.f = static_cast<float>(sqlite3_column_double(rows.stmt, 2));
            } else {
                ++skipped;
                continue;
            }
            out.insert_or_assign(std::pmr::string(key, out.get_allocator()), v);
        }
        if (rc != SQLITE_DONE) return Fail(rc);
        // Only a hand-edited file with checks switched off gets here; the other rows are still good.
        if (skipped > 0)
            Log::Warning("settings store " + _path + ": skipped " + std::to_string(skipped) + " unreadable values");
        return std::nullopt;
    }

    std::string _path;
    sqlite3* _db = nullptr;
    Statement _begin, _commit, _rollback, _upsert, _remove, _clear;
};

struct PrefsState {
    ValueMap values{SettingsMemory()};
    // Keys changed since the last Save(), present or deleted; only kept while a store is open.
    KeySet dirty{SettingsMemory()};
    bool isClearPending = false;
    std::unique_ptr<Store> store;
};

PrefsState& State() {
    static PrefsState s;
    return s;
}

void MarkDirty(std::string_view key) {
    PrefsState& s = State();
    if (!s.store) return;
    if (s.dirty.find(key) == s.dirty.end()) s.dirty.emplace(key);
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Renames the store and its -wal and -shm files to <path>.corrupt-<UTC time>[-N]. Returns the new name
// of the store, or nothing when it could not be done. A -wal left behind would be replayed into the fresh
// store, so one that can be neither moved nor removed counts as a failure.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + UtcStamp();
    std::string target = base;
    for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
        target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = path + suffix;
        if (!Exists(side)) continue;
        fs::rename(side, target + suffix, ec);
        if (ec) fs::remove(side, ec);
        if (Exists(side)) {
            error = "cannot move " + side + ": " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

}  // namespace

bool Prefs::Open(const std::string& dataDir) {
    PrefsState& s = State();
    if (s.store) Close();
    s.values.clear();
    s.dirty.clear();
    s.isClearPending = false;

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Warning("cannot create the settings folder " + dataDir + " (" + ec.message() +
                     "); settings will not be kept this run");
        return false;
    }
    const std::string path = (fs::path(dataDir) / kFileName).string();

    ValueMap loaded{SettingsMemory()};
    auto store = std::make_unique<Store>(path);
    std::optional<OpenError> error = store->Open(loaded);
    if (!error) {
        s.values = std::move(loaded);
        s.store = std::move(store);
        return true;
    }
    store.reset();  // closes the file before it is moved

    if (LeavesFileAlone(error->code) || !Exists(path)) {
        Log::Warning("cannot open the settings store " + path + " (" + error->reason +
                     "); settings will not be kept this run");
        return false;
    }

    std::string moveError;
    std::optional<std::string> movedTo = MoveAside(path, moveError);
    if (!movedTo) {
        Log::Warning("the settings store " + path + " is unreadable (" + error->reason +
                     ") and could not be moved aside (" + moveError + "); settings will not be kept this run");
        return false;
    }
    Log::Warning("the settings store " + path + " is unreadable (" + error->reason + "); moved it to " +
                 *movedTo + " and started a fresh one");

    loaded.clear();
    store = std::make_unique<Store>(path);
    if (auto fresh = store->Open(loaded)) {
        Log::Warning("cannot create a fresh settings store " + path + " (" + fresh->reason +
                     "); settings will not be kept this run");
        return false;
    }
    s.values = std::move(loaded);
    s.store = std::move(store);
    return true;
}

void Prefs::Close() {
    PrefsState& s = State();
    if (s.store && !Save())
        Log::Warning("settings changed since the last save are lost: the store " + s.store->Path() +
                     " could not be written");
    s.store.reset();
    s.values.clear();
    s.dirty.clear();
    s.isClearPending = false;
}

bool Prefs::IsOpen() { return State().store != nullptr; }

std::string Prefs::StorePath() {
    const PrefsState& s = State();
    return s.store ? s.store->Path() : std::string();
}

std::string Prefs::DefaultDataDir() {
    // XDG says a relative XDG_DATA_HOME is invalid and is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "streetbound").string();
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* result = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
            home = result->pw_dir;
    }
    // No home at all (a bare service account): keep the settings beside the working directory.
    if (home.empty()) return "streetbound-data";
    return (fs::path(home) / ".local" / "share" / "streetbound").string();
}

int32_t Prefs::GetInt(std::string_view key, int32_t defaultValue) {
    const ValueMap& values = State().values;
    auto it = values.find(key);
    return it != values.end() && !it->second.isFloat ? it->second.i : defaultValue;
}

void Prefs::SetInt(std::string_view key, int32_t value) {
    ValueMap& values = State().values;
    auto it = values.find(key);
    if (it == values.end()) it = values.emplace(key, Value{}).first;
    it->second = Value{false, value, 0.0f};
    MarkDirty(key);
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    const ValueMap& values = State().values;
    auto it = values.find(key);
    return it != values.end() && it->second.isFloat ? it->second.f : defaultValue;
}

void Prefs::SetFloat(std::string_view key, float value) {
    ValueMap& values = State().values;
    auto it = values.find(key);
    if (it == values.end()) it = values.emplace(key, Value{}).first;
    it->second = Value{true, 0, value};
    MarkDirty(key);
}

bool Prefs::HasKey(std::string_view key) {
    const ValueMap& values = State().values;
    return values.find(key) != values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    ValueMap& values = State().values;
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    MarkDirty(key);
}

void Prefs::DeleteAll() {
    PrefsState& s = State();
    s.values.clear();
    s.dirty.clear();
    s.isClearPending = s.store != nullptr;
}

bool Prefs::Save() {
    PrefsState& s = State();
    if (!s.store || (s.dirty.empty() && !s.isClearPending)) return true;
    if (auto error = s.store->Write(s.values, s.dirty, s.isClearPending)) {
        Log::Warning("cannot save settings to " + s.store->Path() + " (" + *error + "); " +
                     std::to_string(s.dirty.size()) + " changed keys are kept for the next save");
        return false;
    }
    s.dirty.clear();
    s.isClearPending = false;
    return true;
}

}  // namespace sb
