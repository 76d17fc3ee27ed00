#pragma once
// The table of built-in files. Every file in the source folder src/main/io/embedded/ is compiled
// into the executable at build time and registered here as "_embedded/<relative path>". A File
// whose name is not found on disk falls back to this table, so a project overrides a built-in
// file by placing one with the same name under its data folder's "_embedded" directory.
//
// Filled once on the main thread at the start of the player's init, read-only afterwards:
// lookups from other threads need no lock.

#include "io/EmbeddedResource.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// One row of the table the build generates from the embedded folder, in registration order.
struct EmbeddedFileEntry {
    const char* name;
    const unsigned char* data;
    unsigned long long length;
};

// Defined in the generated source: the compiled-in files, in registration order.
extern const EmbeddedFileEntry embeddedFileTable[];
extern const size_t embeddedFileTableSize;

class EmbeddedResourceManager {
public:
    static EmbeddedResourceManager& getInstance();

    // Registers every compiled-in file, in the table's order.
    void createEmbeddedResources();
    // Registers or replaces one entry; the bytes are not copied.
    void addResource(std::string name, const unsigned char* data, unsigned long long length);
    // Exact, case-sensitive match; a miss is FATAL when logErrors is set.
    EmbeddedResource* getResource(std::string name, bool logErrors);

    const std::map<std::string, EmbeddedResource*>& getResources() const { return resources; }
    // The names of the compiled-in files in registration order.
    static std::vector<std::string> getTableNames();

    EmbeddedResourceManager(const EmbeddedResourceManager&) = delete;
    EmbeddedResourceManager& operator=(const EmbeddedResourceManager&) = delete;

private:
    EmbeddedResourceManager() = default;
    ~EmbeddedResourceManager();

    std::map<std::string, EmbeddedResource*> resources;
};
