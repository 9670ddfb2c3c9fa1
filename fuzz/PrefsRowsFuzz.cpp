// The saved-settings store as a good file whose table holds any rows: the input is read as a list of
// rows (any key, any type text or none, a value of any SQLite storage class), written with the table's
// checks switched off into a store the game made or into a hand-made table of the same columns, as
// a hand edit or another program might, and then opened as the game opens it. Rows of a known type
// with a value that fits must read back as written.
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "fuzz/FuzzInput.h"
#include "fuzz/PrefsCheck.h"
#include "platform/Prefs.h"

namespace {

// Takes what it is asked for from the front of the input; zeros once the input runs out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _at >= _size; }
    uint8_t Byte() { return _at < _size ? _data[_at++] : 0; }
    std::string Text(size_t most) {
        size_t n = std::min<size_t>(Byte() % (most + 1), _size - std::min(_at, _size));
        std::string s(reinterpret_cast<const char*>(_data + _at), n);
        _at += n;
        return s;
    }
    template <class T>
    T Number() {
        T v{};
        unsigned char bytes[sizeof(T)] = {};
        for (auto& b : bytes) b = Byte();
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

struct Expected {
    bool isFloat = false;
    int32_t i = 0;
    float f = 0;
};

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) sbfuzz::Fault(std::string(sql) + ": " + sqlite3_errmsg(db));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = sbfuzz::EmptyStoreFolder();
    Reader in(data, size);
    // The game's own table, or one of the same columns without its constraints (a hand-made store,
    // which the game takes for its own shape).
    const bool isLoose = in.Byte() % 2 == 1;
    if (!isLoose) {
        if (!sb::Prefs::Open(folder)) sbfuzz::Fault("a fresh store does not open");
        sb::Prefs::Close();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/settings.db").c_str(), &db) != SQLITE_OK) sbfuzz::Fault("the store does not open in SQLite");
    if (isLoose) Exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY, type TEXT, value ANY) STRICT, WITHOUT ROWID");
    Exec(db, "PRAGMA ignore_check_constraints = ON");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &insert, nullptr) != SQLITE_OK)
        sbfuzz::Fault(std::string("cannot prepare the insert: ") + sqlite3_errmsg(db));
    std::map<std::string, std::optional<Expected>> expected;  // nullopt: a row the game may skip
    for (int row = 0; row < 64 && !in.empty(); ++row) {
        std::string key = in.Text(40);
        uint8_t typeChoice = in.Byte() % 5;
        std::string type = typeChoice == 0 ? "int" : typeChoice == 1 ? "float" : typeChoice == 2 ? in.Text(8) : "INT";
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (typeChoice == 4) {
            type = "(none)";
            sqlite3_bind_null(insert, 2);
        } else {
            sqlite3_bind_text(insert, 2, type.data(), static_cast<int>(type.size()), SQLITE_TRANSIENT);
        }
        std::optional<Expected> value;
        switch (in.Byte() % 6) {
            case 0: {
                auto i = in.Number<int32_t>();
                sqlite3_bind_int64(insert, 3, i);
                if (type == "int") value = Expected{false, i, 0};
                break;
            }
            case 1: sqlite3_bind_int64(insert, 3, in.Number<int64_t>()); break;
            case 2: {
                auto d = in.Number<double>();
                sqlite3_bind_double(insert, 3, d);
                if (type == "float" && std::isfinite(d) && std::fabs(d) <= 3.0e38) value = Expected{true, 0, static_cast<float>(d)};
                break;
            }
            case 3: {
                std::string text = in.Text(16);
                sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case 4: {
                std::string blob = in.Text(16);
                sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            default: sqlite3_bind_null(insert, 3); break;
        }
        // Rows SQLite itself refuses (the table is STRICT) are simply not there.
        if (sqlite3_step(insert) == SQLITE_DONE) expected[key] = value;
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);

    std::vector<std::string> warnings;
    if (!sbfuzz::OpenStoreAsTheGameDoes(folder, warnings)) sbfuzz::Fault("a store of the game's own shape did not open");
    // Rows against the game's own checks fail SQLite's integrity check, and such a store is moved
    // aside (the warning naming it is checked above); a table without checks has nothing to fail.
    if (!sbfuzz::CorruptFiles(folder).empty()) {
        if (isLoose) sbfuzz::Fault("a hand-made store of the game's columns was moved aside: " + warnings.front());
        expected.clear();
    }
    for (const auto& [key, value] : expected) {
        if (!value) continue;
        if (!sb::Prefs::HasKey(key)) sbfuzz::Fault("the stored key \"" + key + "\" did not load");
        bool isSame = value->isFloat ? sb::Prefs::GetFloat(key, 1.0f) == value->f
                                     : sb::Prefs::GetInt(key, value->i ^ 1) == value->i;
        if (!isSame) sbfuzz::Fault("the stored key \"" + key + "\" loaded another value");
    }
    sbfuzz::RequireStoreKeepsWorking(folder);
    sb::Prefs::Close();
    return 0;
}
