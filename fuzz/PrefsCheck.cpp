/*
 * Checks a settings store from outside, by its folder, the log and the values it gives back. A
 * target empties the folder, puts a store there, opens it with OpenStoreAsTheGameDoes and, if that
 * succeeds, hands it still open to RequireStoreKeepsWorking. Each open is wrapped in a temporary
 * log sink that collects the lines above Info level. Prefs is shared by the whole process, so the
 * targets close it before the next input.
 */
#include "fuzz/PrefsCheck.h"

#include <filesystem>

#include "fuzz/FuzzInput.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace sbfuzz {

namespace fs = std::filesystem;

// The path is the same for each input, so what an earlier one left is deleted first.
std::string EmptyStoreFolder() {
    ScratchAssets();  // types registered, the log quiet
    fs::path folder = fs::path(ScratchFolder()) / "store";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) Fault("cannot make " + folder.string());
    return folder.string();
}

std::vector<std::string> CorruptFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        // The store's own file; its -wal and -shm move along with it.
        if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm")) found.push_back(name);
    }
    return found;
}

bool OpenStoreAsTheGameDoes(const std::string& folder, std::vector<std::string>& warnings) {
    int sink = sb::Log::AddSink([&](sb::LogLevel level, std::string_view line) {
        if (level != sb::LogLevel::Info) warnings.emplace_back(line);
    });
    bool isOpen = sb::Prefs::Open(folder);
    sb::Log::RemoveSink(sink);
    // The folder held no moved store before this open, so one found now was moved by it.
    std::vector<std::string> moved = CorruptFiles(folder);
    if (!moved.empty()) {
        bool isNamed = false;
        for (const auto& w : warnings) isNamed = isNamed || w.find(moved.front()) != std::string::npos;
        if (!isNamed) Fault("the store was moved aside to " + moved.front() + " without a warning naming it");
        if (!isOpen) Fault("a store moved aside was not replaced by a fresh one");
    }
    if (!isOpen && warnings.empty()) Fault("the store was not opened and nothing said why");
    return isOpen;
}

void RequireStoreKeepsWorking(const std::string& folder) {
    // Read everything a component might, as the game does at the start of a scene.
    sb::Prefs::GetInt("TotalMoney");
    sb::Prefs::GetFloat("OptionsVolume", 1.0f);
    sb::Prefs::SetInt("FuzzCheck", 12345);
    if (!sb::Prefs::Save()) Fault("a store that opened does not save");
    sb::Prefs::Close();
    // The first open may rightly have moved a store aside, so counts are compared: one before the
    // reopen must still be one after it.
    size_t movedBefore = CorruptFiles(folder).size();
    std::vector<std::string> warnings;
    int sink = sb::Log::AddSink([&](sb::LogLevel level, std::string_view line) {
        if (level != sb::LogLevel::Info) warnings.emplace_back(line);
    });
    bool isOpen = sb::Prefs::Open(folder);
    sb::Log::RemoveSink(sink);
    if (!isOpen) Fault("a store the game opened and saved does not open again");
    if (CorruptFiles(folder).size() != movedBefore) Fault("a store the game opened and saved was moved aside on the next open");
    if (sb::Prefs::GetInt("FuzzCheck") != 12345) Fault("a value saved into the store did not come back");
    // Two kinds of warning are tolerated on a reopen, recognised by the words "skipped" and
    // "write-ahead"; rewording those log messages would make this check fail.
    for (const auto& w : warnings)
        if (w.find("skipped") == std::string::npos && w.find("write-ahead") == std::string::npos) Fault("reopening a store the game saved warned: " + w);
    sb::Prefs::Close();
}

}  // namespace sbfuzz
