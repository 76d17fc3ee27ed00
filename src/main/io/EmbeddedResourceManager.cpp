/*
 * Maps each built-in file's name to a heap-allocated entry that the singleton owns. The generated
 * table fills the map, and lookups hand out bare pointers that stay valid until an entry is
 * replaced or the manager is destroyed.
 */
#include "io/EmbeddedResourceManager.h"

#include "Logger.h"

EmbeddedResourceManager& EmbeddedResourceManager::getInstance() {
    // The logger's own statics must outlive this singleton, whose destructor logs.
    static const bool loggerReady = (getLoggerPrintState(), true);
    (void)loggerReady;
    // Statics are destroyed in reverse order of construction, so this one goes before the
    // logger's.
    static EmbeddedResourceManager instance;
    return instance;
}

EmbeddedResourceManager::~EmbeddedResourceManager() {
    if (resources.empty()) {
        return;
    }
    LOG_DEBUG("Cleaning %d embedded resource(s)", static_cast<int>(resources.size()));
    for (auto& entry : resources) {
        // Frees the entry object only; the bytes belong to the executable.
        delete entry.second;
    }
    resources.clear();
}

void EmbeddedResourceManager::createEmbeddedResources() {
    for (size_t i = 0; i < embeddedFileTableSize; i++) {
        const EmbeddedFileEntry& entry = embeddedFileTable[i];
        addResource(entry.name, entry.data, entry.length);
    }
}

void EmbeddedResourceManager::addResource(std::string name, const unsigned char* data, unsigned long long length) {
    auto existing = resources.find(name);
    if (existing != resources.end()) {
        LOG_WARNING("Embedded resource '%s' exists. Replacing.", name.c_str());
        // Pointers handed out earlier for this name end here, so replace an entry before a File
        // has resolved to it.
        delete existing->second;
        resources.erase(existing);
    }
    EmbeddedResource* resource = new EmbeddedResource(name, data, length);
    resources[name] = resource;
}

EmbeddedResource* EmbeddedResourceManager::getResource(std::string name, bool logErrors) {
    auto found = resources.find(name);
    if (found != resources.end()) {
        return found->second;
    }
    if (logErrors) {
        LOG_FATAL("Embedded resource not found: '%s'", name.c_str());
    }
    return nullptr;
}

std::vector<std::string> EmbeddedResourceManager::getTableNames() {
    std::vector<std::string> names;
    // Read from the table because the map would give the names sorted.
    for (size_t i = 0; i < embeddedFileTableSize; i++) {
        names.emplace_back(embeddedFileTable[i].name);
    }
    return names;
}
