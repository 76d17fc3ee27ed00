/*
 * Turns the command line into values in Settings, an optional export request, or a direct answer
 * such as the help text. parseCommandlineArguments drives the rest: it finds the log file's name,
 * points standard output at that file, then has apply read the arguments and collect its messages
 * in a string. apply returns CONTINUE to start the program; 0 (answered) or 1 (error) ends the
 * process. Options are looked up in a fixed order, not the order typed, so a later step in apply
 * overrides an earlier one. The export request stays in file-scope variables, which
 * getExportRequest hands out after apply.
 */
#include "CommandLine.h"

#include "BuildInfo.h"
#include "Settings.h"
#include "io/File.h"
#include "io/InstallLayout.h"
#include "io/ShadertoyImport.h"
#include "script/ScriptReference.h"

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <fcntl.h>
#include <cstring>
#include <cerrno>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ties each row of USAGE to its lookup with parser.option(). The rows carry their number, so the
// table need not follow this order: SCRIPT_REFERENCE is 23 but is the third option in the help.
// UNKNOWN is also the number under which apply finds options that match no row.
enum OptionIndex {
    UNKNOWN = 0,
    HELP = 1,
    VERSION = 2,
    LOG_FILE = 3,
    SETTINGS_FILE = 4,
    PROJECT_PATH = 5,
    SHOW_MENU = 6,
    AUDIO = 7,
    AUDIO_TIMER_SOURCE = 8,
    RESOLUTION = 9,
    FULLSCREEN = 10,
    VERTICAL_SYNC = 11,
    LOG_LEVEL = 12,
    TOOL = 13,
    EDITOR = 14,
    START_POSITION = 15,
    PROFILER = 16,
    PROFILER_LISTENER = 17,
    GNU_ROCKET_HOST = 18,
    GNU_ROCKET_PORT = 19,
    GLSL_VALIDATOR = 20,
    GLSL_VALIDATOR_COMMAND = 21,
    EXPORT = 22,
    SCRIPT_REFERENCE = 23,
    PARTY = 24,
    IMPORT_SHADERTOY = 25,
};

using option::Arg;

// Read by both the parser and printUsage, so an option's name and its help text stand in one row.
// The first row only supplies the heading, and the row of null pointers ends the table. A new
// option needs a number above, a row here and a lookup in apply.
const option::Descriptor USAGE[] = {
    {UNKNOWN, 0, "", "", Arg::None, "USAGE: engine [options]\n\nOptions:"},
    {HELP, 0, "", "help", Arg::None, "  --help                              Show this help and exit."},
    {VERSION, 0, "", "version", Arg::None, "  --version                           Show the version and build date and exit."},
    {SCRIPT_REFERENCE, 0, "", "script-reference", Arg::None, "  --script-reference                  Print the script reference (Markdown) and exit."},
    {LOG_FILE, 0, "", "log-file", Arg::Required, "  --log-file=<file>                   Write the log to this file (default stdout.log)."},
    {LOG_LEVEL, 0, "", "log-level", Arg::Required, "  --log-level=<level>                 Log from this level up: 0 trace, 1 debug, 2 info, 3 warning, 4 error."},
    {SETTINGS_FILE, 0, "", "settings-file", Arg::Required, "  --settings-file=<file>              Read the user's settings from this file."},
    {PROJECT_PATH, 0, "", "project-path", Arg::Required, "  --project-path=<path>               The demo's data folder (default data)."},
    {SHOW_MENU, 0, "", "show-menu", Arg::Required, "  --show-menu=<true|false>            Show the start menu (display mode, full screen, mute)."},
    {AUDIO, 0, "", "audio", Arg::Required, "  --audio=<true|false>                Play the song (false: silent, the picture keeps time)."},
    {AUDIO_TIMER_SOURCE, 0, "", "audio-timer-source", Arg::Required, "  --audio-timer-source=<true|false>   Let the demo clock follow the sound card's play position."},
    {RESOLUTION, 0, "", "resolution", Arg::Required, "  --resolution=<widthxheight>         Window size, for example 1280x720."},
    {FULLSCREEN, 0, "", "fullscreen", Arg::Required, "  --fullscreen=<true|false>           Full screen or a window."},
    {VERTICAL_SYNC, 0, "", "vertical-sync", Arg::Required, "  --vertical-sync=<true|false>        Wait for the display's refresh before each frame."},
    {TOOL, 0, "", "tool", Arg::Required, "  --tool=<true|false>                 Tool mode: hot reload, pause and seek keys, sync editor, error overlay."},
    {PARTY, 0, "", "party", Arg::Required, "  --party=<true|false>                Party mode: no window title, log messages or mouse cursor (not with --tool)."},
    {EDITOR, 0, "", "editor", Arg::Required, "  --editor=<true|false>               Show the editor overlay (turns tool mode on)."},
    {START_POSITION, 0, "", "start-position", Arg::Required, "  --start-position=<seconds>          Start the demo at this time."},
    {PROFILER, 0, "", "profiler", Arg::Required, "  --profiler=<true|false>             Accepted for old scripts; no profiler is built in."},
    {PROFILER_LISTENER, 0, "", "profiler-listener", Arg::Required, "  --profiler-listener=<true|false>    Accepted for old scripts; no profiler is built in."},
    {GNU_ROCKET_HOST, 0, "", "gnu-rocket-host", Arg::Required, "  --gnu-rocket-host=<host>            Host of the GNU Rocket editor (tool mode)."},
    {GNU_ROCKET_PORT, 0, "", "gnu-rocket-port", Arg::Required, "  --gnu-rocket-port=<port>            Port of the GNU Rocket editor (default 1338)."},
    {GLSL_VALIDATOR, 0, "", "glsl-validator", Arg::Required, "  --glsl-validator=<true|false>       Check shaders with glslangValidator in tool mode."},
    {GLSL_VALIDATOR_COMMAND, 0, "", "glsl-validator-command", Arg::Required, "  --glsl-validator-command=<cmd>      The validator's command; <type> and <file> are filled in."},
    {EXPORT, 0, "", "export", Arg::Required,
     "  --export=<file>[,fps=N][,start=S][,end=S][,quality=Q]\n"
     "                                      Export a video and exit: H.264 (yuv420p) with the song, or raw RGB\n"
     "                                      frames for .rgb24; Q is the constant quality, 0 (lossless) to 51,\n"
     "                                      default 18 (lower is better and larger)."},
    {IMPORT_SHADERTOY, 0, "", "import-shadertoy", Arg::Required,
     "  --import-shadertoy=<file.json>      Write a demo that plays a Shadertoy JSON export into the folder\n"
     "                                      --project-path names (new or empty), and exit; what cannot be\n"
     "                                      imported is named one warning each."},
    {0, 0, nullptr, nullptr, nullptr, nullptr},
};

// --import-shadertoy: the exit code, with every message written to `out`.
int importShadertoy(const std::string& jsonPath, const option::Option* projectPath, std::ostream& out) {
    // The folder must come from the command line itself: a project path that was only read from a
    // settings file is not accepted as the place to write a new demo.
    if (projectPath == nullptr || projectPath->arg.empty()) {
        out << "--import-shadertoy needs --project-path=<folder>: the new or empty folder to write the demo into\n";
        return 1;
    }
    ShadertoyImport imported = ShadertoyImport::importFile(jsonPath, projectPath->arg);
    // Warnings are printed before the error is looked at, so a failed import still shows what was
    // noticed on the way.
    for (const std::string& warning : imported.warnings) {
        out << "WARNING: " << warning << "\n";
    }
    if (!imported.error.empty()) {
        out << "ERROR: " << imported.error << "\n";
        return 1;
    }
    out << "Imported '" << jsonPath << "' into '" << projectPath->arg << "' (";
    const char* separator = "";
    for (const auto& file : imported.files) {
        out << separator << file.first;
        separator = ", ";
    }
    out << "). Play it: engine --project-path=" << projectPath->arg << "\n";
    return 0;
}

// Says whether exportRequest holds a valid request. apply clears it at the start and sets it only
// after a successful parse, since parsing can leave exportRequest half filled when it fails.
bool haveExportRequest = false;
ExportRequest exportRequest;

// sscanf with a check that the whole pattern was read.
template <typename... T>
bool scanValue(const option::Option& option, const char* pattern, int expected, T*... values) {
    // sscanf returns the number of values it converted: "1280" against "%4ux%4u" gives 1 instead
    // of 2 and is refused. The pointer types must match the pattern, because they pass through
    // variable arguments unchecked.
    return sscanf(option.arg.c_str(), pattern, values...) == expected;
}

void printParseFailure(std::ostream& out, const option::Option& option) {
    out << "Could not parse argument " << option.name << "\n";
}

void printUnknown(std::ostream& out, const std::string& what) {
    out << "Unknown option: " << what << "\n\n";
    option::printUsage(out, USAGE);
}

// Whether two descriptors lead to the same file (a terminal, a pipe or a regular file).
bool sameOpenFile(int first, int second) {
    struct stat a {};
    struct stat b {};
    // A descriptor that cannot be examined counts as a different file, so the caller would rather
    // print a message twice than lose it.
    if (fstat(first, &a) != 0 || fstat(second, &b) != 0) {
        return false;
    }
    // An inode number is unique only within its device, so both have to match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Uses write() directly because the target is a bare descriptor, not stdout's stream. write() may
// take only part of the text, so the loop goes on from the first unwritten byte. A call
// interrupted by a signal is repeated; any other failure drops the rest silently, as there is
// nowhere left to report it.
void writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t result = write(descriptor, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return;
        }
        written += static_cast<size_t>(result);
    }
}

std::string absolutePath(const std::string& path) {
    // With a null buffer realpath allocates the result itself, hence the free() below. It fails
    // for a path that does not exist, and then the path is returned as it was given.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    free(resolved);
    return result;
}

}  // namespace

// Gives an empty string when there is no share folder, so the help then ends after the options.
std::string CommandLine::describeInstalledExamples() {
    std::filesystem::path share = InstallLayout::shareFolder();
    if (share.empty()) {
        return "";
    }
    std::filesystem::path examples = share / "examples";
    return "\nInstalled with the engine:\n  " + (examples / "demo" / "data").string() + "   the bundled demo: engine --project-path=" +
           (examples / "demo" / "data").string() + "\n  " + (examples / "starter").string() +
           "   a template to start from: cp -r " + (examples / "starter").string() + " mydemo\n  " +
           (share / "embedded").string() + "   the built-in files and their manual (README.md)\n";
}

const option::Descriptor* CommandLine::usage() {
    return USAGE;
}

// Only the exact words "true" and "false" count; "1" or "True" is refused with a message. `value`
// is left untouched whenever the result is false.
bool CommandLine::getArgumentBoolean(const option::Option& option, bool& value, std::ostream& out) {
    if (!option.hasArg) {
        return false;
    }
    if (option.arg == "true") {
        value = true;
        return true;
    }
    if (option.arg == "false") {
        value = false;
        return true;
    }
    out << "Argument " << option.arg << " value expected to be either \"true\" or \"false\"\n";
    return false;
}

// A configured path wins. Otherwise the data folder is looked for beside the program as it was
// called: "./build/engine" gives "./build/data". A bare "engine", as when the shell found it
// through PATH, holds no folder, so "data" is then relative to the working directory.
std::string CommandLine::decideProjectPath(const std::string& configuredPath, const std::string& argv0) {
    if (!configuredPath.empty()) {
        return configuredPath;
    }
    size_t slash = argv0.rfind('/');
    if (slash == std::string::npos) {
        return "data";
    }
    return argv0.substr(0, slash + 1) + "data";
}

// Null means no export was asked for. The pointer leads to the file-scope request, which a later
// apply may overwrite.
const ExportRequest* CommandLine::getExportRequest() {
    return haveExportRequest ? &exportRequest : nullptr;
}

// Takes settings off the right end until the last comma is not followed by a known key and "=", so
// a file name may contain commas: "a,b.mp4,fps=30" loses "fps=30", stops at "b.mp4" and leaves the
// file "a,b.mp4". Working from the right also means that the leftmost of two equal keys wins:
// "x.mp4,fps=30,fps=60" gives 30. When the result is false, `request` may already be partly
// changed.
bool CommandLine::parseExportRequest(const std::string& value, ExportRequest& request) {
    request = ExportRequest();
    std::string file = value;
    for (;;) {
        size_t comma = file.rfind(',');
        if (comma == std::string::npos) {
            break;
        }
        std::string setting = file.substr(comma + 1);
        size_t equals = setting.find('=');
        std::string key = setting.substr(0, equals);
        // Quality is parsed into a local double first, because the request keeps it as an unsigned
        // number and it has to be checked before the conversion.
        double quality = -1.0;
        double* target = key == "fps"       ? &request.fps
                         : key == "start"   ? &request.startTime
                         : key == "end"     ? &request.endTime
                         : key == "quality" ? &quality
                                            : nullptr;
        // Not a failure: text after the comma that is no known setting belongs to the file name.
        if (equals == std::string::npos || target == nullptr) {
            break;
        }
        std::string number = setting.substr(equals + 1);
        char* end = nullptr;
        double parsed = strtod(number.c_str(), &end);
        // The end pointer must reach the closing zero, so "30x" is refused. The empty string needs
        // its own test, because there the end pointer stands on the closing zero at once.
        // Infinity, NaN and negative numbers are refused too.
        if (number.empty() || end == nullptr || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0) {
            return false;
        }
        if (target == &quality) {
            // Whole numbers only: 18 passes, 18.5 does not.
            if (parsed != std::floor(parsed) || parsed > EncoderValues::MAX_QUALITY) {
                return false;
            }
            request.quality = static_cast<unsigned>(parsed);
        }
        *target = parsed;
        file.erase(comma);
    }
    // "fps=0" passes the number check above and is caught here. A negative endTime can only be the
    // default, as parsed values are never negative, so it means no end was given and skips the
    // comparison. "start=10,end=10" is refused as an empty range.
    if (file.empty() || !(request.fps > 0.0) || (request.endTime >= 0.0 && request.endTime <= request.startTime)) {
        return false;
    }
    request.file = file;
    return true;
}

// Writes straight into Settings as it goes, so after a return of 1 the options handled up to then
// have already taken effect. The caller is expected to end the program then.
int CommandLine::apply(const std::string& argv0, const std::vector<std::string>& arguments, std::ostream& out) {
    haveExportRequest = false;
    option::Parser parser(USAGE, arguments);
    if (parser.error()) {
        out << "Could not parse command line arguments!\n";
        return 1;
    }

    const option::Option* opt = nullptr;
    bool flag = false;
    // Reads a boolean option into `target`; a bad value ends the process with 1.
    auto readBoolean = [&](unsigned index, bool& target) -> bool {
        // An absent option is a success that leaves the target alone, which lets the calls below
        // run without asking first whether the option was given.
        const option::Option* booleanOption = parser.option(index);
        if (booleanOption == nullptr) {
            return true;
        }
        if (!getArgumentBoolean(*booleanOption, flag, out)) {
            return false;
        }
        target = flag;
        return true;
    };

    if ((opt = parser.option(LOG_FILE)) != nullptr) {
        Settings::gui.logFile = opt->arg;
    }
    // The answers come before the check for unknown options at the end, so "--help" together with
    // a mistyped option still prints the help and returns 0.
    if (parser.option(HELP) != nullptr) {
        option::printUsage(out, USAGE);
        out << describeInstalledExamples();
        return 0;
    }
    if (parser.option(VERSION) != nullptr) {
        out << ENGINE_VERSION << " (" << BUILD_COMMIT_ID << " " << BUILD_TIMESTAMP << ")\n";
        return 0;
    }
    if (parser.option(SCRIPT_REFERENCE) != nullptr) {
        out << ScriptReference::generate();
        return 0;
    }
    if (parser.option(TOOL) != nullptr) {
        if (!readBoolean(TOOL, Settings::gui.tool)) return 1;
        // These two values come with the --tool option. --log-level and --vertical-sync are read
        // further down, so either one given explicitly still wins.
        Settings::window.verticalSync = false;
        Settings::logger.logLevel = 2;
    }
    if ((opt = parser.option(LOG_LEVEL)) != nullptr) {
        int level = 0;
        if (!scanValue(*opt, "%d", 1, &level)) {
            printParseFailure(out, *opt);
            return 1;
        }
        Settings::logger.logLevel = level;
    }
    if (parser.option(AUDIO) != nullptr) {
        // The option says whether sound is on while the setting says whether it is muted, so the
        // value passes through a local and is inverted: "--audio=false" sets mute to true.
        bool audioOn = true;
        if (!readBoolean(AUDIO, audioOn)) return 1;
        Settings::audio.mute = !audioOn;
    }
    if (!readBoolean(AUDIO_TIMER_SOURCE, Settings::audio.timeSource)) return 1;
    if ((opt = parser.option(RESOLUTION)) != nullptr) {
        unsigned width = 0;
        unsigned height = 0;
        // At most four digits are read for each side. "12800x720" fails: after 1280 the pattern
        // wants an "x" but finds a "0", so only one value is converted.
        if (!scanValue(*opt, "%4ux%4u", 2, &width, &height)) {
            printParseFailure(out, *opt);
            return 1;
        }
        Settings::window.setWindowDimensions(width, height);
    }
    // Options read below this point are applied after the file and override it; those read above
    // were applied before it.
    if ((opt = parser.option(SETTINGS_FILE)) != nullptr) {
        if (!Settings::loadSettings(opt->arg)) {
            out << "Could not load settings " << opt->arg << "\n";
            return 1;
        }
    }
    if ((opt = parser.option(PROJECT_PATH)) != nullptr) {
        Settings::gui.projectPath = opt->arg;
    }
    // Returns before the project path is handed to File: the import writes into that folder and
    // plays nothing.
    if ((opt = parser.option(IMPORT_SHADERTOY)) != nullptr) {
        return importShadertoy(opt->arg, parser.option(PROJECT_PATH), out);
    }
    // Has to follow both the settings file and --project-path, since either can supply the
    // configured path.
    File::setProjectPath(decideProjectPath(Settings::gui.projectPath, argv0));

    if (!readBoolean(SHOW_MENU, Settings::showMenu)) return 1;
    if (!readBoolean(FULLSCREEN, Settings::window.fullscreen)) return 1;
    if (!readBoolean(PARTY, Settings::gui.party)) return 1;
    if (!readBoolean(PROFILER, Settings::gui.profiler)) return 1;
    if (!readBoolean(PROFILER_LISTENER, Settings::gui.profilerListener)) return 1;
    if ((opt = parser.option(GNU_ROCKET_HOST)) != nullptr) {
        Settings::gui.gnuRocketHost = opt->arg;
    }
    if ((opt = parser.option(GNU_ROCKET_PORT)) != nullptr) {
        unsigned short port = 0;
        if (!scanValue(*opt, "%hu", 1, &port)) {
            printParseFailure(out, *opt);
            return 1;
        }
        Settings::gui.gnuRocketPort = port;
    }
    if (!readBoolean(GLSL_VALIDATOR, Settings::gui.glslValidator)) return 1;
    if ((opt = parser.option(GLSL_VALIDATOR_COMMAND)) != nullptr) {
        Settings::gui.glslValidatorCommand = opt->arg;
    }
    if (!readBoolean(VERTICAL_SYNC, Settings::window.verticalSync)) return 1;
    if (parser.option(EDITOR) != nullptr) {
        if (!readBoolean(EDITOR, Settings::gui.editor)) return 1;
        // The editor brings tool mode with it, even after "--tool=false". "--editor=false" leaves
        // tool mode as it was.
        if (Settings::gui.editor) {
            Settings::gui.tool = true;
        }
    }
    if ((opt = parser.option(START_POSITION)) != nullptr) {
        // "%f" makes sscanf store a float, so the value is read into one and widened afterwards.
        float seconds = 0.0f;
        if (!scanValue(*opt, "%f", 1, &seconds)) {
            printParseFailure(out, *opt);
            return 1;
        }
        Settings::gui.startPosition = static_cast<double>(seconds);
    }

    // Comes after the ordinary options on purpose: the menu and mute values set below must
    // override --show-menu and --audio.
    if ((opt = parser.option(EXPORT)) != nullptr) {
        if (!parseExportRequest(opt->arg, exportRequest)) {
            printParseFailure(out, *opt);
            return 1;
        }
        haveExportRequest = true;
        // Nobody is there to answer the start menu on a build server, and the song belongs in
        // the video, not in the room.
        Settings::showMenu = false;
        Settings::audio.mute = true;
        // The export's progress and result are information entries.
        if (parser.option(LOG_LEVEL) == nullptr && Settings::logger.logLevel > 2) {
            // Only ever lowers the threshold: 3 or 4 from a settings file becomes 2, while 0 and 1
            // already let information through. An explicit --log-level is respected.
            Settings::logger.logLevel = 2;
        }
    }

    // Checked last, after the known options were applied. Only the first unknown option or stray
    // word is named, followed by the full usage text.
    if ((opt = parser.option(UNKNOWN)) != nullptr) {
        printUnknown(out, opt->name);
        return 1;
    }
    if (!parser.nonOptions().empty()) {
        printUnknown(out, parser.nonOptions().front());
        return 1;
    }
    return CONTINUE;
}

// Returns true only if standard output now goes to the log file. An empty file name keeps the
// output where it is, and so does a file that cannot be opened, which is also reported on standard
// error.
bool CommandLine::redirectStandardOutput() {
    const std::string& logFile = Settings::gui.logFile;
    if (logFile.empty()) {
        return false;
    }
    // Opened separately first, so a failure leaves the original standard output usable. Never
    // through a symbolic link: a downloaded demo folder could carry a "stdout.log" that points
    // at one of the user's files, which opening would truncate.
    int descriptor = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
        fprintf(stderr, "Could not open log file for writing: %s (%s)\n", logFile.c_str(), strerror(errno));
        return false;
    }
    // Text still in the stdio buffer belongs to the old output; without the flush it would end up
    // in the log file.
    fflush(stdout);
    dup2(descriptor, STDOUT_FILENO);
    // Standard output now holds its own reference to the open file, so the first descriptor is no
    // longer needed. The copy made by dup2 does not inherit O_CLOEXEC and stays open in child
    // processes, as standard output should.
    close(descriptor);
    return true;
}

// Parses the arguments separately, because the answer is needed before apply runs. The Shadertoy
// import counts as well: it reports its result and exits without playing a demo. Arguments that do
// not parse give false, so their error message also reaches the log.
bool CommandLine::asksOnlyForInformation(const std::vector<std::string>& arguments) {
    option::Parser parser(USAGE, arguments);
    return !parser.error() && (parser.option(HELP) != nullptr || parser.option(VERSION) != nullptr ||
                               parser.option(SCRIPT_REFERENCE) != nullptr || parser.option(IMPORT_SHADERTOY) != nullptr);
}

// An empty result means the option was not given, and the log file name already in Settings stays
// in force.
std::string CommandLine::findLogFileOption(const std::vector<std::string>& arguments) {
    option::Parser parser(USAGE, arguments);
    const option::Option* logFile = parser.option(LOG_FILE);
    return logFile != nullptr && logFile->hasArg ? logFile->arg : std::string();
}

// The order matters: the log file's name is settled first, then the old standard output is
// duplicated, then it is redirected, and only then does apply run. Returns only when the program
// should go on; otherwise the process ends here.
void CommandLine::parseCommandlineArguments(int argc, char** argv) {
    std::string argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; i++) {
        arguments.emplace_back(argv[i]);
    }

    // --log-file moves the log before anything is written to it, so the file the user named is
    // the one that gets every line.
    std::string logFileOption = findLogFileOption(arguments);
    if (!logFileOption.empty()) {
        Settings::gui.logFile = logFileOption;
    }
    // The terminal (or whatever standard output was) is kept: help, the version and command-line
    // errors are for the person who typed the command, not only for the log.
    int terminal = dup(STDOUT_FILENO);
    // Help and the version are answers to the person at the terminal: asking for them leaves
    // no log file behind.
    bool redirected = !asksOnlyForInformation(arguments) && redirectStandardOutput();

    // Messages are collected instead of printed directly, because the same text may have to go to
    // both the log and the terminal.
    std::ostringstream messages;
    int exitCode = apply(argv0, arguments, messages);
    // Reaches the log file if the redirect took place, and otherwise the original output; the copy
    // below is therefore needed only after a redirect.
    std::cout << messages.str();
    std::cout.flush();
    if (redirected && terminal >= 0) {
        // Errors go to standard error (the terminal's error stream), help and version to the
        // original standard output so they can be piped.
        int target = exitCode == CONTINUE || exitCode == 0 ? terminal : STDERR_FILENO;
        // With "engine > stdout.log" and the default log file, both descriptors lead to the same
        // file, and a second copy would repeat the text there.
        if (!sameOpenFile(target, STDOUT_FILENO)) {
            writeAll(target, messages.str());
            // Only a person at a terminal gets this line; a script that captures standard error
            // does not. The log file exists by now, so its full path can be resolved.
            if (exitCode == CONTINUE && isatty(STDERR_FILENO)) {
                writeAll(STDERR_FILENO, "Writing the log to " + absolutePath(Settings::gui.logFile) +
                                            " (warnings and errors also appear here).\n");
            }
        }
    }
    if (terminal >= 0) {
        close(terminal);
    }
    if (exitCode != CONTINUE) {
        std::exit(exitCode);
    }
}
