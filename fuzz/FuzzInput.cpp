/*
 * Gives the fuzz targets a disposable place to load from and a common way to fail. The first call
 * to ScratchAssets registers the types, quiets the log, creates the folder through ScratchFolder
 * and copies the asset tree into it; later calls return the same path. Targets then overwrite
 * files in that copy with WriteFile, so the source tree is left alone. Broken expectations end in
 * Fault, which aborts.
 */
#include "fuzz/FuzzInput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Run.h"
#include "platform/Log.h"
#include "platform/Registry.h"

#ifndef SB_SOURCE_DIR
#error "SB_SOURCE_DIR names the source tree whose assets the targets start from"
#endif

namespace sbfuzz {

namespace fs = std::filesystem;

namespace {
std::string MakeScratchFolder() {
    // Inputs are written and stores synced thousands of times a second: a RAM disk keeps that off the disk.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "sb-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) Fault("cannot make a scratch folder under " + base.string());
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(ScratchFolder(), ignored);
    });
    return pattern;
}
}  // namespace

const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors would.
    static const std::string* folder = new std::string(MakeScratchFolder());
    return *folder;
}

const std::string& ScratchAssets() {
    static const std::string assets = [] {
        sb::RegisterAllTypes();
        sb::Log::SetQuiet(true);
        fs::path copy = fs::path(ScratchFolder()) / "assets";
        std::error_code ec;
        fs::copy(fs::path(SB_SOURCE_DIR) / "assets", copy, fs::copy_options::recursive, ec);
        if (ec) Fault("cannot copy the assets: " + ec.message());
        return copy.string();
    }();
    return assets;
}

// Folder errors are not checked separately: without the parent folder the stream fails to open,
// and the test of the stream below reports it.
void WriteFile(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fault("cannot write " + path);
}

void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A caller that passes issues.empty() as isLoaded, as the project.json target does, can only trip
// the loop at the end.
void RequireNamedProblems(bool isLoaded, const std::vector<sb::LoadIssue>& issues, std::string_view what) {
    if (!isLoaded && issues.empty()) Fault(std::string(what) + " was rejected without a problem");
    if (isLoaded && !issues.empty()) Fault(std::string(what) + " was loaded with problems: " + issues.front().ToString());
    for (const auto& issue : issues)
        if (issue.file.empty() || issue.message.empty()) Fault(std::string(what) + ": a problem without its file or message: " + issue.ToString());
}

}  // namespace sbfuzz
