#include "io/ProcessRunner.h"

#include "Logger.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr int NO_REDIRECT = -1;
// The size asked for the input pipe of a started program: the largest an unprivileged process
// may set by default (/proc/sys/fs/pipe-max-size).
constexpr int LARGE_PIPE_BYTES = 1 << 20;

void closeQuietly(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return ProcessRunner::START_FAILED;
}

int waitFor(pid_t child) {
    int status = 0;
    for (;;) {
        pid_t result = waitpid(child, &status, 0);
        if (result == child) {
            return exitCodeOf(status);
        }
        if (result < 0 && errno != EINTR) {
            return ProcessRunner::START_FAILED;
        }
    }
}

// Forks and execs `arguments` with the given descriptors as the child's standard streams
// (NO_REDIRECT keeps this process's own). Returns the child's id, or -1 when the program could
// not be started; the child never returns from here.
pid_t spawn(const std::vector<std::string>& arguments, int childInput, int childOutput, int childError) {
    if (arguments.empty() || arguments[0].empty()) {
        return -1;
    }
    // Everything the child needs is prepared before fork: after it, in a process with other
    // threads, only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        return -1;
    }

    pid_t child = fork();
    if (child < 0) {
        close(status[0]);
        close(status[1]);
        return -1;
    }
    if (child == 0) {
        if ((childInput >= 0 && dup2(childInput, STDIN_FILENO) < 0) ||
            (childOutput >= 0 && dup2(childOutput, STDOUT_FILENO) < 0) ||
            (childError >= 0 && dup2(childError, STDERR_FILENO) < 0)) {
            int error = errno;
            ssize_t ignored = ::write(status[1], &error, sizeof(error));
            (void)ignored;
            _exit(127);
        }
        // Keep only the standard streams and the status pipe: the program must not inherit
        // the log file, sockets or other pipes of this process.
        int statusWrite = status[1];
        if (statusWrite != 3) {
            statusWrite = dup2(status[1], 3);
        }
        if (statusWrite == 3) {
            fcntl(3, F_SETFD, FD_CLOEXEC);
            closefrom(4);
        } else {
            statusWrite = status[1];
        }
        signal(SIGPIPE, SIG_DFL);
        execvp(argv[0], argv.data());
        int error = errno;
        ssize_t ignored = ::write(statusWrite, &error, sizeof(error));
        (void)ignored;
        _exit(127);
    }

    close(status[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(status[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    if (got > 0) {
        waitFor(child);
        LOG_DEBUG("Could not start program. program:'%s', error:'%s'", arguments[0].c_str(), strerror(error));
        return -1;
    }
    return child;
}

}  // namespace

ProcessRunner::~ProcessRunner() {
    if (isRunning()) {
        finish();
    }
}

std::vector<std::string> ProcessRunner::splitArguments(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    char quote = '\0';
    for (size_t i = 0; i < commandLine.size(); i++) {
        char c = commandLine[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = '\0';
            } else {
                current += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                quote = '\0';
            } else if (c == '\\' && i + 1 < commandLine.size() &&
                       (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\')) {
                current += commandLine[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inArgument = true;
        } else if (c == '\\' && i + 1 < commandLine.size()) {
            current += commandLine[++i];
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

int ProcessRunner::run(const std::vector<std::string>& arguments, std::string* output) {
    int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int nullOutput = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int outputPipe[2] = {-1, -1};
    if (nullInput < 0 || nullOutput < 0 || (output != nullptr && pipe2(outputPipe, O_CLOEXEC) != 0)) {
        closeQuietly(nullInput);
        closeQuietly(nullOutput);
        return START_FAILED;
    }

    pid_t child = spawn(arguments, nullInput, output != nullptr ? outputPipe[1] : nullOutput, nullOutput);
    closeQuietly(nullInput);
    closeQuietly(nullOutput);
    closeQuietly(outputPipe[1]);
    if (child < 0) {
        closeQuietly(outputPipe[0]);
        return START_FAILED;
    }

    if (output != nullptr) {
        output->clear();
        char buffer[512];
        for (;;) {
            ssize_t got = read(outputPipe[0], buffer, sizeof(buffer));
            if (got > 0) {
                output->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        closeQuietly(outputPipe[0]);
    }
    return waitFor(child);
}

bool ProcessRunner::launch(const std::vector<std::string>& arguments) {
    // Programs launched earlier that have ended: nothing else waits for them.
    static std::vector<pid_t> launched;
    launched.erase(std::remove_if(launched.begin(), launched.end(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                   launched.end());
    int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput < 0) {
        return false;
    }
    pid_t child = spawn(arguments, nullInput, NO_REDIRECT, NO_REDIRECT);
    closeQuietly(nullInput);
    if (child < 0) {
        return false;
    }
    launched.push_back(child);
    return true;
}

bool ProcessRunner::start(const std::vector<std::string>& arguments, bool pipeOutput) {
    if (isRunning()) {
        return false;
    }
    int inputPipe[2];
    if (pipe2(inputPipe, O_CLOEXEC) != 0) {
        return false;
    }
    // A video frame is megabytes: with the default 64 KB the writer and the program hand each
    // other the processor a hundred times a frame. A larger pipe (where the system allows it)
    // lets both run longer at a time; writes of any size work either way.
    fcntl(inputPipe[1], F_SETPIPE_SZ, LARGE_PIPE_BYTES);
    int outputPipe[2] = {-1, -1};
    if (pipeOutput && pipe2(outputPipe, O_CLOEXEC) != 0) {
        closeQuietly(inputPipe[0]);
        closeQuietly(inputPipe[1]);
        return false;
    }
    pid_t started = spawn(arguments, inputPipe[0], pipeOutput ? outputPipe[1] : NO_REDIRECT, NO_REDIRECT);
    closeQuietly(inputPipe[0]);
    closeQuietly(outputPipe[1]);
    if (started < 0) {
        closeQuietly(inputPipe[1]);
        closeQuietly(outputPipe[0]);
        return false;
    }
    child = started;
    input = inputPipe[1];
    output = outputPipe[0];
    return true;
}

bool ProcessRunner::write(const void* data, size_t size) {
    if (input < 0) {
        return false;
    }
    // A program that exited early would raise SIGPIPE and end this process: block the signal
    // for this thread while writing and consume one that became pending.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        ssize_t written = ::write(input, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }

    if (!ok && errno == EPIPE) {
        timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

int ProcessRunner::finish() {
    if (!isRunning()) {
        return START_FAILED;
    }
    closeQuietly(input);
    closeQuietly(output);
    int code = waitFor(child);
    child = -1;
    return code;
}

void ProcessRunner::kill() {
    if (isRunning()) {
        ::kill(child, SIGKILL);
        finish();
    }
}
