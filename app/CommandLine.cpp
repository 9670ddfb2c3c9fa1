/*
 * Turns the program's arguments into a CommandLine, or into a single error message. One pass from
 * left to right fills the fields, and numbers are read whole and checked for range on the spot.
 * Rules that link several options are tested after that pass, so the order they were typed in does
 * not matter. The first problem ends the work with an empty result; main then prints the message
 * with the usage text and exits with 64.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace sb {

// The defaults quoted here are plain text: a changed initializer in CommandLine.h, such as that of
// dt or seed, needs the same change here.
const char* UsageText() {
    return "usage: streetbound [options]\n"
           "  --headless            run without a window or sound (needs --frames or --script)\n"
           "  --frames N            run N frames, then exit\n"
           "  --dt S                frame time of a headless run in seconds (default 1/60)\n"
           "  --scene NAME          start in this scene instead of the start scene\n"
           "  --seed K              seed of the game's random numbers (default 1), and of the bot's\n"
           "  --bot                 a restless player plays the scene headless for --frames N, with\n"
           "                        invariants checked every frame; a breach ends the run (exit 5)\n"
           "  --data-dir DIR        where saved settings live (default $XDG_DATA_HOME/streetbound)\n"
           "  --assets DIR          where the assets are (default ./assets, else the installed ones)\n"
           "  --inspect PATH.field  print the final value of a field as JSON (repeatable)\n"
           "  --check-assets        check every asset file and exit; non-zero with the problems\n"
           "  --script FILE         feed timed input from a scenario script (docs/scenario-scripts.md);\n"
           "                        without --frames a headless run ends at the script's last frame,\n"
           "                        and in a window play goes on from there (with --screenshot the\n"
           "                        picture is of that frame, and the run ends)\n"
           "  --trace FILE          write the trace (JSON lines) here instead of standard output\n"
           "  --record FILE         write the window run's input (and a --script's) to FILE as a script\n"
           "                        with each frame's time; --headless --script FILE replays the run\n"
           "  --screenshot FILE     save a PNG of the last frame (of --frames, else of the --script)\n"
           "  --size WxH            window size (default: as the game last closed, else 1280x720)\n"
           "  --fullscreen          open the window full screen (default: as the game last closed)\n"
           "  --mouse-touch         the left mouse button acts as a finger on a touch screen\n"
           "  --debug-view          draw the physics and navigation outlines from the start (F3 toggles)\n"
           "  --profile             time every frame by stage and component type, and print the table\n"
           "                        at exit (to standard error when --inspect or a trace has standard output)\n"
           "  --verbose             print informational log lines too\n"
           "  --help                this text\n";
}

namespace {
// Succeeds only if the whole string is one number, so "", "12x" and "0.5s" fail. A failed call may
// still have changed `out`: "12x" read as an integer leaves 12 there. Callers therefore drop the
// whole CommandLine on false.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            double v = std::stod(s, &used);
            // stod stops quietly at the first character it can't use, and it accepts "inf" and
            // "nan"; both cases are refused here. Text with no number in it, or one too large for
            // a double, throws instead.
            if (used != s.size() || !std::isfinite(v)) return false;
            out = static_cast<T>(v);
            return true;
        } catch (...) {
            return false;
        }
    } else {
        // from_chars takes no leading space or plus sign, and a minus only for signed types, so
        // "-1" fails for the unsigned seed but parses for frames.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like: "--scene --bot" names a scene "--bot"
        // and starts no bot. Moving `i` on makes the loop skip the value, while `a` stays bound to
        // the option itself.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") c.headless = true;
        else if (a == "--check-assets") c.checkAssets = true;
        else if (a == "--help" || a == "-h") c.help = true;
        else if (a == "--fullscreen") c.fullscreen = true;
        else if (a == "--mouse-touch") c.mouseAsTouch = true;
        else if (a == "--verbose") c.verbose = true;
        else if (a == "--debug-view") c.debugView = true;
        else if (a == "--profile") c.profile = true;
        else if (a == "--bot") c.bot = true;
        else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            // Negative counts are refused because -1 in this field means that no count was given.
            // Zero is accepted and does count as given.
            if (!ParseNumber(v, c.frames) || c.frames < 0) { error = "--frames needs a whole number >= 0, not \"" + v + "\""; return std::nullopt; }
        } else if (a == "--dt") {
            if (!value(v)) return std::nullopt;
            // The range is tested on the stored float, so a positive value too small for a float
            // becomes 0 and is refused as well.
            if (!ParseNumber(v, c.dt) || c.dt <= 0 || c.dt > 1) { error = "--dt needs seconds in (0, 1], not \"" + v + "\""; return std::nullopt; }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, c.seed)) { error = "--seed needs a whole number >= 0, not \"" + v + "\""; return std::nullopt; }
            // Tells an explicit "--seed 1" from the default 1; ScenarioRunSeed lets only the
            // explicit one override a script's seed.
            c.isSeedSet = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            size_t x = v.find('x');
            // "1280x720" splits at index 4 into "1280" and "720". Only the first x splits, so
            // "800x600x2" leaves "600x2" for the height, which fails to parse. The npos test has
            // to come first, since npos + 1 wraps round to 0.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), c.width) || !ParseNumber(v.substr(x + 1), c.height) ||
                c.width < 64 || c.height < 64) {
                error = "--size needs WIDTHxHEIGHT, e.g. 1280x720, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--scene") { if (!value(c.scene)) return std::nullopt; }
        else if (a == "--data-dir") { if (!value(c.dataDir)) return std::nullopt; }
        else if (a == "--assets") { if (!value(c.assetsDir)) return std::nullopt; }
        else if (a == "--script") { if (!value(c.script)) return std::nullopt; }
        else if (a == "--trace") { if (!value(c.trace)) return std::nullopt; }
        else if (a == "--record") { if (!value(c.record)) return std::nullopt; }
        else if (a == "--screenshot") { if (!value(c.screenshot)) return std::nullopt; }
        else if (a == "--inspect") {
            if (!value(v)) return std::nullopt;
            // Queries add up, whereas a repeated option that holds a single value keeps the last
            // one.
            c.inspect.push_back(v);
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Without a window to close, something else has to end the run. Help and asset checks are
    // exempt because main answers them before it starts a run.
    if (c.headless && c.frames < 0 && c.script.empty() && !c.checkAssets && !c.help) {
        error = "--headless needs --frames N (or a --script, which runs to its last frame)";
        return std::nullopt;
    }
    if (c.bot && (!c.headless || c.frames < 0 || !c.script.empty())) {
        error = "--bot plays by itself in a --headless run of --frames N (no --script)";
        return std::nullopt;
    }
    if (c.headless && !c.screenshot.empty()) {
        error = "--screenshot needs a window; a --headless run draws nothing";
        return std::nullopt;
    }
    if (c.headless && !c.record.empty()) {
        error = "--record needs a window; a --headless run has no input of its own to record";
        return std::nullopt;
    }
    // The test for an empty name keeps a run with neither option from being refused, as two empty
    // names are equal.
    if (!c.record.empty() && c.record == c.script) {
        error = "--record would write over the --script it plays; give it another file";
        return std::nullopt;
    }
    return c;
}

}  // namespace sb
