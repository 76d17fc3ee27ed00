#pragma once
// The one JavaScript environment of the process. Every script file, every snippet the player
// injects ("Effect.run(\"Demo\")" each frame) and the settings mirror live in one global scope.
// Main thread only. A script error is logged and reported as false, never a crash.
//
// Known limit: the interpreter has no execution time-out, so a script that never returns (an
// endless loop) hangs the player.

class Script;

#include <string>

class ScriptEngine {
public:
    // The single ScriptEngineDuktape.
    static ScriptEngine& getInstance();

    virtual ~ScriptEngine() = default;
    // Creates the heap and registers every native function. First thing in main.
    virtual bool init() = 0;
    // Releases the objects scripts created and destroys the heap. Always true.
    virtual bool exit() = 0;
    // Releases the objects no loaded script owns, then collects garbage twice.
    virtual void garbageCollect() = 0;
    // Runs code as global eval code; false when it did not compile or threw.
    virtual bool evalString(const char* code) = 0;
    // The same without logging: on failure `error` gets the error as text, for callers that
    // decide themselves what is worth a log entry.
    virtual bool evalString(const char* code, std::string& error) = 0;
    // The same, also giving the line in `lineFile` where the error was raised (or that file's
    // innermost call on the stack), 0 when it was raised elsewhere: the author's line.
    virtual bool evalString(const char* code, const std::string& lineFile, std::string& error, int& line) = 0;
    // Runs code and gives its value as text (the caller's code makes it JSON where it needs a
    // structure); on failure false, and `result` holds the error. Nothing is logged.
    virtual bool evalToString(const char* code, std::string& result) = 0;
    // Runs a script file's contents; sets the script's error flag to the opposite of the result.
    virtual bool evalScript(Script& script) = 0;
    // Publishes the settings records as the global `Settings` and `Settings.demo`.
    virtual void synchronizeSettings() = 0;
};
