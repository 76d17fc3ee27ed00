#pragma once
// A small parser for long command-line options ("--name=value" or "--name value").
//   - Only long options with two dashes; no abbreviations.
//   - POSIX order: the first argument that is not an option, and "--", end option parsing.
//   - Options the table does not know are collected under the table's first row (index 0).
//   - A required value that is missing is a parse error.
//   - Every occurrence is kept; option(index) gives the first one.

#include <ostream>
#include <string>
#include <vector>

namespace option {

struct Option;

enum class ArgStatus { NONE, OK, ILLEGAL };
using CheckArg = ArgStatus (*)(const Option& option);

struct Descriptor {
    unsigned index;
    int type;
    const char* shortopt;
    const char* longopt;
    CheckArg check;
    const char* help;
};

struct Option {
    const Descriptor* desc = nullptr;
    // The option as written on the command line (the whole argument, value included when attached).
    std::string name;
    // The value, attached with "=" or taken from the next argument; absent when there is none.
    bool hasArg = false;
    std::string arg;
};

struct Arg {
    // Takes no value.
    static ArgStatus None(const Option& option);
    // Must carry a value.
    static ArgStatus Required(const Option& option);
};

class Parser {
public:
    // `usage` ends with a row whose longopt and help are null; `arguments` excludes argv[0].
    Parser(const Descriptor* usage, const std::vector<std::string>& arguments);

    bool error() const { return failed; }
    // The first occurrence of the option with this index, or null.
    const Option* option(unsigned index) const;
    const std::vector<Option>& options() const { return parsed; }
    const std::vector<std::string>& nonOptions() const { return rest; }

private:
    std::vector<Option> parsed;
    std::vector<std::string> rest;
    bool failed = false;
};

// Prints each row's help text on its own line, header row first.
void printUsage(std::ostream& out, const Descriptor* usage);

}  // namespace option
