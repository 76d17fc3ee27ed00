#pragma once
// Runs external programs (the GLSL validator, the video encoder) without a shell: a command is
// an argument vector handed to execvp, so no file name or setting is ever parsed by a shell.
// Either runs a program to its end, optionally capturing its standard output, or starts one
// whose standard input is fed through a pipe until finish() (and whose standard output may be
// read through another, for a program that answers what it is sent).
//
// Main thread only; a ProcessRunner object drives one child at a time.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class ProcessRunner {
public:
    // Returned instead of an exit code when a program could not be started at all.
    static constexpr int START_FAILED = -1;

    ProcessRunner() = default;
    // Finishes a started program (closes its input and waits for it).
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // Splits a command template into arguments: blanks separate them, single or double quotes
    // keep blanks inside one argument, a backslash outside single quotes takes the next
    // character literally. Nothing is expanded (no variables, no globbing, no redirection).
    static std::vector<std::string> splitArguments(const std::string& commandLine);

    // Runs the program to its end and returns its exit code (128 + signal number when a signal
    // ended it, START_FAILED when it could not be started). Its standard input is empty and its
    // standard error discarded; its standard output goes into `output` when given, else it is
    // discarded too. Waits without a time limit.
    static int run(const std::vector<std::string>& arguments, std::string* output = nullptr);

    // Starts a program that lives on its own (the author's text editor): its standard input is
    // empty, its output and errors are this process's, and it is not waited for (it is reaped
    // at a later launch). False when it could not be started.
    static bool launch(const std::vector<std::string>& arguments);
    // Starts the program with its standard input connected to write(); its standard error is
    // that of this process, and so is its standard output unless `pipeOutput`: then that is read
    // from getOutput(). False when it could not be started or one is running.
    bool start(const std::vector<std::string>& arguments, bool pipeOutput = false);
    // All bytes or false (the program has gone, or nothing was started).
    bool write(const void* data, size_t size);
    // Closes the program's input, waits for it and returns its exit code (START_FAILED when
    // nothing was started).
    int finish();
    // Ends the program at once (SIGKILL) and waits for it.
    void kill();
    bool isRunning() const { return child > 0; }
    // The read end of the program's standard output (-1 unless started with `pipeOutput`).
    int getOutput() const { return output; }

private:
    pid_t child = -1;
    int input = -1;
    int output = -1;
};
