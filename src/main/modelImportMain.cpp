// The model import helper, engine-model-import: the engine starts it at its first model import
// and hands it every model file to import (graphics/model/ModelImportServer.h). Not a program
// to start by hand.

#include "graphics/model/ModelImportServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s: the engine's model import helper; the engine starts it itself\n", argv[0]);
        return 2;
    }
    // Gone with the engine, even when it crashed or was killed; an engine that died before
    // this line left the helper to init.
    pid_t engine = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != engine) {
        return 1;
    }
    // Standard output is the engine's answer pipe: anything else printed goes to standard error.
    int answers = dup(STDOUT_FILENO);
    if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    return ModelImportServer::serve(STDIN_FILENO, answers);
}
