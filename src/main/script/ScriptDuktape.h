#pragma once
// Script on Duktape. Objects that natives create for scripts while this script loads belong to
// it and are released when it is freed or reloaded (see HandleRegistry).

#include "script/Script.h"

#include <string>

class ScriptDuktape : public Script {
public:
    explicit ScriptDuktape(std::string path);
    ~ScriptDuktape() override;

    bool isSupported() override;
    bool load() override;
    void free() override;
    void setInitClassCall(std::string code) override { initClassCall = std::move(code); }
    void setInitCall(std::string code) override { initCall = std::move(code); }
    void setExitCall(std::string code) override { exitCall = std::move(code); }
    void setExitClassCall(std::string code) override { exitClassCall = std::move(code); }

    // Evaluated and not freed since.
    bool isEvaluated() const { return loaded; }

private:
    // The init calls around the text; false (recorded on the script) when any part fails.
    bool evaluate(const char* source, size_t length);

    // The text of the last load that ran through, run again when a reload fails half way.
    std::string lastGoodSource;
    std::string initCall;
    std::string initClassCall;
    std::string exitCall;
    std::string exitClassCall;
    bool loaded = false;
};
