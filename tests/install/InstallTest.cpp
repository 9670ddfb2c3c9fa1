// The game as a player installs it: the Debian package of this build (cpack), unpacked into a scratch
// root, runs from there with nothing of the source tree or the build in reach (another working
// folder, another home): a headless run, and the asset check of the installed assets. The package
// names the libraries and the font the game needs, and its desktop entry and software-centre
// metadata pass their validators. Without cpack the build is installed with cmake --install instead.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"

namespace fs = std::filesystem;
using sbtest::HasCommand;
using sbtest::Quoted;
using sbtest::RunCommand;
using Result = sbtest::RunResult;

namespace {

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("sb-install-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "pkg");
        fs::create_directories(root / "elsewhere");
        isPackaged = HasCommand("cpack") && HasCommand("dpkg-deb") && HasCommand("dpkg-shlibdeps");
        if (isPackaged) {
            Result made = RunCommand("cpack --config " SB_BUILD_DIR "/CPackConfig.cmake -G DEB -B " + Quoted(root / "pkg"));
            ASSERT_EQ(made.status, 0) << made.output;
            for (const auto& e : fs::directory_iterator(root / "pkg"))
                if (e.path().extension() == ".deb") deb = e.path();
            ASSERT_FALSE(deb.empty()) << made.output;
            Result unpacked = RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root / "fs"));
            ASSERT_EQ(unpacked.status, 0) << unpacked.output;
        } else {
            Result installed = RunCommand("DESTDIR=" + Quoted(root / "fs") + " cmake --install " SB_BUILD_DIR " --prefix /usr");
            ASSERT_EQ(installed.status, 0) << installed.output;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    // The installed executable, run from a folder of its own with a home of its own.
    static Result Game(const std::string& args) {
        return RunCommand("cd " + Quoted(root / "elsewhere") + " && env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME=" +
                          Quoted(root / "home") + " " + Quoted(root / "fs/usr/bin/streetbound") + " " + args);
    }

    static inline fs::path root, deb;
    static inline bool isPackaged = false;
};

}  // namespace

TEST_F(Installed, TheGameRunsFromAnywhereWithItsOwnAssets) {
    Result run = Game("--headless --frames 60 --inspect Player.activeSelf");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("{\"Player.activeSelf\":true}"), std::string::npos) << run.output;

    Result check = Game("--check-assets");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("every asset in " + (root / "fs/usr/share/streetbound/assets").string()), std::string::npos)
        << "the assets beside the installed executable: " << check.output;
    EXPECT_TRUE(fs::exists(root / "home/.local/share/streetbound/settings.db")) << "saved settings in the player's home";
}

TEST_F(Installed, ThePackageNamesWhatTheGameNeeds) {
    if (!isPackaged) GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps is missing (tools/setup installs dpkg-dev); installed with cmake --install";
    Result depends = RunCommand("dpkg-deb -f " + Quoted(deb) + " Depends");
    ASSERT_EQ(depends.status, 0) << depends.output;
    for (const char* package : {"libsdl2-2.0-0", "libepoxy0", "libbullet", "librecast1", "libsqlite3-0", "fonts-dejavu-core", "libgl1"})
        EXPECT_NE(depends.output.find(package), std::string::npos) << package << " in " << depends.output;
    for (const char* file : {"usr/share/applications/org.streetbound.Streetbound.desktop",
                             "usr/share/metainfo/org.streetbound.Streetbound.metainfo.xml",
                             "usr/share/icons/hicolor/256x256/apps/streetbound.png",
                             "usr/share/icons/hicolor/scalable/apps/streetbound.svg"})
        EXPECT_TRUE(fs::exists(root / "fs" / file)) << file;
}

TEST_F(Installed, TheDesktopEntryAndTheMetadataPassTheirValidators) {
    struct Check {
        const char* tool;
        const char* command;  // the file follows
        const char* file;
        const char* package;  // what tools/setup installs for it
    };
    const Check checks[] = {
        {"desktop-file-validate", "desktop-file-validate", "usr/share/applications/org.streetbound.Streetbound.desktop", "desktop-file-utils"},
        {"appstreamcli", "appstreamcli validate --no-net", "usr/share/metainfo/org.streetbound.Streetbound.metainfo.xml", "appstream"},
    };
    int checked = 0;
    for (const Check& c : checks) {
        if (!HasCommand(c.tool)) {
            std::printf("%s is not installed (tools/setup installs %s): not checked\n", c.tool, c.package);
            continue;
        }
        Result r = RunCommand(std::string(c.command) + " " + Quoted(root / "fs" / c.file));
        EXPECT_EQ(r.status, 0) << c.file << ":\n" << r.output;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed (tools/setup installs them)";
}
