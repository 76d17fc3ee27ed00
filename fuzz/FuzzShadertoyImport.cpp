// The Shadertoy importer's reading of an export over any bytes: refused or read, never a crash,
// and only the fixed file names come out.
#include "FuzzTarget.h"
#include "io/ShadertoyImport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShadertoyImport imported = ShadertoyImport::fromJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    for (const auto& file : imported.files) {
        if (file.first.find('/') != std::string::npos || file.first.find("..") != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
