#pragma once
// Running script code in the engine's one heap from tests: evaluate expressions and read their
// values, and catch the log of what ran.

#include "script/ScriptEngineDuktape.h"
#include "support/TestSupport.h"

#include <functional>
#include <string>

namespace test {

class ScriptRunner {
public:
    // Starts the engine (and with it every native family) when it is not running.
    ScriptRunner();

    // The value of the code as text, or "error: " and the error's text when it threw.
    std::string value(const std::string& code);
    double number(const std::string& code);
    // The code's log output (standard output) while it runs; `result` gets value().
    std::string log(const std::string& code, std::string* result = nullptr);
    // Whether the code ran without throwing.
    bool runs(const std::string& code);

    ScriptEngineDuktape& engine() { return scriptEngine; }

private:
    ScriptEngineDuktape& scriptEngine;
};

}  // namespace test
