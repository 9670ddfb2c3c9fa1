/*
 * Sends each log line to standard error, subject to the verbose and quiet flags, and then to the
 * registered sinks regardless of those flags. All of it works on one shared LogState.
 */
#include "platform/Log.h"

#include <cstdio>
#include <map>

namespace sb {

namespace {
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool verbose = false;
    bool quiet = false;
};
LogState& State() {
    // Built on first use, so logging works even from the constructors of other static objects.
    static LogState s;
    return s;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // Quiet wins over verbose. The message is printed with an explicit length because a
    // string_view need not end in a null character.
    if (!s.quiet && (s.verbose || level != LogLevel::Info))
        std::fprintf(stderr, "streetbound: %s: %.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    int id = State().nextId++;
    State().sinks.emplace(id, std::move(sink));
    return id;
}
void Log::RemoveSink(int id) { State().sinks.erase(id); }
void Log::SetVerbose(bool verbose) { State().verbose = verbose; }
void Log::SetQuiet(bool quiet) { State().quiet = quiet; }

}  // namespace sb
