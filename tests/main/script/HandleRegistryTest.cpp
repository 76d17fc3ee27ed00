/*
 * Checks the registry that gives scripts numeric handles in place of object addresses: a lookup
 * returns the object only while the handle is live and the type matches, otherwise null with a
 * status that says why. The tests register counted Quad objects as owned and local Textures as
 * borrowed, then release them by handle, by owner, by resource or all at once. The shared counter
 * Quad::alive tells whether an object was really deleted, while get() tells whether its handle
 * still resolves. Owners form a stack, and add() assigns a new object to the owner pushed last.
 */
#include "script/HandleRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Quad {
    explicit Quad(int id_) : id(id_) { alive++; }
    ~Quad() { alive--; }
    int id;
    // Shared by the whole process, so the absolute counts below hold only if a test releases every
    // Quad it made. Tests that create Quads end with it at 0.
    static inline int alive = 0;
};

struct Texture {
    int id = 7;
};

using Status = HandleRegistry::Status;
using Ownership = HandleRegistry::Ownership;

TEST(HandleRegistryTest, LiveHandleFindsItsObjectAndTheNullHandleNothing) {
    HandleRegistry registry;
    Texture texture;
    HandleRegistry::Handle handle = registry.add(&texture, Ownership::BORROWED);
    EXPECT_NE(handle, HandleRegistry::NULL_HANDLE);
    // Starts at a value other than the expected one, so the check proves that get() wrote it.
    Status status = Status::UNKNOWN;
    EXPECT_EQ(registry.get<Texture>(handle, status), &texture);
    EXPECT_EQ(status, Status::VALID);
    EXPECT_EQ(registry.get<Texture>(HandleRegistry::NULL_HANDLE, status), nullptr);
    EXPECT_EQ(status, Status::NULL_HANDLE);
    // Null is not registered: add() answers with the null handle.
    EXPECT_EQ(registry.add<Texture>(nullptr, Ownership::BORROWED), HandleRegistry::NULL_HANDLE);
    // Handles survive the trip through a script pointer value.
    EXPECT_EQ(HandleRegistry::fromPointer(HandleRegistry::toPointer(handle)), handle);
}

TEST(HandleRegistryTest, BorrowedObjectKeepsOneHandlePerType) {
    HandleRegistry registry;
    Texture texture;
    HandleRegistry::Handle first = registry.add(&texture, Ownership::BORROWED);
    // The same address with the same type must yield the existing handle; a new one would make
    // size() 2.
    EXPECT_EQ(registry.add(&texture, Ownership::BORROWED), first);
    EXPECT_EQ(registry.size(), 1u);
}

TEST(HandleRegistryTest, ReleasedObjectsHandleIsStaleEvenAfterItsSlotIsReused) {
    HandleRegistry registry;
    HandleRegistry::Handle old = registry.add(new Quad(1), Ownership::OWNED);
    EXPECT_TRUE(registry.remove(old));
    EXPECT_EQ(Quad::alive, 0);
    // The first remove() already deleted the Quad, so the second must report false and delete
    // nothing.
    EXPECT_FALSE(registry.remove(old));

    // The new object may take over the freed slot, whose index is the low 32 bits of a handle. The
    // generation in the high 32 bits then differs, so the old handle cannot reach Quad 2.
    HandleRegistry::Handle reused = registry.add(new Quad(2), Ownership::OWNED);
    EXPECT_NE(reused, old);
    Status status = Status::VALID;
    EXPECT_EQ(registry.get<Quad>(old, status), nullptr);
    EXPECT_EQ(status, Status::STALE);
    ASSERT_NE(registry.get<Quad>(reused), nullptr);
    EXPECT_EQ(registry.get<Quad>(reused)->id, 2);
    registry.releaseAll();
    EXPECT_EQ(Quad::alive, 0);
}

TEST(HandleRegistryTest, ForgedAndForeignHandlesAreRejected) {
    HandleRegistry registry;
    Texture texture;
    HandleRegistry::Handle handle = registry.add(&texture, Ownership::BORROWED);
    struct Case {
        HandleRegistry::Handle handle;
        Status expected;
    };
    const Case cases[] = {
        {handle + (static_cast<HandleRegistry::Handle>(1) << 32), Status::UNKNOWN},  // a generation never handed out
        {handle + 1, Status::UNKNOWN},                                                // a slot that does not exist
        {handle & 0xffffffff00000000ull, Status::UNKNOWN},                            // slot index 0
        {0xdeadbeefcafef00dull, Status::UNKNOWN},
        {reinterpret_cast<uintptr_t>(&texture), Status::UNKNOWN},                     // a raw address
    };
    for (const Case& c : cases) {
        Status status = Status::VALID;
        EXPECT_EQ(registry.get<Texture>(c.handle, status), nullptr) << std::hex << c.handle;
        EXPECT_EQ(status, c.expected) << std::hex << c.handle;
        // A refused handle must not release anything either; the last check of the test finds the
        // texture still registered.
        EXPECT_FALSE(registry.remove(c.handle));
    }
    Status status = Status::VALID;
    // The handle is live but belongs to a Texture, which has its own status, apart from unknown
    // and stale handles.
    EXPECT_EQ(registry.get<Quad>(handle, status), nullptr);
    EXPECT_EQ(status, Status::WRONG_TYPE);
    EXPECT_EQ(registry.get<Texture>(handle), &texture);
}

TEST(HandleRegistryTest, OwnedObjectsGoWithTheScriptThatWasLoading) {
    HandleRegistry registry;
    int scriptA = 0;
    int scriptB = 0;
    // The owner is just an address here, so two plain ints are enough to tell the scripts apart.
    registry.pushOwner(&scriptA);
    HandleRegistry::Handle ofA = registry.add(new Quad(1), Ownership::OWNED);
    registry.pushOwner(&scriptB);  // A loads B
    HandleRegistry::Handle ofB = registry.add(new Quad(2), Ownership::OWNED);
    registry.popOwner(&scriptB);
    // With B popped, A is on top again and gets Quad 3, although B was loaded in between.
    HandleRegistry::Handle ofAAgain = registry.add(new Quad(3), Ownership::OWNED);
    registry.popOwner(&scriptA);
    // The owner stack is empty now, so this Quad has no owner and releaseOwnedBy() does not reach
    // it.
    HandleRegistry::Handle loose = registry.add(new Quad(4), Ownership::OWNED);
    Texture borrowed;
    HandleRegistry::Handle cached = registry.add(&borrowed, Ownership::BORROWED);
    EXPECT_EQ(registry.ownedCount(), 4u);

    // Deletes Quads 1 and 3. Quad 2 of the nested script and the ownerless Quad 4 remain, hence
    // the count of 2.
    registry.releaseOwnedBy(&scriptA);
    EXPECT_EQ(registry.get<Quad>(ofA), nullptr);
    EXPECT_EQ(registry.get<Quad>(ofAAgain), nullptr);
    EXPECT_NE(registry.get<Quad>(ofB), nullptr);
    EXPECT_NE(registry.get<Quad>(loose), nullptr);
    EXPECT_EQ(Quad::alive, 2);

    registry.releaseUnowned();
    EXPECT_EQ(registry.get<Quad>(loose), nullptr);
    EXPECT_NE(registry.get<Quad>(ofB), nullptr);
    EXPECT_EQ(registry.get<Texture>(cached), &borrowed);  // borrowed objects are not the registry's to drop

    // Invalidates borrowed handles as well, but must not delete the Texture, which is a local
    // variable.
    registry.releaseAll();
    EXPECT_EQ(Quad::alive, 0);
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.get<Texture>(cached), nullptr);
}

TEST(HandleRegistryTest, ForgottenObjectIsInvalidatedWithoutBeingDeleted) {
    HandleRegistry registry;
    Quad* quad = new Quad(1);
    HandleRegistry::Handle handle = registry.add(quad, Ownership::OWNED);
    // Hands the object back to the caller, who deletes it below. The later releaseAll() must not
    // delete it a second time.
    registry.forget(quad);
    EXPECT_EQ(registry.get<Quad>(handle), nullptr);
    EXPECT_EQ(Quad::alive, 1);
    delete quad;
    registry.releaseAll();
    EXPECT_EQ(Quad::alive, 0);
}

struct Resource : ManagedMemoryObject {
    std::string getName() override { return "resource"; }
};

TEST(HandleRegistryTest, CopiedDependenciesReleaseBothObjectsWithTheResource) {
    HandleRegistry registry;
    Resource resource;
    HandleRegistry::Handle shown = registry.add(new Quad(1), Ownership::OWNED);
    HandleRegistry::Handle showing = registry.add(new Quad(2), Ownership::OWNED);
    HandleRegistry::Handle bystander = registry.add(new Quad(3), Ownership::OWNED);
    registry.addDependency(shown, &resource);
    // The order is source, then target: the second Quad now depends on the resource like the
    // first.
    registry.copyDependencies(shown, showing);
    // From or to a handle that is not live, nothing is copied.
    HandleRegistry::Handle released = registry.add(new Quad(4), Ownership::OWNED);
    registry.remove(released);
    registry.copyDependencies(released, bystander);
    registry.copyDependencies(shown, released);
    registry.copyDependencies(shown, HandleRegistry::NULL_HANDLE);

    // Deletes the owned objects that depend on the resource, Quads 1 and 2. Quad 4 was removed
    // before, so only the bystander is left.
    registry.forgetResource(&resource);
    EXPECT_EQ(registry.get<Quad>(shown), nullptr);
    EXPECT_EQ(registry.get<Quad>(showing), nullptr);
    ASSERT_NE(registry.get<Quad>(bystander), nullptr);
    EXPECT_EQ(Quad::alive, 1);
    registry.releaseAll();
    EXPECT_EQ(Quad::alive, 0);
}

// An owned object whose destructor registers or releases handles itself.
struct Parent {
    Parent(HandleRegistry& registry_, HandleRegistry::Handle child_) : registry(registry_), child(child_) {}
    // Runs while the registry is deleting this object, so remove() is entered in the middle of a
    // release. The registry must outlive the object.
    ~Parent() { registry.remove(child); }
    HandleRegistry& registry;
    HandleRegistry::Handle child;
};

TEST(HandleRegistryTest, DestructorsMayCallBackIntoTheRegistry) {
    HandleRegistry registry;
    // Added before an owner is pushed, so the release below reaches the child only through the
    // destructor of its parent.
    HandleRegistry::Handle child = registry.add(new Quad(1), Ownership::OWNED);
    int script = 0;
    registry.pushOwner(&script);
    HandleRegistry::Handle parent = registry.add(new Parent(registry, child), Ownership::OWNED);
    registry.popOwner(&script);
    registry.releaseOwnedBy(&script);
    EXPECT_EQ(registry.get<Parent>(parent), nullptr);
    EXPECT_EQ(registry.get<Quad>(child), nullptr);
    EXPECT_EQ(Quad::alive, 0);
}

TEST(HandleRegistryTest, EveryHandleEverIssuedStaysDistinct) {
    HandleRegistry registry;
    std::set<HandleRegistry::Handle> seen;
    for (int i = 0; i < 1000; i++) {
        HandleRegistry::Handle handle = registry.add(new Quad(i), Ownership::OWNED);
        EXPECT_TRUE(seen.insert(handle).second);
        // Keeps every third object, so freed slots are reused while others stay occupied. A handle
        // issued twice would make the insert above report false.
        if (i % 3 != 0) {
            registry.remove(handle);
        }
    }
    registry.releaseAll();
    EXPECT_EQ(Quad::alive, 0);
}

}  // namespace
