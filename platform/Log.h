// Diagnostic log lines. Few, and nothing in the game depends on them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sb {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Every line goes to standard error (warnings and up unless verbose) and to each sink.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static void SetVerbose(bool verbose);
    static void SetQuiet(bool quiet);  // nothing on standard error; sinks still get every line
};

}  // namespace sb
