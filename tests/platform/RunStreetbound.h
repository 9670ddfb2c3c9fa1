// Runs the streetbound executable with the given options, its saved settings in a folder of the
// test's (never the user's), and returns what it printed on standard output.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace sbtest {

inline std::string RunStreetbound(const std::string& args, int& status) {
    std::string data = (std::filesystem::temp_directory_path() / ("sb-data-" + std::to_string(::getpid()))).string();
    std::string cmd = std::string(SB_STREETBOUND_EXE) + " --data-dir " + data + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = p ? WEXITSTATUS(pclose(p)) : -1;
    return out;
}

}  // namespace sbtest
