// The fuzz targets' driver where libFuzzer is not there (the gcc sanitizer build that CI runs): every
// seed once as it is, then simple mutations of the seeds in turn (bit flips, bytes and JSON tokens put
// in, ranges cut or doubled, truncation), from a fixed random seed so a run can be repeated.
//
//   fuzz_<name> [-runs=N] [-max_total_time=S] [-seed=K] FILE|DIR|@LIST...
//
// N mutations in all (default 2000), stopping early after S seconds; @LIST is a file naming one input
// file or folder a line. A finding aborts the process, as under libFuzzer, and leaves the input that
// caused it in fuzz-crash.bin in the working folder. Meant for sanitizer builds, where an
// out-of-bounds read or undefined behaviour is a finding too.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// The input running now, kept where a crash handler can write it out.
const std::string* gCurrent = nullptr;
const char* gCrashFile = "fuzz-crash.bin";

void KeepCurrentInput() {
    if (!gCurrent) return;
    int fd = open(gCrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, gCurrent->data(), gCurrent->size());
    close(fd);
    if (written >= 0) {
        const char note[] = "replay: the input that failed is in fuzz-crash.bin\n";
        ssize_t ignored = write(2, note, sizeof note - 1);
        (void)ignored;
    }
}

// The sanitizers' runtime has it; weak, so a build without them still links.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

void OnAbort(int) {
    KeepCurrentInput();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

void AddInputs(const fs::path& path, std::vector<fs::path>& out) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(path, ec))
            if (e.is_regular_file()) found.push_back(e.path());
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(path, ec)) {
        out.push_back(path);
    } else {
        std::fprintf(stderr, "replay: no input at %s\n", path.c_str());
        std::exit(2);
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What loaders trip over most: structure, limits of number types, paths and the format's own keys.
constexpr std::string_view kTokens[] = {
    "null", "true", "false", "0", "-1", "1e999", "-1e999", "3.5e38", "1e-45", "2147483648", "-2147483649",
    "4294967296", "18446744073709551616", "0.5", "\"\"", "[]", "{}", "[[[[[[[[", "{\"a\":", "\"../\"", "\"/etc\"",
    "\"kind\"", "\"type\"", "\"template\"", "\"children\"", "\"components\"", "\"objects\"", "\"events\"", "\"frame\"",
    "\"\\u0000\"", "\"\\ud800\"", ",", ":", "\"",
};
constexpr uint8_t kBytes[] = {0, 1, 0x7f, 0x80, 0xff, '"', '{', '}', '[', ']', ',', ':', '-', '9', '.', 'e', '\\'};

std::string Mutate(std::string s, std::mt19937_64& rng) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    int count = 1 + static_cast<int>(pick(4));
    for (int m = 0; m < count; ++m) {
        size_t at = pick(s.size() + 1);
        switch (pick(7)) {
            case 0:
                if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
                break;
            case 1:
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(kBytes[pick(std::size(kBytes))]);
                break;
            case 2: s.erase(at, 1 + pick(16)); break;
            case 3: {
                size_t from = pick(s.size() + 1);
                s.insert(at, s.substr(from, 1 + pick(64)));
                break;
            }
            case 4: s.insert(at, kTokens[pick(std::size(kTokens))]); break;
            case 5: s.resize(at); break;
            default: {
                // A number in the text becomes another one.
                size_t digit = s.find_first_of("0123456789", at);
                if (digit == std::string::npos) break;
                size_t end = s.find_first_not_of("0123456789.eE+-", digit);
                s.replace(digit, (end == std::string::npos ? s.size() : end) - digit, kTokens[3 + pick(11)]);
                break;
            }
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 2000;
    double seconds = 0;
    uint64_t seed = 1;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("-runs=")) runs = std::stol(std::string(a.substr(6)));
        else if (a.starts_with("-max_total_time=")) seconds = std::stod(std::string(a.substr(16)));
        else if (a.starts_with("-seed=")) seed = std::stoull(std::string(a.substr(6)));
        else if (a.starts_with("@")) {
            std::ifstream list{std::string(a.substr(1))};
            for (std::string line; std::getline(list, line);)
                if (!line.empty()) AddInputs(line, inputs);
        } else if (a.starts_with("-")) {
            std::fprintf(stderr, "replay: unknown option %s\n", argv[i]);
            return 2;
        } else {
            AddInputs(a, inputs);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    std::vector<std::string> seeds;
    for (const auto& p : inputs) seeds.push_back(ReadFile(p));
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(KeepCurrentInput);
    signal(SIGABRT, OnAbort);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::fprintf(stderr, "replay: %s\n", inputs[i].c_str());
        gCurrent = &seeds[i];
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seeds[i].data()), seeds[i].size());
    }
    std::mt19937_64 rng(seed);
    long done = 0;
    for (; done < runs; ++done) {
        if (seconds > 0 && std::chrono::duration<double>(Clock::now() - start).count() > seconds) break;
        std::string input = Mutate(seeds[static_cast<size_t>(done) % seeds.size()], rng);
        gCurrent = &input;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::printf("replay: %zu inputs as they are and %ld mutations of them in %.1f s, no fault (seed %llu)\n", seeds.size(), done,
                std::chrono::duration<double>(Clock::now() - start).count(), static_cast<unsigned long long>(seed));
    return 0;
}
