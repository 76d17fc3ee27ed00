#include "graphics/model/ModelImportServer.h"

#include "graphics/model/ModelImportJob.h"
#include "graphics/model/ModelImportProtocol.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The address space this process has now, in bytes.
uint64_t addressSpaceNow() {
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%llu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The soft limit only, so the next request can set its own.
void limitAddressSpace(rlim_t bytes) {
    if (!ModelImportServer::ADDRESS_SPACE_LIMITED) {
        return;
    }
    rlimit bound{};
    if (getrlimit(RLIMIT_AS, &bound) == 0) {
        bound.rlim_cur = bound.rlim_max == RLIM_INFINITY ? bytes : std::min(bytes, bound.rlim_max);
        setrlimit(RLIMIT_AS, &bound);
    }
}

}  // namespace

int ModelImportServer::serve(int input, int output) {
    // An engine that went away while records were written is an error to see, not a signal.
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        std::string message;
        if (!ModelImportProtocol::readMessage(input, message)) {
            return 0;
        }
        ModelImportRequest request;
        if (!ModelImportProtocol::decode(message, request)) {
            std::fprintf(stderr, "engine-model-import: a request that does not read\n");
            return 2;
        }
        limitAddressSpace(static_cast<rlim_t>(addressSpaceNow() + (uint64_t{request.maxModelMegabytes} << 20)));
        ModelImportJob::run(request, output);
        limitAddressSpace(RLIM_INFINITY);
        if (!ModelImportProtocol::writeAll(output, ModelImportProtocol::endRecord())) {
            return 0;
        }
    }
}
