// Saved settings: 32-bit integers and floats by string key, kept between runs in one SQLite file.
// Static and main-thread only, so any component can read and write them without a handle.
//
// Set values are visible at once; Save() makes every change since the last Save() durable in one
// transaction, so a crash or power cut loses at most what was set after the last Save() returned.
// Until Open() succeeds the values live in memory only and Save() succeeds without writing anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sb {

class Prefs {
public:
    // Opens or creates <dataDir>/settings.db (creating the folder) and loads every stored value,
    // replacing whatever was in memory. A store already open is saved and closed first.
    // A store that is unreadable or corrupt is moved aside to settings.db.corrupt-<UTC time> (with its
    // -wal and -shm files) and a fresh one is started; a store that cannot be made at all, or that
    // another process is holding locked, leaves Prefs in memory only. Each of those logs a warning.
    // Returns true when values are backed by the file.
    static bool Open(const std::string& dataDir);
    // Saves, closes the file and forgets every value (back to an empty in-memory state).
    static void Close();
    static bool IsOpen();
    // The file in use, empty when in memory only.
    static std::string StorePath();
    // $XDG_DATA_HOME/streetbound when that is an absolute path, else ~/.local/share/streetbound.
    static std::string DefaultDataDir();

    // A key stored with the other type reads as the default, as if absent.
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static void SetInt(std::string_view key, int32_t value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Commits every change since the last successful Save() in one transaction; durable on return.
    // On failure (disk full, I/O error) it logs a warning, keeps the changes pending for the next
    // Save() and returns false. In memory only it does nothing and returns true.
    static bool Save();
};

}  // namespace sb
