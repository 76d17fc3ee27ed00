#pragma once
// A bare Duktape heap with the built-in script framework (src/main/io/embedded/*.js) loaded over
// recording test doubles of the engine's native functions. The doubles log every call as text
// ("fboBind(#3)", "loggerError(\"...\")"), hand out pointer handles (#n) like the engine does,
// and keep just enough state (bind stack depths, linked programs, the timer time) for the
// framework's logic to be checked without the renderer.

#include <duktape.h>

#include <string>
#include <vector>

namespace test {

class FrameworkHeap {
public:
    // Loads the framework files in the engine's order; `setup` runs after the doubles exist and
    // before the framework loads (to make a native fail, for instance).
    explicit FrameworkHeap(const std::string& setup = "");
    ~FrameworkHeap();
    FrameworkHeap(const FrameworkHeap&) = delete;
    FrameworkHeap& operator=(const FrameworkHeap&) = delete;

    // Runs code as global eval code. An exception fails the current test and gives "".
    // The result is converted with String().
    std::string eval(const std::string& code);
    double number(const std::string& code);
    bool truth(const std::string& code);
    // The text of the exception the code throws, or "" when it does not throw.
    std::string thrown(const std::string& code);

    // The recorded native calls, oldest first, and the calls of the given names only.
    std::vector<std::string> calls();
    std::vector<std::string> calls(const std::vector<std::string>& names);
    void clearCalls();
    // Messages logged through the named logger double, e.g. "loggerError".
    std::vector<std::string> logged(const std::string& logger);

    duk_context* context() { return ctx; }

private:
    void loadFile(const std::string& name);
    std::vector<std::string> stringList(const std::string& code);

    duk_context* ctx = nullptr;
};

}  // namespace test
