/*
 * Splits command-line arguments into options and remaining words in one walk, made by the Parser
 * constructor. A long option is looked up in the caller's Descriptor table, and the check function
 * of its row decides whether a value is acceptable, which may consume the following argument. The
 * results point into that table, so it has to outlive the Parser. After a failure the lists hold
 * just what was gathered up to that point, so error() is to be tested first.
 */
#include "OptionParser.h"

#include <cstring>

namespace option {

ArgStatus Arg::None(const Option& option) {
    return option.hasArg ? ArgStatus::ILLEGAL : ArgStatus::NONE;
}

ArgStatus Arg::Required(const Option& option) {
    return option.hasArg ? ArgStatus::OK : ArgStatus::ILLEGAL;
}

namespace {

const Descriptor* findLong(const Descriptor* usage, const std::string& name) {
    for (const Descriptor* row = usage; row->longopt != nullptr || row->help != nullptr; row++) {
        if (row->longopt != nullptr && row->longopt[0] != '\0' && name == row->longopt) {
            return row;
        }
    }
    return nullptr;
}

// Picks the row with an empty longopt for unrecognised options and falls back to the first row
// when the table has none.
const Descriptor* unknownRow(const Descriptor* usage) {
    for (const Descriptor* row = usage; row->longopt != nullptr || row->help != nullptr; row++) {
        if (row->longopt != nullptr && row->longopt[0] == '\0') {
            return row;
        }
    }
    return usage;
}

}  // namespace

Parser::Parser(const Descriptor* usage, const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); i++) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            rest.assign(arguments.begin() + static_cast<long>(i) + 1, arguments.end());
            return;
        }
        // A lone "-" and an empty string are shorter than two characters, so they end option
        // parsing too and stay in `rest`, unlike "--", which is dropped.
        if (argument.size() < 2 || argument[0] != '-') {
            rest.assign(arguments.begin() + static_cast<long>(i), arguments.end());
            return;
        }

        Option parsedOption;
        parsedOption.name = argument;
        if (argument[1] != '-') {
            // There are no one-letter options and single-dash long options are not accepted.
            parsedOption.desc = unknownRow(usage);
            parsed.push_back(parsedOption);
            continue;
        }

        std::string name = argument.substr(2);
        // Splits at the first "=", so "--set=a=b" gives the name "set" and the value "a=b";
        // "--set=" gives an empty value that still counts as present.
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            parsedOption.hasArg = true;
            parsedOption.arg = name.substr(equals + 1);
            name.resize(equals);
        }

        const Descriptor* row = findLong(usage, name);
        if (row == nullptr) {
            parsedOption.desc = unknownRow(usage);
            parsed.push_back(parsedOption);
            continue;
        }
        parsedOption.desc = row;

        ArgStatus status = row->check(parsedOption);
        if (status == ArgStatus::ILLEGAL && !parsedOption.hasArg && i + 1 < arguments.size()) {
            // Offer the next argument as the value.
            Option withNext = parsedOption;
            withNext.hasArg = true;
            withNext.arg = arguments[i + 1];
            if (row->check(withNext) == ArgStatus::OK) {
                parsedOption = withNext;
                status = ArgStatus::OK;
                // Skips the consumed argument, which would otherwise be parsed again.
                i++;
            }
        }
        if (status == ArgStatus::ILLEGAL) {
            failed = true;
            return;
        }
        parsed.push_back(parsedOption);
    }
}

const Option* Parser::option(unsigned index) const {
    for (const Option& candidate : parsed) {
        if (candidate.desc != nullptr && candidate.desc->index == index) {
            return &candidate;
        }
    }
    return nullptr;
}

void printUsage(std::ostream& out, const Descriptor* usage) {
    for (const Descriptor* row = usage; row->longopt != nullptr || row->help != nullptr; row++) {
        if (row->help != nullptr) {
            out << row->help << "\n";
        }
    }
}

}  // namespace option
