// What every fuzz target shares: the game's types registered, a scratch copy of the shipped assets that
// an input is written into under the name the game reads it by, and the rule each target checks: an
// input is either loaded or rejected with a problem that says what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sb {
struct LoadIssue;
}

namespace sbfuzz {

// A folder of this process's own (on a RAM disk where there is one), removed when the process exits.
const std::string& ScratchFolder();
// The scratch copy of the shipped assets, made once per process; the game's types are registered and
// its log is quiet by the time this returns.
const std::string& ScratchAssets();

void WriteFile(const std::string& path, std::string_view bytes);
inline std::string_view Bytes(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Stops the run with `what` on standard error (a finding for libFuzzer and for the replay driver).
[[noreturn]] void Fault(const std::string& what);
// A load that failed must say why, and every problem must name its file and say what is wrong.
void RequireNamedProblems(bool isLoaded, const std::vector<sb::LoadIssue>& issues, std::string_view what);

}  // namespace sbfuzz
