#pragma once
// One cache per resource type. The first request for a name creates the object through the
// type's factory T::newInstance(name); later requests return the same object. The cache owns
// its objects until clear() (at player exit); everyone else holds plain pointers, so nothing
// in a cache is destroyed while the demo runs: not when its file vanishes, not when an editor
// replaces it by renaming a new file over it. Reloading calls load() on the same object.
//
// Entries are keyed by the object's getName() (the resolved path for files). A lookup tries
// File::projectPath + name first, then the name itself.
//
// Threads: every cache operation runs on the main thread except the hot-reload watcher's scan.
// All caches share one recursive mutex: the mutating operations take it, and the scan takes it
// while copying the entries (snapshot()). Because objects are only destroyed by clear() at exit
// (after the watcher stopped) or by getFileResource for an object it just created and never
// published, a snapshot stays valid to walk after the lock is released.
//
// A type T needs: static T* newInstance(std::string), a virtual destructor, getName(), and for
// the file caches File's exists().

#include "Logger.h"
#include "io/File.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

class Image;
class AudioFile;
class VideoFile;
class Model;
class Shader;
class ShaderProgram;
class Fbo;
class Font;
class Script;

// The name a cache uses in its log messages and whether its entries are files.
template <class T>
struct MemoryManagerTraits;

template <>
struct MemoryManagerTraits<Image> {
    static constexpr const char* name = "Image";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<AudioFile> {
    static constexpr const char* name = "AudioFile";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<VideoFile> {
    static constexpr const char* name = "VideoFile";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<Model> {
    static constexpr const char* name = "Model";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<Shader> {
    static constexpr const char* name = "Shader";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<ShaderProgram> {
    static constexpr const char* name = "ShaderProgram";
    static constexpr bool fileBacked = false;
};
template <>
struct MemoryManagerTraits<Fbo> {
    static constexpr const char* name = "Fbo";
    static constexpr bool fileBacked = false;
};
template <>
struct MemoryManagerTraits<Font> {
    static constexpr const char* name = "Font";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<Script> {
    static constexpr const char* name = "Script";
    static constexpr bool fileBacked = true;
};

// What every cache shares: the lock, and the graphics error check clear() runs after destroying
// GPU objects (installed by the graphics context; absent, nothing is checked).
class MemoryManagerBase {
public:
    static std::recursive_mutex& getMutex();
    // Returns whether errors were pending (and reports them itself).
    using ErrorCheck = std::function<bool()>;
    static void setErrorCheck(ErrorCheck check);
    static bool checkErrors();

protected:
    // Constructs the statics a cache's destructor uses before the cache itself, so they are
    // destroyed after it at process exit.
    static void prepareStatics();
};

template <class T>
class MemoryManager : public MemoryManagerBase {
public:
    using Factory = std::function<T*(std::string)>;

    static MemoryManager<T>& getInstance() {
        static const bool prepared = (prepareStatics(), true);
        (void)prepared;
        static MemoryManager<T> instance;
        return instance;
    }

    T* getResource(const std::string& resourceName, bool logErrors) {
        if constexpr (MemoryManagerTraits<T>::fileBacked) {
            return getFileResource(resourceName, logErrors);
        } else {
            return getGenericResource(resourceName, logErrors);
        }
    }

    T* getGenericResource(const std::string& resourceName, bool logErrors) {
        bool created = false;
        return findOrCreate(resourceName, logErrors, created);
    }

    T* getFileResource(const std::string& resourceName, bool logErrors) {
        std::lock_guard<std::recursive_mutex> lock(getMutex());
        bool created = false;
        T* resource = findOrCreate(resourceName, logErrors, created);
        if (resource == nullptr) {
            if (logErrors) {
                LOG_FATAL("Resource not found: '%s'", resourceName.c_str());
            }
            return nullptr;
        }
        // Only an object created by this very call is checked against the disk: one already in
        // the cache may be pointed to from anywhere and stays, even if its file is gone now.
        if (created && !resource->exists()) {
            destroyEntry(resource);
            if (logErrors) {
                LOG_FATAL("Resource does not exist: '%s'", resourceName.c_str());
            }
            return nullptr;
        }
        return resource;
    }

    bool removeResource(const std::string& resourceName) {
        std::lock_guard<std::recursive_mutex> lock(getMutex());
        auto found = find(resourceName);
        if (found == resources.end()) {
            return false;
        }
        T* resource = found->second;
        resources.erase(found);
        if (resource != nullptr) {
            delete resource;
        } else {
            LOG_WARNING("Expected non-NULL pointer when removing resource. manager:'%s', resource:'%s'", getName(),
                        resourceName.c_str());
        }
        return true;
    }

    void clear() {
        std::lock_guard<std::recursive_mutex> lock(getMutex());
        if (resources.empty()) {
            return;
        }
        LOG_DEBUG("Cleaning %d %s resource(s)", static_cast<int>(resources.size()), getName());
        // Taken out first: a destructor may run script code that asks this cache for something.
        std::map<std::string, T*> doomed;
        doomed.swap(resources);
        for (auto& entry : doomed) {
            if (entry.second != nullptr) {
                delete entry.second;
            } else {
                LOG_WARNING("Expected non-NULL pointer when removing resource. manager:'%s', resource:'%s'", getName(),
                            entry.first.c_str());
            }
        }
        if (checkErrors()) {
            LOG_ERROR("Could not cleanly clean %d %s resource(s).", static_cast<int>(doomed.size()), getName());
        }
    }

    // The entries themselves; hold getMutex() while walking them off the main thread.
    const std::map<std::string, T*>& getResources() const { return resources; }

    // The cached objects in key order, copied under the lock.
    std::vector<T*> snapshot() const {
        std::lock_guard<std::recursive_mutex> lock(getMutex());
        std::vector<T*> objects;
        for (const auto& entry : resources) {
            if (entry.second != nullptr) {
                objects.push_back(entry.second);
            }
        }
        return objects;
    }

    const char* getName() const { return name != nullptr ? name : ""; }

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

private:
    // Name and factory are set once, here: the watcher thread calls getInstance() too.
    MemoryManager()
        : name(MemoryManagerTraits<T>::name),
          newInstance([](std::string resourceName) -> T* { return T::newInstance(std::move(resourceName)); }) {}
    ~MemoryManager() { clear(); }

    typename std::map<std::string, T*>::iterator find(const std::string& resourceName) {
        auto found = resources.find(File::getProjectPath() + resourceName);
        if (found != resources.end()) {
            return found;
        }
        return resources.find(resourceName);
    }

    T* findOrCreate(const std::string& resourceName, bool logErrors, bool& created) {
        std::lock_guard<std::recursive_mutex> lock(getMutex());
        created = false;
        auto found = find(resourceName);
        if (found != resources.end()) {
            if (found->second != nullptr) {
                return found->second;
            }
            LOG_WARNING("Memory manager has NULL generic resource: '%s'. Attempting to override.", resourceName.c_str());
        }
        if (!newInstance) {
            LOG_FATAL("newInstance not defined in the MemoryManager. name:'%s'", resourceName.c_str());
            return nullptr;
        }
        T* resource = newInstance(resourceName);
        if (resource == nullptr) {
            if (logErrors) {
                LOG_FATAL("Resource not found: '%s'", resourceName.c_str());
            }
            return nullptr;
        }
        std::string key = resource->getName();
        auto occupied = resources.find(key);
        if (occupied != resources.end() && occupied->second != nullptr) {
            // Never replace an object others may point to: keep it and drop the newcomer.
            delete resource;
            return occupied->second;
        }
        resources[key] = resource;
        created = true;
        return resource;
    }

    void destroyEntry(T* resource) {
        for (auto entry = resources.begin(); entry != resources.end(); ++entry) {
            if (entry->second == resource) {
                resources.erase(entry);
                break;
            }
        }
        delete resource;
    }

    std::map<std::string, T*> resources;
    const char* name = nullptr;
    Factory newInstance;
};
