/*
 * Hands out 64-bit handles for object pointers, so that a handle kept after its object is gone is
 * recognised instead of followed. Slots are reused, and each release raises the slot's generation,
 * which no longer matches the one inside old handles. Every way of releasing goes through one
 * invalidation step that empties the slot and returns the pending deletion, if there is one, for
 * the caller to run afterwards. Owned slots can be released by owner, and slots can also fall with
 * a resource they depend on.
 */
#include "script/HandleRegistry.h"

#include <algorithm>

namespace {

constexpr uint64_t INDEX_MASK = 0xffffffffu;

}  // namespace

HandleRegistry::~HandleRegistry() {
    releaseAll();
}

HandleRegistry::Handle HandleRegistry::addSlot(void* object, const void* type, Ownership ownership,
                                               std::function<void(void*)> destroy, const void* resource) {
    // A borrowed object has one handle per type: registering it again returns the existing handle
    // and ignores the other arguments. Owned objects take a new slot each time.
    if (ownership == Ownership::BORROWED) {
        auto known = borrowed.find({object, type});
        if (known != borrowed.end()) {
            return makeHandle(known->second, slots[known->second].generation);
        }
    }

    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    // The generation is left as the last release set it; resetting it would make old handles to
    // this slot valid again.
    Slot& slot = slots[index];
    slot.object = object;
    slot.type = type;
    slot.live = true;
    slot.ownership = ownership;
    slot.owner = ownership == Ownership::OWNED ? getCurrentOwner() : nullptr;
    slot.destroy = std::move(destroy);
    slot.resource = resource;
    liveCount++;
    if (ownership == Ownership::BORROWED) {
        borrowed[{object, type}] = index;
    }
    return makeHandle(index, slot.generation);
}

// The generation fills the upper 32 bits: index 4 with generation 2 gives 0x0000000200000005.
HandleRegistry::Handle HandleRegistry::makeHandle(uint32_t index, uint32_t generation) {
    // Index stored plus one, so no live handle is ever 0.
    return (static_cast<Handle>(generation) << 32) | (index + 1u);
}

// Checks only that the position exists. Liveness and generation are left to the callers, as lookup
// has to tell the failures apart.
const HandleRegistry::Slot* HandleRegistry::slotOf(Handle handle) const {
    uint64_t stored = handle & INDEX_MASK;
    if (handle == NULL_HANDLE || stored == 0 || stored > slots.size()) {
        return nullptr;
    }
    return &slots[stored - 1];
}

HandleRegistry::Slot* HandleRegistry::liveSlot(Handle handle) {
    const Slot* slot = slotOf(handle);
    if (slot == nullptr || !slot->live || slot->generation != static_cast<uint32_t>(handle >> 32)) {
        return nullptr;
    }
    return &slots[static_cast<size_t>(slot - slots.data())];
}

void* HandleRegistry::lookup(Handle handle, const void* type, Status& status) const {
    if (handle == NULL_HANDLE) {
        status = Status::NULL_HANDLE;
        return nullptr;
    }
    const Slot* found = slotOf(handle);
    if (found == nullptr) {
        status = Status::UNKNOWN;
        return nullptr;
    }
    const Slot& slot = *found;
    uint32_t generation = static_cast<uint32_t>(handle >> 32);
    if (slot.generation != generation) {
        // An older generation was handed out once; a newer one never was.
        status = generation < slot.generation ? Status::STALE : Status::UNKNOWN;
        return nullptr;
    }
    if (!slot.live) {
        status = Status::STALE;
        return nullptr;
    }
    if (slot.type != type) {
        status = Status::WRONG_TYPE;
        return nullptr;
    }
    status = Status::VALID;
    return slot.object;
}

// Empties the slot without deleting the object. The returned function carries the object itself,
// because the slot may already be in use again when it runs, and it ignores its argument. It is
// empty for borrowed objects and for owned ones without a deleter.
std::function<void(void*)> HandleRegistry::invalidate(uint32_t index) {
    Slot& slot = slots[index];
    std::function<void(void*)> destroy;
    if (slot.ownership == Ownership::OWNED && slot.destroy) {
        void* object = slot.object;
        std::function<void(void*)> deleter = std::move(slot.destroy);
        destroy = [deleter, object](void*) { deleter(object); };
    } else {
        // Must happen before the fields are cleared, since object and type form the key.
        borrowed.erase({slot.object, slot.type});
    }
    slot.object = nullptr;
    slot.type = nullptr;
    slot.live = false;
    slot.owner = nullptr;
    slot.resource = nullptr;
    slot.dependencies.clear();
    slot.destroy = nullptr;
    // Generation 0 is skipped when the counter wraps, so a wrapped handle cannot look new.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    freeSlots.push_back(index);
    liveCount--;
    return destroy;
}

template <class Predicate>
void HandleRegistry::release(Predicate choose) {
    // Deleters run only after the walk over the slots has ended. One that registers or removes
    // handles then meets a consistent registry and cannot move the slots under the loop.
    std::vector<std::function<void(void*)>> destroyers;
    for (uint32_t index = 0; index < slots.size(); index++) {
        if (slots[index].live && choose(slots[index])) {
            std::function<void(void*)> destroy = invalidate(index);
            if (destroy) {
                destroyers.push_back(std::move(destroy));
            }
        }
    }
    for (auto& destroy : destroyers) {
        destroy(nullptr);
    }
}

bool HandleRegistry::remove(Handle handle) {
    Slot* slot = liveSlot(handle);
    if (slot == nullptr) {
        return false;
    }
    // The handle is already invalid when the deleter runs, so removing it again from there, or
    // later, returns false.
    std::function<void(void*)> destroy = invalidate(static_cast<uint32_t>(slot - slots.data()));
    if (destroy) {
        destroy(nullptr);
    }
    return true;
}

void HandleRegistry::forget(const void* object) {
    if (object == nullptr) {
        return;
    }
    // The object is dying elsewhere: invalidate without deleting it a second time.
    for (uint32_t index = 0; index < slots.size(); index++) {
        // The loop goes on after a match because one object may be registered under several types.
        Slot& slot = slots[index];
        if (slot.live && slot.object == object) {
            slot.destroy = nullptr;
            // Marked as borrowed, the slot takes the branch of invalidate that yields no deletion
            // and drops the lookup entry.
            slot.ownership = Ownership::BORROWED;
            invalidate(index);
        }
    }
}

void HandleRegistry::forgetResource(const ManagedMemoryObject* resource) {
    if (resource == nullptr || liveCount == 0) {
        return;
    }
    const void* identity = resource;
    for (uint32_t index = 0; index < slots.size(); index++) {
        Slot& slot = slots[index];
        if (slot.live && slot.resource == identity) {
            // The resource itself: dying elsewhere, so never deleted here.
            slot.destroy = nullptr;
            slot.ownership = Ownership::BORROWED;
            invalidate(index);
        }
    }
    // Everything depending on the resource goes next, and here owned objects are really deleted.
    // The resource's own slots were emptied first, so this pass cannot choose them.
    release([identity](const Slot& slot) {
        return std::find(slot.dependencies.begin(), slot.dependencies.end(), identity) != slot.dependencies.end();
    });
}

void HandleRegistry::addDependency(Handle handle, const ManagedMemoryObject* resource) {
    Slot* slot = resource == nullptr ? nullptr : liveSlot(handle);
    if (slot != nullptr &&
        std::find(slot->dependencies.begin(), slot->dependencies.end(), resource) == slot->dependencies.end()) {
        slot->dependencies.push_back(resource);
    }
}

void HandleRegistry::copyDependencies(Handle from, Handle to) {
    const Slot* source = liveSlot(from);
    Slot* target = liveSlot(to);
    // Copying a handle's list to itself is refused, as the loop below would append to the vector
    // it is reading.
    if (source == nullptr || target == nullptr || source == target) {
        return;
    }
    for (const void* dependency : source->dependencies) {
        if (std::find(target->dependencies.begin(), target->dependencies.end(), dependency) == target->dependencies.end()) {
            target->dependencies.push_back(dependency);
        }
    }
}

void HandleRegistry::pushOwner(const void* owner) {
    owners.push_back(owner);
}

void HandleRegistry::popOwner(const void* owner) {
    // Searches from the innermost owner, which need not be on top: with A, B, A on the stack,
    // popping A leaves A, B.
    auto found = std::find(owners.rbegin(), owners.rend(), owner);
    if (found != owners.rend()) {
        // A reverse iterator's base is one element further on, so stepping once before converting
        // lands on the match itself.
        owners.erase(std::next(found).base());
    }
}

bool HandleRegistry::isOwnerActive(const void* owner) const {
    return owner != nullptr && std::find(owners.begin(), owners.end(), owner) != owners.end();
}

void HandleRegistry::releaseOwnedBy(const void* owner) {
    // A null owner marks objects registered outside any owner; those are left to releaseUnowned.
    if (owner == nullptr) {
        return;
    }
    release([owner](const Slot& slot) { return slot.ownership == Ownership::OWNED && slot.owner == owner; });
}

void HandleRegistry::releaseUnowned() {
    release([](const Slot& slot) { return slot.ownership == Ownership::OWNED && slot.owner == nullptr; });
}

void HandleRegistry::releaseAll() {
    // Borrowed slots are invalidated too, but their objects are not deleted.
    release([](const Slot&) { return true; });
    // Objects destroyed above may have registered new ones; those go too.
    if (liveCount > 0) {
        release([](const Slot&) { return true; });
    }
}

size_t HandleRegistry::ownedCount() const {
    return static_cast<size_t>(std::count_if(slots.begin(), slots.end(), [](const Slot& slot) {
        return slot.live && slot.ownership == Ownership::OWNED;
    }));
}

const char* HandleRegistry::describe(Status status) {
    switch (status) {
    case Status::VALID:
        return "valid";
    case Status::NULL_HANDLE:
        return "null handle";
    case Status::UNKNOWN:
        return "unknown handle";
    case Status::STALE:
        return "stale handle, its object was released";
    case Status::WRONG_TYPE:
        return "handle of another type";
    }
    return "invalid handle";
}
