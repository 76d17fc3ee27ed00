/*
 * Gives tests temporary files, child processes with captured output, and guards for process-wide
 * state. The guards change state in their constructors and put it back in their destructors, so
 * their scope decides how long a change lasts. runEngine() goes through runProcess(), which forks,
 * collects the output through a pipe until it closes, and then reaps the child. Working directory,
 * settings and standard output belong to the whole process, so these helpers do not suit tests
 * running in parallel threads.
 */
#include "support/TestSupport.h"

#include "Logger.h"
#include "Settings.h"
#include "io/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "engine-test-XXXXXX").string();
    // mkdtemp() replaces the X's inside `pattern` itself, so the real name is known only after the
    // call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all() reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
    std::string path = file(name);
    writeFile(path, content);
    return path;
}

void writeFile(const std::string& path, const std::string& content) {
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has an empty parent path, so there is no folder to create.
    if (!parent.empty()) {
        fs::create_directories(parent);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    buffer << in.rdbuf();
    return buffer.str();
}

bool fileExists(const std::string& path) {
    return fs::exists(path);
}

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         const std::map<std::string, std::string>& environment, int timeoutSeconds, const WhileRunning& whileRunning) {
    ProcessResult result;
    int pipeFds[2];
    // Close-on-exec drops both pipe descriptors in the new program; the dup2() copies do not
    // inherit the flag and stay open as its output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        if (chdir(workingDirectory.c_str()) != 0) {
            // _exit() skips the exit handlers and stdio buffers copied from the test process. Code
            // 126 means the folder could not be entered, 127 that the program could not be
            // started.
            _exit(126);
        }
        for (const auto& [key, value] : environment) {
            setenv(key.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held its own write end, read() would never report the end of the output.
    close(pipeFds[1]);

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    char buffer[4096];
    bool killed = false;
    for (;;) {
        pollfd descriptor{pipeFds[0], POLLIN, 0};
        // Wakes after 200 ms even when the program is silent, so that the callback and the timeout
        // still get their turn.
        int ready = poll(&descriptor, 1, 200);
        if (ready > 0) {
            ssize_t count = read(pipeFds[0], buffer, sizeof(buffer));
            // Zero means that every write end is closed. This is the loop's only way out, also
            // after a kill, so output already in the pipe is still collected.
            if (count <= 0) {
                break;
            }
            result.output.append(buffer, static_cast<size_t>(count));
        }
        if (whileRunning && !killed) {
            whileRunning(static_cast<int>(pid));
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Compares whole seconds: with a limit of 5 and a start at second 10, the kill comes once
        // the clock reads 16.
        if (!killed && now.tv_sec - start.tv_sec > timeoutSeconds) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A process ended by a signal, the timeout's SIGKILL included, keeps the exit code -1.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

ProcessResult runEngine(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                        const std::map<std::string, std::string>& environment, int timeoutSeconds, const WhileRunning& whileRunning) {
    std::vector<std::string> full{ENGINE_EXECUTABLE};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return runProcess(full, workingDirectory, environment, timeoutSeconds, whileRunning);
}

std::vector<std::string> logHeaders(const std::string& text, const std::string& word) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The empty check guards line[0]; an empty `word` accepts every header.
        if (!line.empty() && line[0] == '[' && (word.empty() || line.find(word) != std::string::npos)) {
            lines.push_back(line);
        }
    }
    return lines;
}

SettingsGuard::SettingsGuard() {
    // Also reset on entry, so that a test does not start with what earlier code left behind.
    Settings::resetToDefaults();
    resetLoggerDuplicateState();
    clearLoggerTimer();
}

SettingsGuard::~SettingsGuard() {
    Settings::resetToDefaults();
    resetLoggerDuplicateState();
    clearLoggerTimer();
    File::setProjectPath("data");
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& path) {
    // Saved before the move. If chdir() fails, the constructor throws, the destructor does not
    // run, and the process is still where it was.
    previous = std::filesystem::current_path().string();
    if (chdir(path.c_str()) != 0) {
        throw std::runtime_error("chdir failed: " + path);
    }
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    // Only reported, since throwing from a destructor would end the test program.
    if (chdir(previous.c_str()) != 0) {
        perror("chdir back");
    }
}

std::string captureOutput(const std::function<void()>& action) {
    // GoogleTest allows one capture of standard output at a time, so `action` must not call
    // captureOutput() itself.
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

}  // namespace test
