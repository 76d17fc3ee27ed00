#pragma once
// Handles for native objects that travel through scripts (the `ptr` property). A script never
// sees a raw address: it gets an opaque value made of a slot index and the slot's generation.
// When an object is released the slot's generation moves on, so a handle kept by a script (or
// by native code) across a reload fails its lookup instead of touching freed memory, and a
// forged value or a handle of another type is rejected the same way. The null handle is 0 and
// never names anything; bindings given it do nothing.
//
// Objects are registered either BORROWED (owned elsewhere, typically by a resource cache; the
// same object and type always get the same handle) or OWNED (the registry deletes them when
// they are released). An owned object belongs to the script whose load() was running when it
// was registered (see pushOwner); it is released when that script is freed or reloaded. Owned
// objects registered outside any script load belong to no script and are released by the
// engine's garbage collection. Main thread only.

#include "io/ManagedMemoryObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class HandleRegistry {
public:
    using Handle = uint64_t;
    static constexpr Handle NULL_HANDLE = 0;

    enum class Ownership { BORROWED, OWNED };
    // Why a lookup failed.
    enum class Status { VALID, NULL_HANDLE, UNKNOWN, STALE, WRONG_TYPE };

    HandleRegistry() = default;
    ~HandleRegistry();
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;

    // Registers an object; a null object gives the null handle. Query it with the same T.
    template <class T>
    Handle add(T* object, Ownership ownership) {
        if (object == nullptr) {
            return NULL_HANDLE;
        }
        std::function<void(void*)> destroy;
        if (ownership == Ownership::OWNED) {
            destroy = [](void* pointer) { delete static_cast<T*>(pointer); };
        }
        const void* resource = nullptr;
        if constexpr (std::is_base_of_v<ManagedMemoryObject, T>) {
            resource = static_cast<const ManagedMemoryObject*>(object);
        }
        return addSlot(static_cast<void*>(object), typeTag<T>(), ownership, std::move(destroy), resource);
    }

    // The object behind a live handle of type T, else null.
    template <class T>
    T* get(Handle handle) const {
        Status status = Status::VALID;
        return static_cast<T*>(lookup(handle, typeTag<T>(), status));
    }

    template <class T>
    T* get(Handle handle, Status& status) const {
        return static_cast<T*>(lookup(handle, typeTag<T>(), status));
    }

    // Invalidates the handle; an owned object is deleted. False for a handle that is not live.
    bool remove(Handle handle);
    // Invalidates every handle of an object that is being destroyed by its real owner.
    void forget(const void* object);
    // The same for a resource (a cached object) that is being destroyed, by its resource base;
    // owned objects that depend on it are released with it.
    void forgetResource(const ManagedMemoryObject* resource);
    // The handle's object points into that resource (a quad showing an image's texture): it
    // must not outlive it. Released with the resource when the object is owned.
    void addDependency(Handle handle, const ManagedMemoryObject* resource);
    // The object behind `to` now points into everything the one behind `from` depends on
    // (a quad or mesh given another quad's texture). Nothing happens unless both are live.
    void copyDependencies(Handle from, Handle to);

    // Scripts loading right now, innermost last: owned objects registered meanwhile belong to
    // the innermost one.
    void pushOwner(const void* owner);
    void popOwner(const void* owner);
    const void* getCurrentOwner() const { return owners.empty() ? nullptr : owners.back(); }
    // Whether that script is loading right now (anywhere in the nesting).
    bool isOwnerActive(const void* owner) const;

    // Releases the owned objects of one script.
    void releaseOwnedBy(const void* owner);
    // Releases the owned objects that belong to no script.
    void releaseUnowned();
    // Releases every handle (engine exit).
    void releaseAll();

    // Live handles, and of those the owned objects.
    size_t size() const { return liveCount; }
    size_t ownedCount() const;

    // How handles travel as script pointer values.
    static void* toPointer(Handle handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
    static Handle fromPointer(const void* pointer) { return static_cast<Handle>(reinterpret_cast<uintptr_t>(pointer)); }

    static const char* describe(Status status);

private:
    struct Slot {
        void* object = nullptr;
        const void* type = nullptr;
        uint32_t generation = 1;
        bool live = false;
        Ownership ownership = Ownership::BORROWED;
        const void* owner = nullptr;
        // The object as a resource, when it is one (see forgetResource).
        const void* resource = nullptr;
        std::vector<const void*> dependencies;
        std::function<void(void*)> destroy;
    };

    // One address per type, the same in every translation unit.
    template <class T>
    static const void* typeTag() {
        static const char tag = 0;
        return &tag;
    }

    Handle addSlot(void* object, const void* type, Ownership ownership, std::function<void(void*)> destroy,
                   const void* resource);
    void* lookup(Handle handle, const void* type, Status& status) const;
    // The slot a handle's index names, live or not, else null.
    const Slot* slotOf(Handle handle) const;
    // The live slot a handle names (index and generation match), else null.
    Slot* liveSlot(Handle handle);
    static Handle makeHandle(uint32_t index, uint32_t generation);
    // Invalidates the chosen slots first and destroys their owned objects afterwards, so a
    // destructor that calls back into the registry sees a consistent table.
    template <class Predicate>
    void release(Predicate choose);
    std::function<void(void*)> invalidate(uint32_t index);

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::map<std::pair<const void*, const void*>, uint32_t> borrowed;
    std::vector<const void*> owners;
    size_t liveCount = 0;
};
