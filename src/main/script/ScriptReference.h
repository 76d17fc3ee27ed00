#pragma once
// The script reference a demo author reads: Markdown generated from the tables that register the
// natives (NativeFamilies.h) and from the framework's own table of its objects
// (io/embedded/FrameworkReference.json), so there is nothing to keep in step by hand.
// docs/script-reference.md is a copy of generate()'s text (scripts/update-script-reference.sh).
// Needs no heap and no window: the tables are read as compiled in.

#include <string>
#include <vector>

class ScriptReference {
public:
    // The whole reference: natives by family, then the framework's objects.
    static std::string generate();

    // The framework's table as built in; empty when it is missing.
    static std::string frameworkTable();

    // "Object.method" for prototype methods and "Object.method" with static set for functions on
    // the object itself, as the framework's table lists them (internal ones included).
    struct FrameworkEntry {
        std::string object;
        std::string method;
        bool isStatic = false;
        bool internal = false;
        std::string arguments;
        std::string returns;
        std::string summary;
    };
    // Every method row of the framework's table; `error` is set when the table cannot be read.
    static std::vector<FrameworkEntry> frameworkEntries(std::string& error);
};
