#pragma once
// Helpers shared by the tests: temporary folders, files, captured log output, running the
// engine executable, and restoring the process-wide settings between tests.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test {

// A fresh directory under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // Absolute path of a name inside the directory.
    std::string file(const std::string& name) const { return root + "/" + name; }
    // Writes a file (creating parent folders) and returns its absolute path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string root;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// The result of running a program to its end.
struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output; // standard output and standard error, merged
};

// Called a few times a second with the process id while the program runs (to signal it).
using WhileRunning = std::function<void(int pid)>;

// Runs a program from an argument vector (no shell) in `workingDirectory`, with extra
// environment variables, and waits at most `timeoutSeconds` before killing it.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         const std::map<std::string, std::string>& environment = {}, int timeoutSeconds = 120,
                         const WhileRunning& whileRunning = nullptr);

// Runs the engine executable built with the tests.
ProcessResult runEngine(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                        const std::map<std::string, std::string>& environment = {}, int timeoutSeconds = 120,
                        const WhileRunning& whileRunning = nullptr);

// Standard output written while `action` runs (the log goes there).
std::string captureOutput(const std::function<void()>& action);

// Lines of `text` that start with "[" (log entry headers) and contain `word`.
std::vector<std::string> logHeaders(const std::string& text, const std::string& word = "");

// Puts every settings record back to its defaults when the test ends; use it as a fixture member.
class SettingsGuard {
public:
    SettingsGuard();
    ~SettingsGuard();
};

// Runs the test inside another working directory and returns to the previous one at the end.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& path);
    ~ScopedWorkingDirectory();

private:
    std::string previous;
};

}  // namespace test
