#pragma once
// A script file resource. Loading evaluates the file in the engine's global scope, with code
// run before it (class-init call), after it (init call) and, when the script is freed or
// reloaded, the exit and class-exit calls. Created through MemoryManager<Script>.

#include "io/File.h"

#include <string>

class Script : public File {
public:
    explicit Script(std::string path) : File(std::move(path)) {}

    // A ScriptDuktape for the path, or null when the file is not a script (".js").
    static Script* newInstance(std::string path);

    virtual void free() = 0;
    virtual void setInitClassCall(std::string code) = 0;
    virtual void setInitCall(std::string code) = 0;
    virtual void setExitCall(std::string code) = 0;
    virtual void setExitClassCall(std::string code) = 0;
};
