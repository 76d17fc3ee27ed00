#pragma once
// The command line: the option table and the rules by which options override the settings.

#include "OptionParser.h"
#include "capture/ExportRequest.h"

#include <ostream>
#include <string>
#include <vector>

class CommandLine {
public:
    // Exit code meaning "go on starting the program".
    static constexpr int CONTINUE = -1;

    // The option table, in help order, ending with an all-empty row.
    static const option::Descriptor* usage();
    // For --help of an installed engine: where its examples and built-in files are; empty
    // when it is not installed (a build folder, a packed release).
    static std::string describeInstalledExamples();

    // Redirects standard output to the log file (the one --log-file names, else the configured
    // one), applies the options and ends the process on an error, on --help and on --version.
    // What the options print goes to the log and to the original standard output (errors to
    // standard error).
    static void parseCommandlineArguments(int argc, char** argv);

    // Applies the options (arguments exclude argv[0]) and writes every message to `out`.
    // Returns CONTINUE, or the exit code the process must end with.
    static int apply(const std::string& argv0, const std::vector<std::string>& arguments, std::ostream& out);

    // The project path decided from the settings and argv[0].
    static std::string decideProjectPath(const std::string& configuredPath, const std::string& argv0);

    // "true" or "false", exactly; anything else is reported and fails.
    static bool getArgumentBoolean(const option::Option& option, bool& value, std::ostream& out);

    // Reopens standard output on the configured log file (when one is configured); false when
    // none is configured or it cannot be opened (standard output stays as it was).
    static bool redirectStandardOutput();

    // The value of --log-file among the arguments (excluding argv[0]), or empty.
    static std::string findLogFileOption(const std::vector<std::string>& arguments);
    // The arguments ask for help, the version or the script reference, which end the program at once.
    static bool asksOnlyForInformation(const std::vector<std::string>& arguments);

    // The export the command line asked for (--export), if any; reset by every apply().
    static const ExportRequest* getExportRequest();
    // "<file>[,fps=<n>][,start=<seconds>][,end=<seconds>]": the settings are read from the
    // end, so a file name may itself hold commas. False on a bad number or an empty name.
    static bool parseExportRequest(const std::string& value, ExportRequest& request);
};
